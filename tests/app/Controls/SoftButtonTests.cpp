/*
 * Tests how each SoftButton kind paints and reacts, in both the light and dark paper themes, and
 * checks which addresses a SoftLink passes to the desktop. Each parameterised test creates a
 * button on the heap, hands it to a Stage, and compares single pixels of `stage.shot()` with brand
 * or theme colours within a small `distance` tolerance. Pointer entry and exit are simulated by
 * sending enter and leave events straight to the widget. Presses are settled by stepping the
 * fixture's `SteppedAnimations` by a fixed time before the next shot.
 */
#include "app/Design/PixelProbe.h"
#include "app/Design/SteppedAnimations.h"
#include "app/Design/WidgetShot.h"

#include "Controls/SoftButton.h"
#include "Controls/SoftLink.h"
#include "Design/Brand/Brand.h"
#include "Design/Paint/ToolSymbol.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace qh;
using namespace qh::test;
using namespace std::chrono_literals;

namespace {

// Sends the event synchronously at local point (2, 2), so `lit()` and the next shot already
// reflect hover when this returns.
void setPointerInside(QWidget& widget, bool inside)
{
    if (inside) {
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), widget.mapToGlobal(QPointF(2, 2)));
        QApplication::sendEvent(&widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&widget, &leave);
    }
}

// A parameter of true gives the dark paper theme and false the light one; both values are run
// through `::testing::Bool()` below.
class SoftButtons : public ::testing::TestWithParam<bool> {
protected:
    const DeckTheme& theme() const { return GetParam() ? DeckTheme::paperDark() : DeckTheme::paperLight(); }
    // Each press or release is followed by `step(400ms)`, so pixel checks see the spring at rest
    // rather than mid-motion.
    SteppedAnimations animations;
};

TEST_P(SoftButtons, PrimaryFaceSinksOntoTheLipWhichStays)
{
    auto* button = new SoftButton(SoftButton::Kind::Primary, QStringLiteral("Deal"), theme());
    Stage stage(theme(), button);
    const QSize size = button->size();
    const QFontMetricsF metrics(SoftButton::font(SoftButton::Kind::Primary));
    // Height is the label's line height plus 14 plus the lip, rounded up. For example, a 17.4 line
    // height with a lip depth of 4 gives ceil(35.4) = 36.
    EXPECT_EQ(size.height(), int(std::ceil(metrics.height() + 14 + SoftButton::lipDepth)));
    const int x = size.width() / 2;
    // One pixel above the body's bottom edge, so the probe falls inside the lip band rather than
    // on its edge.
    const int lipRow = int(button->bodyRect().bottom()) - 1;
    const QRgb canvas = theme().canvas.rgb();

    QImage rest = stage.shot();
    EXPECT_LE(distance(rest.pixel(x, 1), Brand::copper.rgb()), 2); // the face's top
    EXPECT_LE(distance(rest.pixel(x, lipRow), Brand::copperDeep.rgb()), 2); // the lip below it

    // The press lands at mid-height on the centre column, inside the face.
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(x, size.height() / 2));
    animations.step(400ms); // the spring at rest
    QImage pressed = stage.shot();
    EXPECT_LE(distance(pressed.pixel(x, 1), canvas), 2); // the face has left the top
    // The face covers the lip, which is still where it was: nothing below the button.
    EXPECT_LE(distance(pressed.pixel(x, lipRow), Brand::copper.rgb()), 2);

    // The spy is attached after the press, so it counts only what the release produces: exactly
    // one click.
    QSignalSpy clicks(button, &QAbstractButton::clicked);
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(x, size.height() / 2));
    EXPECT_EQ(clicks.count(), 1);
    // A second step lets the face spring back, so the top row shows copper again.
    animations.step(400ms);
    EXPECT_LE(distance(stage.shot().pixel(x, 1), Brand::copper.rgb()), 2);
}

TEST_P(SoftButtons, HoverFillsOnlyEnabledButtonsAndDisabledOnesFadeTo40Percent)
{
    // Pairs each kind with the body colour expected at rest and under the pointer.
    struct Case {
        SoftButton::Kind kind;
        QColor rest, lit; // the body's colour in its lower half, away from the label
    };
    const DeckTheme& t = theme();
    const Case cases[] = {
        { SoftButton::Kind::Primary, Brand::copper, Brand::copperHi },
        { SoftButton::Kind::Secondary, t.card, t.cardUser },
        { SoftButton::Kind::Danger, t.card, t.cardUser },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        auto* button = new SoftButton(c.kind, QStringLiteral("Keep going"), t);
        Stage stage(t, button);
        const QRectF body = button->bodyRect();
        // Eight pixels in from the body's left and 62% of the way down. For a body at top 0 and
        // height 30, that is y = 18, below the label.
        const QPoint probe(int(body.left() + 8), int(body.top() + body.height() * 0.62));
        EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);

        EXPECT_LE(distance(stage.shot().pixel(probe), c.rest.rgb()), 3);
        setPointerInside(*button, true);
        EXPECT_TRUE(button->lit());
        EXPECT_LE(distance(stage.shot().pixel(probe), c.lit.rgb()), 3);

        // Disabling while the pointer is still inside must drop `lit()` at once and clear
        // `WA_SetCursor`.
        button->setEnabled(false);
        EXPECT_FALSE(button->lit());
        EXPECT_FALSE(button->testAttribute(Qt::WA_SetCursor)); // the cursor is left to what lies below
        // A fresh enter event while disabled must not light the button.
        setPointerInside(*button, true);
        EXPECT_FALSE(button->lit());
        // Alpha 102 is 40% of 255. The expected colour is the rest colour at that alpha, laid over
        // the canvas by `over`.
        const QRgb faded = over(QColor(c.rest.red(), c.rest.green(), c.rest.blue(), 102), t.canvas.rgb());
        EXPECT_LE(distance(stage.shot().pixel(probe), faded), 4);

        // Re-enabling restores the pointing-hand cursor, and the leave that follows clears
        // `lit()`.
        button->setEnabled(true);
        EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
        setPointerInside(*button, false);
        EXPECT_FALSE(button->lit());
    }
}

TEST_P(SoftButtons, DisabledPrimaryStillShowsItsLip)
{
    auto* button = new SoftButton(SoftButton::Kind::Primary, QStringLiteral("Deal"), theme());
    button->setEnabled(false);
    Stage stage(theme(), button);
    const QImage shot = stage.shot();
    const int x = button->width() / 2;
    const QRgb canvas = theme().canvas.rgb();
    const int lipRow = int(button->bodyRect().bottom()) - 1;
    // Both the lip row and the top row are compared with fixed colours at 40% over the canvas, so
    // a disabled primary keeps a visible lip.
    EXPECT_LE(distance(shot.pixel(x, lipRow), over(QColor(0x8C, 0x54, 0x23, 102), canvas)), 3);
    EXPECT_LE(distance(shot.pixel(x, 1), over(QColor(0xB8, 0x73, 0x33, 102), canvas)), 3);
}

// Pixels in a row that stand out from the ground, counted across the whole button.
int inked(const QImage& image, int y, QRgb ground)
{
    // A pixel counts when its distance from the ground exceeds 30, so anti-aliased fringes close
    // to the canvas are ignored.
    int count = 0;
    for (int x = 0; x < image.width(); ++x)
        count += distance(image.pixel(x, y), ground) > 30;
    return count;
}

TEST_P(SoftButtons, QuietButtonIsUnderlinedOnlyUnderThePointerWhileEnabled)
{
    auto* button = new SoftButton(SoftButton::Kind::Quiet, QStringLiteral("Get a key"), theme());
    Stage stage(theme(), button);
    const QFontMetricsF metrics(SoftButton::font(SoftButton::Kind::Quiet));
    // A quiet button is exactly its label's advance by one line height, rounded up, with no
    // padding or lip.
    EXPECT_EQ(button->size(),
        QSize(int(std::ceil(metrics.horizontalAdvance(QStringLiteral("Get a key")))),
            int(std::ceil(metrics.height()))));
    const QRgb ink = SoftButton::textColor(SoftButton::Kind::Quiet, theme()).rgb();
    const QColor expected = theme().isDark ? Brand::copperHi : Brand::copperDeep;
    EXPECT_EQ(ink, expected.rgb());

    // The underline runs under the descender-free letters, a little below the baseline.
    auto underlined = [&] {
        const QImage shot = stage.shot();
        // Scans from one row below the ascent to the ascent plus 3, clamped to the last row. An
        // ascent of 13.6 scans rows 14 to 16.
        const int from = int(metrics.ascent()) + 1,
                  to = std::min(shot.height() - 1, int(metrics.ascent() + 3));
        for (int y = from; y <= to; ++y) {
            // A row counts as the underline only when more than 80% of the width is inked; for a
            // 60-pixel-wide button that means more than 48 pixels.
            if (inked(shot, y, theme().canvas.rgb()) > shot.width() * 0.8)
                return true;
        }
        return false;
    };
    EXPECT_FALSE(underlined());
    setPointerInside(*button, true);
    EXPECT_TRUE(underlined());
    // Once disabled, entering again must not bring the underline back.
    button->setEnabled(false);
    setPointerInside(*button, true);
    EXPECT_FALSE(underlined());
}

TEST_P(SoftButtons, SecondaryPressSettlesTheTileHalfAPointLower)
{
    auto* button = new SoftButton(SoftButton::Kind::Secondary, QStringLiteral("Cancel"), theme());
    Stage stage(theme(), button);
    const QRectF body = button->bodyRect();
    const int x = int(body.center().x());
    // The rim along the tile's top edge moves down by half a point.
    const QImage rest = stage.shot();
    QTest::mousePress(button, Qt::LeftButton, {}, body.center().toPoint());
    animations.step(400ms);
    const QImage pressed = stage.shot();
    QTest::mouseRelease(button, Qt::LeftButton, {}, body.center().toPoint());
    const int top = int(body.top());
    // Only checks that the top-edge pixel in the centre column differs between rest and pressed;
    // the size of the shift is not measured.
    EXPECT_NE(rest.pixel(x, top), pressed.pixel(x, top));
}

TEST_P(SoftButtons, ASymbolLeadsTheLabelInItsColour)
{
    auto* plain = new SoftButton(SoftButton::Kind::Secondary, QStringLiteral("New"), theme());
    auto* marked = new SoftButton(SoftButton::Kind::Secondary, QStringLiteral("New"), theme());
    marked->setSymbol(QStringLiteral("plus"));
    // A symbol widens the hint by the symbol's side at 12.5 plus `symbolGap`, within one pixel.
    EXPECT_NEAR(marked->sizeHint().width() - plain->sizeHint().width(),
        ToolSymbol::side(12.5) + SoftButton::symbolGap, 1.0);
    Stage plainStage(theme(), plain);
    Stage markedStage(theme(), marked);
    // The plus's crossing sits where the plain button's label begins: the label moved right.
    const QRectF body = marked->bodyRect();
    // The symbol, gap and label are centred as one run. With a side of 12, a gap of 6 and a label
    // of 30, the run is 48, so a centre at 50 puts the crossing at 50 − 24 + 6 = 32.
    const qreal run = ToolSymbol::side(12.5) + SoftButton::symbolGap
        + QFontMetricsF(SoftButton::font(SoftButton::Kind::Secondary))
              .horizontalAdvance(QStringLiteral("New"));
    const QPoint crossing(
        int(body.center().x() - run / 2 + ToolSymbol::side(12.5) / 2), int(body.center().y()));
    const QImage shot = markedStage.shot();
    // The loose 90 tolerance allows for anti-aliasing where the plus's strokes cross.
    EXPECT_LT(
        distance(shot.pixel(crossing), SoftButton::textColor(SoftButton::Kind::Secondary, theme()).rgb()),
        90);
    // An empty string removes the symbol, and the size hint returns to the plain button's.
    marked->setSymbol(QString());
    EXPECT_EQ(marked->sizeHint(), plain->sizeHint());
}

// Names the two instances with Dark and Light suffixes instead of parameter indices.
INSTANTIATE_TEST_SUITE_P(LightAndDark, SoftButtons, ::testing::Bool(),
    [](const auto& info) { return info.param ? "Dark" : "Light"; });

// Records the addresses the desktop is asked to open.
class Opened : public QObject {
    Q_OBJECT
public:
    // Holds the URLs in the order the handler received them.
    QList<QUrl> urls;
public Q_SLOTS:
    // Invoked by name through `setUrlHandler`, which is why it is declared as a slot.
    void open(const QUrl& url) { urls.append(url); }
};

TEST(SoftLink, OpensWebAndMailAddressesWithTheDesktopAndNothingElse)
{
    Opened opened;
    // All five schemes are routed here, so an address SoftLink hands to `QDesktopServices` in any
    // of these schemes would be recorded, including the ones expected to be refused.
    for (const char* scheme : { "https", "http", "mailto", "file", "javascript" })
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &opened, "open");
    const char* addresses[] = { "https://openrouter.ai/keys", "mailto:help@example.com", "file:///etc/passwd",
        "javascript:alert(1)" };
    for (const char* address : addresses) {
        SoftLink link(
            QStringLiteral("Terms & keys"), QUrl(QString::fromLatin1(address)), DeckTheme::paperLight());
        link.resize(link.sizeHint());
        // Clicks 4 pixels in from the left at mid-height, over the start of the label.
        QTest::mouseClick(&link, Qt::LeftButton, {}, QPoint(4, link.height() / 2));
    }
    // The handlers are removed so they do not outlive this test.
    for (const char* scheme : { "https", "http", "mailto", "file", "javascript" })
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    // Only the https and mailto addresses arrive, in click order; the file and javascript clicks
    // record nothing.
    EXPECT_EQ(opened.urls,
        (QList<QUrl> { QUrl(QStringLiteral("https://openrouter.ai/keys")),
            QUrl(QStringLiteral("mailto:help@example.com")) }));
}

} // namespace

#include "SoftButtonTests.moc"
