/*
 * Checks that a card face's laid-out height, painted ink and parts agree with the heights
 * CardMeasurer reports, in every palette and paint state. It also pins the title font chosen by
 * length and kind, the spacing of the ruled lines, the insets, when the own-door row appears, and
 * how trailing rows make a CanvasCard taller than its measured height. A further test shows that
 * AnchorStore caches door anchors per card content and theme and rounds them to half points. The
 * helpers paint a layout into a transparent image with room to spare below it, and lowestInk finds
 * where the painting actually ends.
 */
#include "Design/Brand/Brand.h"
#include "FaceSamples.h"
#include "Faces/CanvasCard.h"
#include "Faces/CardMeasurer.h"
#include "Faces/FaceLayout.h"
#include "Faces/FacePainter.h"
#include "Session/AnchorStore.h"
#include "app/Session/FakeMeasurer.h"
#include "core/TestDecks.h"
#include "support/ManualClock.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace qh {
namespace {

using test::cardAt;
using test::dealtCard;

// Nine palettes in light and dark pairs. Measured heights are looked up by theme word, so both
// variants of one family must lay out to the same stored height.
QList<DeckTheme> allPalettes()
{
    return { DeckTheme::paperLight(), DeckTheme::paperDark(), DeckTheme::midnight(), DeckTheme::indexLight(),
        DeckTheme::indexDark(), DeckTheme::printLight(), DeckTheme::printDark(), DeckTheme::playLight(),
        DeckTheme::playDark() };
}

// The lowest row of the image with any ink, or -1.
int lowestInk(const QImage& image)
{
    // Scanning from the bottom row upward means the first inked row found is the lowest. An alpha
    // of 8 or less counts as empty, so faint edge pixels are ignored. A fully transparent image
    // returns -1.
    for (int y = image.height() - 1; y >= 0; --y) {
        // Reading a scan line as QRgb needs a 32-bit pixel format, which paintedFace's
        // ARGB32_Premultiplied gives.
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) > 8)
                return y;
    }
    return -1;
}

QImage paintedFace(const FaceLayout& layout, const FacePaintState& state)
{
    // The height is rounded up and 60 spare rows are added, so ink that spills below the layout's
    // height still lands in the image where lowestInk can catch it, instead of being clipped.
    QImage image(
        int(layout.width()), int(std::ceil(layout.height())) + 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    FacePainter::paint(painter, layout, state);
    return image;
}

TEST(FaceLayout, PaintsExactlyItsMeasuredHeightInEveryTheme)
{
    for (const test::SampleCard& sample : test::sampleCards()) {
        SCOPED_TRACE(sample.name);
        // Root cards carry the "Deal another direction" row in both the measurement (the rootRow
        // flag) and the layout, so the two sides include the same row.
        const bool rootRow = sample.card.origin == CardOrigin::Root;
        const CardMeasurer::Result measured = CardMeasurer::measureFace(sample.card, rootRow);
        const FaceData data(sample.card);
        for (const DeckTheme& theme : allPalettes()) {
            SCOPED_TRACE(themeIDWord(theme.id).toStdString() + (theme.isDark ? " dark" : " light"));
            const double height = measured.perTheme.value(themeIDWord(theme.id));
            const FaceTrailing row = rootRow
                ? FaceTrailing::quietAction(QStringLiteral("Deal another direction"))
                : FaceTrailing::none();
            const FaceLayout layout(data, FaceLayout::cardTheme(data, theme), row);
            // The measurer stores whole heights, so the layout's height must round up to the
            // stored value. For example, 412.3 becomes 413.
            EXPECT_EQ(std::ceil(layout.height()), height);

            // Every door state and hover paints inside the face, down to its last row.
            const QList<FacePaintState> states = [&] {
                QList<FacePaintState> list { FacePaintState() };
                for (DoorState state : { DoorState::Pending, DoorState::Failed, DoorState::Explored }) {
                    FacePaintState s;
                    s.interactive = true;
                    s.doorStates = QList<DoorState>(data.doors.size(), state);
                    s.hovered = { FaceControl::Kind::Door, 0 };
                    s.thinkHarder = true;
                    list.append(s);
                }
                return list;
            }();
            for (const FacePaintState& state : states) {
                const int lowest = lowestInk(paintedFace(layout, state));
                // The lowest ink must lie strictly above the stored height and within its last 40
                // rows. With a height of 413, that means a row from 374 to 412, so the face
                // neither overflows nor ends far short.
                EXPECT_LT(lowest, height);
                EXPECT_GT(lowest, height - 40);
            }

            // The measured height is handed to the CanvasCard. For every origin except Source, the
            // card must report that same height back.
            CanvasCard::Inputs inputs { data, QPointF(), height, CardRenderState(), std::nullopt, theme,
                DealStyle::Gentle };
            inputs.state.showAnotherDirection = rootRow;
            ManualClock clock;
            const CanvasCard card(inputs, clock);
            // A source card's deal row is not measured: the card grows by it (tested below).
            if (sample.card.origin != CardOrigin::Source) {
                EXPECT_EQ(card.height(), height);
            }
        }
    }
}

TEST(FaceLayout, TypewriterShowsOnlyTheTypedPartOfTheWholeTitle)
{
    Card root = cardAt(1);
    root.origin = CardOrigin::Root;
    root.branch = -1;
    root.title = QStringLiteral("A starting thought long enough to wrap over two lines of the card");
    // The title is long enough to wrap, so some of it sits on a lower line than the first three
    // characters.
    const FaceLayout layout(FaceData(root), DeckTheme::paperLight().rootStyle());
    FacePaintState typing;
    // With nothing typed nothing is painted, so lowestInk reports -1.
    typing.typed = 0;
    EXPECT_EQ(lowestInk(paintedFace(layout, typing)), -1);
    typing.typed = 3;
    const int partly = lowestInk(paintedFace(layout, typing));
    const int whole = lowestInk(paintedFace(layout, FacePaintState()));
    EXPECT_GT(partly, 0);
    EXPECT_GT(whole, partly); // the rest is laid out on its lines, just not seen
    EXPECT_GT(layout.parts().title.text.lineCount(), 1);
}

TEST(CardMeasurer, ServesTheSessionsHeights)
{
    Card card = dealtCard(QStringLiteral("Measured"), QStringLiteral("A body."), { QStringLiteral("Door?") });
    card.kept = true;
    card.height = 0; // a first measurement never shrinks a card
    CardMeasurer measurer;
    // remeasure fills in metrics, per-theme heights and the card's height in one call.
    measurer.remeasure(card, false);
    EXPECT_EQ(card.metrics, Card::currentMetrics);
    ASSERT_TRUE(card.themeHeights);
    // One height per theme word: five families, not nine palettes.
    EXPECT_EQ(card.themeHeights->keys(), (QList<QString> { "index", "midnight", "paper", "play", "print" }));
    double largest = 0;
    // Each stored height is a whole number and matches that theme's visual frame. The card's own
    // height is the tallest of them.
    for (const auto& [id, height] : card.themeHeights->asKeyValueRange()) {
        EXPECT_EQ(height, std::ceil(height));
        EXPECT_EQ(card.visualFrame(id).height(), height);
        largest = std::max(largest, height);
    }
    EXPECT_EQ(card.height, largest);

    Card unkept = card;
    unkept.kept = false;
    // Whether a card is kept does not change its measured heights.
    EXPECT_EQ(CardMeasurer::measureFace(unkept, false).perTheme, *card.themeHeights);
    Card root = card;
    root.origin = CardOrigin::Root;
    const CardMeasurer::Result plain = CardMeasurer::measureFace(root, false);
    // Passing true adds the root's action row, which makes the card strictly taller in every
    // theme.
    const CardMeasurer::Result withRow = CardMeasurer::measureFace(root, true);
    for (const auto& [id, height] : plain.perTheme.asKeyValueRange())
        EXPECT_GT(withRow.perTheme.value(id), height);
    Card wide = card;
    wide.width = CardGeometry::expandedWidth;
    // At the expanded width the text wraps onto fewer or equal lines, so the card is never taller.
    EXPECT_LE(CardMeasurer::measureFace(wide, false).height, card.height);
}

TEST(FaceLayout, InsetsAndFreeSpace)
{
    const DeckTheme& paper = DeckTheme::paperLight();
    DeckTheme band = paper;
    band.edge = BranchEdge::Band;
    Card bareCard = dealtCard(QStringLiteral("Title"), QString());
    // The card is taken out of its ended state, so the bare layout has only a title below the
    // strip.
    bareCard.ended = false;
    const FaceData bare(bareCard);
    const FaceData doored(dealtCard(QStringLiteral("Title"), QString(), { QStringLiteral("Why?") }));
    const FaceLayout plain(bare, paper);
    const FaceLayout banded(bare, band);

    ASSERT_TRUE(plain.parts().strip);
    // A Band edge pushes the strip down by 2 points, from a top of 21 to 23.
    EXPECT_EQ(plain.parts().strip->rect.top(), 21);
    EXPECT_EQ(banded.parts().strip->rect.top(), 23);
    EXPECT_EQ(plain.parts().strip->rect.left(), 20);
    // The strip runs from x = 20 to 300 − 20 − 30 = 250.
    EXPECT_EQ(plain.parts().strip->rect.right(), 300 - 20 - 30);
    // With nothing under the title, 19 points remain below it. Below a door row or a trailing row,
    // 9 points remain.
    EXPECT_NEAR(plain.height() - plain.parts().title.area.bottom(), 19, 1e-9);
    const FaceLayout withDoors(doored, paper);
    EXPECT_NEAR(withDoors.height() - withDoors.parts().ownDoor->rect.bottom(), 9, 1e-9);
    const FaceLayout trailing(bare, paper, FaceTrailing::turnOver());
    EXPECT_NEAR(trailing.height() - trailing.parts().trailingRow->rect.bottom(), 9, 1e-9);

    Card root = cardAt(1);
    root.origin = CardOrigin::Root;
    root.branch = -1;
    const FaceLayout rootLayout(FaceData(root), paper.rootStyle());
    // A root face has no strip, and its title starts at y = 21, the same top the strip has on a
    // dealt card.
    EXPECT_FALSE(rootLayout.parts().strip);
    EXPECT_EQ(rootLayout.parts().title.at.y(), 21);
}

TEST(FaceLayout, TitleFontByLengthAndKind)
{
    const DeckTheme& theme = DeckTheme::paperLight();
    auto rootFace = [](int characters) {
        Card card = cardAt(1);
        card.origin = CardOrigin::Root;
        card.title = QString(characters, QLatin1Char('a'));
        return FaceData(card);
    };
    struct Case {
        int characters;
        FontSpec expected;
    };
    // Length bands as the table traces them: up to 60 graphemes gets title size + 3, 61–100 gets
    // size − 1, and 101–140 gets size − 4 but never below 16. From 141 to 320 the body font is
    // used at 15.5 semibold, and above 320 it is 14.5 medium.
    FontSpec big = theme.title;
    big.size += 3;
    FontSpec smaller = theme.title;
    smaller.size -= 1;
    FontSpec smallest = theme.title;
    smallest.size = std::max<qreal>(smallest.size - 4, 16);
    FontSpec body = theme.bodyFont;
    body.size = 15.5;
    body.weight = FontWeight::Semibold;
    FontSpec longest = theme.bodyFont;
    longest.size = 14.5;
    longest.weight = FontWeight::Medium;
    const Case cases[] = { { 40, big }, { 60, big }, { 61, smaller }, { 100, smaller }, { 101, smallest },
        { 140, smallest }, { 141, body }, { 150, body }, { 320, body }, { 321, longest } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.characters);
        EXPECT_EQ(FaceLayout::titleFont(rootFace(c.characters), theme), c.expected);
    }
    // Grapheme clusters, not code units: a flag counts once.
    Card flags = cardAt(2);
    flags.origin = CardOrigin::Root;
    // The first 'a' is replaced by a two-code-point flag. That makes 63 UTF-16 units, but still 60
    // grapheme clusters, so the title stays in the "big" band.
    flags.title = QString(60, QLatin1Char('a')).replace(0, 1, QStringLiteral("\U0001F1F3\U0001F1F1"));
    EXPECT_EQ(FaceLayout::titleFont(FaceData(flags), theme), big);

    Card realization = cardAt(3);
    realization.kind = CardKind::Realization;
    // A Realization title is Black in the print theme and Bold in paper. A card of User origin
    // gets an italic title.
    EXPECT_EQ(
        FaceLayout::titleFont(FaceData(realization), DeckTheme::printLight()).weight, FontWeight::Black);
    EXPECT_EQ(FaceLayout::titleFont(FaceData(realization), theme).weight, FontWeight::Bold);
    Card mine = cardAt(4);
    mine.origin = CardOrigin::User;
    EXPECT_TRUE(FaceLayout::titleFont(FaceData(mine), theme).italic);
}

TEST(FaceLayout, RuledLinesFollowTheBodyFontMetrics)
{
    const FontSpec& body = DeckTheme::paperLight().bodyFont;
    const QFontMetricsF metrics(Brand::text(body.size, body.weight, false));
    // Worked example: with an ascent of 15.2, a descent of 4.1 and no leading, ceil(19.3) = 20, so
    // the pitch is 23.5 and the first rule sits at 19.2.
    EXPECT_EQ(FaceLayout::rulePitch(body),
        std::ceil(metrics.ascent() + metrics.descent() + metrics.leading()) + 3.5);
    EXPECT_EQ(FaceLayout::firstRule(body), metrics.ascent() + 4);
}

TEST(FaceLayout, RuledLinesRunUnderTheBodyLines)
{
    DeckTheme ruled = DeckTheme::paperLight();
    // Pure blue, so any nonzero qBlue at the sample column can only come from a rule.
    ruled.ruledLines = QColor(0, 0, 255);
    Card card = dealtCard(QStringLiteral("T"),
        QStringLiteral("One line of body text that wraps onto a second line "
                       "and a third line of the card's body."));
    card.ended = false;
    const FaceLayout layout(FaceData(card), ruled);
    ASSERT_TRUE(layout.parts().body);
    const FaceLayout::Body& body = *layout.parts().body;
    const QImage image = paintedFace(layout, FacePaintState());
    // Samples pixels at x = 5, left of the text column, at a height measured from the top of the
    // body.
    auto blueAt = [&](qreal y) { return qBlue(image.pixel(5, int(std::floor(body.at.y() + y)))); };
    // The rules reach 20 points past the column (x = 5 lies outside the text), one pitch apart.
    EXPECT_GT(blueAt(body.firstRule), 0);
    EXPECT_GT(blueAt(body.firstRule + body.rulePitch), 0);
    // Halfway between two rules there is no blue, so the rules are separate lines rather than a
    // filled band.
    EXPECT_EQ(blueAt(body.firstRule + body.rulePitch / 2), 0);
    // Without a rules colour, nothing is drawn there.
    const QImage plain = paintedFace(FaceLayout(FaceData(card), DeckTheme::paperLight()), FacePaintState());
    EXPECT_EQ(qAlpha(plain.pixel(5, int(std::floor(body.at.y() + body.firstRule)))), 0);
}

TEST(FaceLayout, OwnDoorRowByDoorCount)
{
    QStringList doors;
    // i is the number of doors before this pass's append, so the counts 0 through 5 are checked.
    // Only 1 to 5 show the own-door row.
    for (int i = 0; i < 6; ++i) {
        Card card = dealtCard(QStringLiteral("T"), QString(), doors);
        EXPECT_EQ(FaceLayout::showsOwnDoor(FaceData(card)), i >= 1 && i <= 5) << i;
        doors << QStringLiteral("Door?");
    }
    Card six = dealtCard(QStringLiteral("T"), QString(), doors);
    EXPECT_FALSE(FaceLayout::showsOwnDoor(FaceData(six)));
    Card five = dealtCard(QStringLiteral("T"), QString(), doors.mid(1));
    // With true as the fourth constructor argument, even a five-door card lays out no own-door
    // row.
    EXPECT_FALSE(FaceLayout(FaceData(five), DeckTheme::paperLight(), {}, true).parts().ownDoor);
}

TEST(FaceLayout, TrailingRowGrowsTheCardBeyondItsMeasuredHeight)
{
    const Card card = dealtCard(QStringLiteral("Busy card"), QStringLiteral("Waiting for doors."));
    const double measured = CardMeasurer::measureFace(card, false).perTheme.value(QStringLiteral("paper"));
    ManualClock clock;
    CanvasCard::Inputs inputs { FaceData(card), QPointF(), measured, CardRenderState(), std::nullopt,
        DeckTheme::paperLight(), DealStyle::Gentle };
    // Neither busy nor focused, the card keeps exactly the height it was given.
    EXPECT_EQ(CanvasCard(inputs, clock).height(), measured);

    inputs.state.busy = true;
    const CanvasCard busy(inputs, clock);
    ASSERT_EQ(busy.layout().parts().trailing.kind, FaceTrailing::Kind::PendingLine);
    // The busy card grows to its layout's height, within 1 point of rounding, and so ends up
    // taller than measured.
    EXPECT_NEAR(busy.height(), busy.layout().height(), 1.0);
    EXPECT_GT(busy.height(), measured);

    inputs.state.busy = false;
    inputs.state.focused = true;
    const CanvasCard focused(inputs, clock);
    // Focus adds the turn-over row, which also makes the card taller than measured.
    EXPECT_EQ(focused.layout().parts().trailing.kind, FaceTrailing::Kind::TurnOver);
    EXPECT_GT(focused.height(), measured);
}

TEST(FaceLayout, DoorAnchorsAreMeasuredOnceAPlaceAndRoundedToHalfPoints)
{
    auto fake = std::make_shared<session_test::FakeMeasurer>();
    const AnchorStore anchors(fake);
    Card card = dealtCard(QStringLiteral("T"), QString(), { QStringLiteral("One?"), QStringLiteral("Two?") });
    const QString paper = QStringLiteral("paper");
    struct Case {
        double height;
        double stored;
    };
    // Anchors are rounded to the nearest half point, with halves going away from zero. For
    // example, 10.75 × 2 = 21.5 rounds to 22, giving 11, and −0.25 × 2 = −0.5 rounds to −1, giving
    // −0.5.
    const Case cases[]
        = { { 10.2, 10.0 }, { 10.24, 10.0 }, { 10.26, 10.5 }, { 10.75, 11.0 }, { -0.25, -0.5 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        // The fake reports one value per door in order: door 0 gets 4 and door 1 gets the case's
        // height.
        fake->anchors.insert(card.id, { 4, c.height });
        card.title += QLatin1Char('x'); // a changed card is measured again
        EXPECT_EQ(anchors.door(card, card.doors.at(1).id, paper), c.stored);
    }
    // Counts measurer calls before the card moves, to show that moving does not trigger a new one.
    const qsizetype asked = fake->anchorsAsked.size();
    card.x += 300;
    card.y -= 40;
    EXPECT_EQ(anchors.door(card, card.doors.at(0).id, paper), 4.0);
    EXPECT_EQ(fake->anchorsAsked.size(), asked) << "a card moved keeps its rows";
    EXPECT_EQ(anchors.door(card, card.doors.at(0).id, QStringLiteral("print")), 4.0);
    EXPECT_EQ(fake->anchorsAsked.size(), asked + 1) << "another theme measures again";
    // An id that is not one of the card's doors yields an empty result rather than a number.
    EXPECT_FALSE(anchors.door(card, test::testId(9), paper)) << "not a door of the card";

    // The faces' measurer finds the rows the painted face lays out, in every theme it
    // measures, kept or not.
    CardMeasurer measurer;
    ManualClock clock;
    for (const bool kept : { false, true }) {
        card.kept = kept;
        for (const DeckTheme& theme : CardMeasurer::themes()) {
            SCOPED_TRACE(themeIDWord(theme.id).toStdString() + (kept ? " kept" : ""));
            // Here no height is passed in, so the painted card lays itself out. Its door anchors
            // must still equal what the measurer reports for that theme word.
            const CanvasCard painted({ FaceData(card), QPointF(), std::nullopt, CardRenderState(),
                                         std::nullopt, theme, DealStyle::Gentle },
                clock);
            EXPECT_EQ(measurer.doorAnchors(card, themeIDWord(theme.id)), painted.layout().doorAnchors());
        }
    }
    // A theme word the measurer does not know yields no anchors.
    EXPECT_TRUE(measurer.doorAnchors(card, QStringLiteral("sepia")).isEmpty());
}

TEST(FaceLayout, DoorLabelsWrapTheSameInEveryState)
{
    const Card card = dealtCard(QStringLiteral("T"), QString(),
        { QStringLiteral("A long door label that surely wraps over more than one line of the card") });
    const FaceLayout layout(FaceData(card), DeckTheme::paperLight());
    const FaceLayout::DoorRow& row = layout.parts().doors.at(0);
    // The widest glyph ("Think harder") fits beside the label's column.
    const qreal think
        = QFontMetricsF(FaceLayout::thinkHarderFont()).horizontalAdvance(QStringLiteral("Think harder"));
    // The label's natural width, the 8 + 6 + 8 points of spacing and the width of "Think harder"
    // must fit left of glyphRight, with 0.5 points of slack. This way the label wraps identically
    // whether the door shows that glyph or not.
    EXPECT_LE(row.labelAt.x() + row.label.naturalWidth() + 8 + 6 + 8 + think, row.glyphRight + 0.5);
    EXPECT_GT(row.label.lineCount(), 1);
}

} // namespace
} // namespace qh
