#pragma once

#include "Design/DeckTheme.h"

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QImage>
#include <QPalette>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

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

// Saves a picture for a person to look at, into the specimen folder.
inline void saveSpecimen(const QImage& image, const QString& name)
{
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(QH_SPECIMEN_DIR)));
    ASSERT_TRUE(image.save(QStringLiteral(QH_SPECIMEN_DIR "/") + name + QStringLiteral(".png")));
}

} // namespace qh::test
