#pragma once

#include "Design/Theme/DeckTheme.h"

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QImage>
#include <QPalette>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace qh::test {

// A window painted in a theme's table colour that holds one control at its size hint,
// shown on the screen so that it takes focus, hover and input like a real window.
class Stage {
public:
    explicit Stage(const DeckTheme& theme, QWidget* control)
        : m_control(control)
    {
        QPalette palette = m_host.palette();
        palette.setColor(QPalette::Window, theme.canvas);
        m_host.setPalette(palette);
        m_host.setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(&m_host);
        layout->setContentsMargins(12, 12, 12, 12);
        layout->addWidget(control, 0, Qt::AlignLeft | Qt::AlignTop);
        m_host.show();
        m_host.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&m_host));
    }

    QWidget& host() { return m_host; }

    // The control as the window shows it: grabbed with the table behind it.
    QImage shot()
    {
        return m_host.grab(m_control->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
    }

private:
    QWidget m_host;
    QWidget* m_control;
};

// The pointer entering a control near its top-left corner, as when a hover starts.
inline void hover(QWidget* control)
{
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), control->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(control, &enter);
}

// The pixels `control` covers in `shot`, a grab of the whole window `host` (in device
// pixels).
inline QImage partOf(const QImage& shot, const QWidget& host, const QWidget& control)
{
    const qreal ratio = shot.devicePixelRatio();
    const QRect area(control.mapTo(&host, QPoint(0, 0)), control.size());
    const QRect pixels((QPointF(area.topLeft()) * ratio).toPoint(), (QSizeF(area.size()) * ratio).toSize());
    return shot.copy(pixels).convertToFormat(QImage::Format_RGB32);
}

// The share of a picture's pixels that stand out from its top-left pixel (what lies
// behind a control, at its corner) by more than a faint shade: how much the control drew.
inline double inkedShare(const QImage& picture)
{
    if (picture.isNull())
        return 0;
    const QRgb ground = picture.pixel(0, 0);
    qsizetype inked = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            const int apart = std::max({ std::abs(qRed(pixel) - qRed(ground)),
                std::abs(qGreen(pixel) - qGreen(ground)), std::abs(qBlue(pixel) - qBlue(ground)) });
            if (apart > 24)
                ++inked;
        }
    }
    return double(inked) / (qsizetype(picture.width()) * picture.height());
}

// The probes that keep a specimen sheet honest: each control drew itself (at least
// `least` of its pixels), and two states of one control look different.
inline void expectDrawn(
    const QImage& shot, const QWidget& host, const QWidget& control, const char* what, double least = 0.02)
{
    EXPECT_GE(inkedShare(partOf(shot, host, control)), least) << what << " drew nothing";
}
inline void expectApart(
    const QImage& shot, const QWidget& host, const QWidget& one, const QWidget& other, const char* what)
{
    EXPECT_TRUE(partOf(shot, host, one) != partOf(shot, host, other)) << what << " look the same";
}

// Saves a picture for a person to look at, into the specimen folder.
inline void saveSpecimen(const QImage& image, const QString& name)
{
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(QH_SPECIMEN_DIR)));
    ASSERT_TRUE(image.save(QStringLiteral(QH_SPECIMEN_DIR "/") + name + QStringLiteral(".png")));
}

} // namespace qh::test
