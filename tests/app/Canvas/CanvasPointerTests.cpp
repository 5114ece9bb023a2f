/*
 * Tests pure pointer and drop rules: which points may scroll, how a wheel event becomes a zoom or
 * a pan, where smart zoom lands, and which dropped data the canvas takes. Each rule is a free
 * function, so the tests feed it plain values and compare the result, with no widget.
 */
#include "Canvas/CanvasDrops.h"
#include "Canvas/CanvasPointer.h"

#include <gtest/gtest.h>

#include <QMimeData>

#include <cmath>

namespace qh {

using CanvasPointer::Wheel;
using CanvasPointer::WheelMove;

TEST(CanvasPointerTests, TheTopBandNeverPansOrZooms)
{
    const QSizeF bounds(1000, 800);
    // Points above y = 52 sit in the top band and never scroll.
    EXPECT_FALSE(CanvasPointer::takesScroll(QPointF(10, 51.9), bounds));
    EXPECT_TRUE(CanvasPointer::takesScroll(QPointF(10, 52), bounds));
    EXPECT_TRUE(CanvasPointer::takesScroll(QPointF(1000, 800), bounds)); // edges included
    // Points just outside the bounds on any side are refused.
    EXPECT_FALSE(CanvasPointer::takesScroll(QPointF(-0.1, 400), bounds));
    EXPECT_FALSE(CanvasPointer::takesScroll(QPointF(500, 800.1), bounds));
}

TEST(CanvasPointerTests, WheelRules)
{
    struct Case {
        const char* name;
        Wheel wheel;
        WheelMove::Kind kind;
        double factor;
        QSizeF delta;
        bool settle;
    };
    // A 120-unit notch zooms by e to the ±0.064 and never pans, even when sideways. Ctrl or Meta
    // turns a precise scroll into a zoom of e to the 0.08. Otherwise pixels pan as given, and
    // without pixels the touchpad's angle delta is divided by three, so (-9, 30) pans (-3, 10).
    // Only notches and the end or momentum phases settle.
    const Case cases[] = {
        { "notch in", { QPoint(0, 120), QPoint(), false, Qt::NoScrollPhase, {} }, WheelMove::Kind::Zoom,
            std::exp(0.064), {}, true },
        { "notch out", { QPoint(0, -120), QPoint(), false, Qt::NoScrollPhase, {} }, WheelMove::Kind::Zoom,
            std::exp(-0.064), {}, true },
        { "notch never pans", { QPoint(120, 0), QPoint(), false, Qt::NoScrollPhase, {} },
            WheelMove::Kind::Zoom, 1, {}, true },
        { "precise with Ctrl", { QPoint(0, 30), QPoint(0, 10), false, Qt::ScrollUpdate, Qt::ControlModifier },
            WheelMove::Kind::Zoom, std::exp(0.08), {}, false },
        { "precise with Meta", { QPoint(0, 30), QPoint(0, 10), false, Qt::ScrollUpdate, Qt::MetaModifier },
            WheelMove::Kind::Zoom, std::exp(0.08), {}, false },
        { "precise pans", { QPoint(15, 30), QPoint(5, 10), false, Qt::ScrollUpdate, {} },
            WheelMove::Kind::Pan, 1, QSizeF(5, 10), false },
        { "began does not settle", { QPoint(), QPoint(0, 1), true, Qt::ScrollBegin, {} },
            WheelMove::Kind::Pan, 1, QSizeF(0, 1), false },
        { "ended settles", { QPoint(), QPoint(0, 1), true, Qt::ScrollEnd, {} }, WheelMove::Kind::Pan, 1,
            QSizeF(0, 1), true },
        { "momentum settles", { QPoint(), QPoint(0, 4), true, Qt::ScrollMomentum, {} }, WheelMove::Kind::Pan,
            1, QSizeF(0, 4), true },
        { "touchpad without pixels", { QPoint(-9, 30), QPoint(), true, Qt::ScrollUpdate, {} },
            WheelMove::Kind::Pan, 1, QSizeF(-3, 10), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WheelMove move = CanvasPointer::wheel(c.wheel);
        EXPECT_EQ(move.kind, c.kind);
        EXPECT_NEAR(move.factor, c.factor, 1e-9);
        EXPECT_EQ(move.delta, c.delta);
        EXPECT_EQ(move.settle, c.settle);
    }
}

TEST(CanvasPointerTests, SmartZoomGoesToActualSizeOrHalves)
{
    // Each pair is a starting scale and the scale it should land on. Below 0.95 it goes to actual
    // size, 1.0; from 0.95 up it halves, so 0.95 lands on 0.475 and 2.0 on 1.0.
    for (const auto& [scale, target] : { std::pair { 0.5, 1.0 }, std::pair { 1.0, 0.5 },
             std::pair { 0.94, 1.0 }, std::pair { 0.95, 0.475 }, std::pair { 2.0, 1.0 } })
        EXPECT_NEAR(scale * CanvasPointer::smartZoomFactor(scale), target, 1e-9) << scale;
}

TEST(CanvasDropsTests, OnlyFilesAndWebAddressesAreTaken)
{
    QMimeData files;
    // Only the local file and the http and https addresses with a host are taken. ftp, javascript,
    // smb and a host-less https address are dropped.
    files.setUrls({ QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt")),
        QUrl(QStringLiteral("https://example.org/x")), QUrl(QStringLiteral("http://example.org")),
        QUrl(QStringLiteral("ftp://example.org/f")), QUrl(QStringLiteral("javascript:alert(1)")),
        QUrl(QStringLiteral("smb://host/share")), QUrl(QStringLiteral("https:///nohost")) });
    files.setText(QStringLiteral("fallback text"));
    const CanvasDrops::Taken taken = CanvasDrops::take(files);
    EXPECT_EQ(taken.urls.size(), 3);
    // Once any address is taken, the text fallback in the same drop is ignored.
    EXPECT_TRUE(taken.text.isEmpty()); // an address drop is not read as text

    QMimeData foreign;
    foreign.setUrls({ QUrl(QStringLiteral("mailto:someone@example.org")) });
    // A drop whose only address has an untaken scheme is refused outright, as is an empty drop.
    EXPECT_FALSE(CanvasDrops::accepts(foreign));

    QMimeData text;
    text.setText(QStringLiteral("A longer text that the sources will judge."));
    // Plain text with no addresses is passed through unchanged.
    EXPECT_EQ(CanvasDrops::take(text).text, text.text());

    EXPECT_FALSE(CanvasDrops::accepts(QMimeData()));
}

} // namespace qh
