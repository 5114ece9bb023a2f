/*
 * Checks the card-drawing parts of the app. CanvasCard's pure helpers (trailing row, door state,
 * accessibility text, door hints) are called statically. Instance tests build a CanvasCard from a
 * positional Inputs aggregate plus a ManualClock, so hover and press animations move only when the
 * test advances the clock. The remaining tests cover the SourceStrip labels, CompactFace's first
 * sentence and markdown painting, CardImage buckets and cache keys, CardPaper pixels, and the
 * narrow review strip of FaceLayout.
 */
#include "FaceSamples.h"
#include "Faces/CanvasCard.h"
#include "Faces/CardImage.h"
#include "Faces/CompactFace.h"
#include "app/Design/PixelProbe.h"
#include "core/TestDecks.h"
#include "support/ManualClock.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace qh {
namespace {

using test::dealtCard;
using TrailingKind = FaceTrailing::Kind;

// Deals a card with fixed title and body, giving it the single door "Why?" only when doors is
// true, then overwrites its origin so one helper serves every origin the tests need.
FaceData faceOf(CardOrigin origin, bool doors = false)
{
    Card card = dealtCard(
        QStringLiteral("Title"), QStringLiteral("Body"), doors ? QStringList { "Why?" } : QStringList {});
    card.origin = origin;
    return FaceData(card);
}

TEST(CanvasCard, TrailingRowTable)
{
    struct Case {
        const char* name;
        FaceData data;
        CardRenderState state;
        TrailingKind kind;
        QString label;
    };
    // Returns a default CardRenderState with one edit applied, so each case spells out only the
    // flags it turns on.
    auto state = [](auto edit) {
        CardRenderState s;
        edit(s);
        return s;
    };
    // Marking a source face as streaming makes it expect no trailing row, even while focused,
    // unlike the plain source cases above.
    FaceData streamingSource = faceOf(CardOrigin::Source);
    streamingSource.streaming = true;
    // Busy alone does not fix the kind. With doors and focus it gives TurnOver, without doors it
    // gives PendingLine "Finding doors", while answering it gives "Answering", and with addingDoor
    // it gives Field. A root card only gets a deal action when showAnotherDirection is set.
    const Case cases[] = {
        { "source", faceOf(CardOrigin::Source), {}, TrailingKind::QuietAction, "Deal from this source" },
        { "source dealt", faceOf(CardOrigin::Source), state([](auto& s) { s.sourceDealt = true; }),
            TrailingKind::QuietAction, "Deal more from this source" },
        { "streaming source is any card", streamingSource, state([](auto& s) { s.focused = true; }),
            TrailingKind::None, "" },
        { "root without deal buttons", faceOf(CardOrigin::Root), state([](auto& s) { s.focused = true; }),
            TrailingKind::None, "" },
        { "root empty", faceOf(CardOrigin::Root), state([](auto& s) {
             s.showAnotherDirection = true;
             s.rootEmpty = true;
         }),
            TrailingKind::QuietAction, "Deal opening cards" },
        { "root", faceOf(CardOrigin::Root), state([](auto& s) { s.showAnotherDirection = true; }),
            TrailingKind::QuietAction, "Deal another direction" },
        { "root dealing", faceOf(CardOrigin::Root), state([](auto& s) {
             s.showAnotherDirection = true;
             s.anotherPending = true;
         }),
            TrailingKind::QuietAction, "Dealing another\u2026" },
        { "adding a door", faceOf(CardOrigin::Ai, true), state([](auto& s) {
             s.addingDoor = true;
             s.busy = true;
         }),
            TrailingKind::Field, "" },
        { "busy without doors", faceOf(CardOrigin::Ai), state([](auto& s) {
             s.busy = true;
             s.focused = true;
         }),
            TrailingKind::PendingLine, "Finding doors" },
        { "answering", faceOf(CardOrigin::User), state([](auto& s) {
             s.busy = true;
             s.answering = true;
         }),
            TrailingKind::PendingLine, "Answering" },
        { "busy with doors, focused", faceOf(CardOrigin::Ai, true), state([](auto& s) {
             s.busy = true;
             s.focused = true;
         }),
            TrailingKind::TurnOver, "" },
        { "plain", faceOf(CardOrigin::Ai, true), {}, TrailingKind::None, "" },
    };
    for (const Case& c : cases) {
        // Tags any failing expectation with the case name, since all cases share one loop body.
        SCOPED_TRACE(c.name);
        const FaceTrailing row = CanvasCard::trailingRow(c.data, c.state);
        EXPECT_EQ(row.kind, c.kind);
        EXPECT_EQ(row.label, c.label);
    }
}

// A door from doorTo(1, 5) reads Explored under an empty state, while doorTo(2) reads Idle.
TEST(CanvasCard, DoorStatePrecedence)
{
    Door door = test::doorTo(1, 5);
    CardRenderState state;
    EXPECT_EQ(CanvasCard::doorState(door, state), DoorState::Explored);
    state.failedDoors = { door.id };
    EXPECT_EQ(CanvasCard::doorState(door, state), DoorState::Failed);
    // Failed still holds the id here, so Pending winning shows that pending outranks failed, which
    // in turn outranks explored.
    state.pendingDoors = { door.id };
    EXPECT_EQ(CanvasCard::doorState(door, state), DoorState::Pending);
    EXPECT_EQ(CanvasCard::doorState(test::doorTo(2), CardRenderState()), DoorState::Idle);
}

// Each level of detail fixes the mark scale, and only LOD::Full folds the corner (by 6) on hover.
// The card's height never drops below the 200 passed as the third input.
TEST(CanvasCard, FoldAndMarkScaleByLevelOfDetail)
{
    ManualClock clock;
    const FaceData face = faceOf(CardOrigin::Ai, true);
    CanvasCard::Inputs inputs { face, QPointF(), 200.0, CardRenderState(), std::nullopt,
        DeckTheme::paperLight(), DealStyle::Gentle };
    struct Case {
        LOD lod;
        double scale;
        double hoverFold;
    };
    for (const Case& c :
        { Case { LOD::Full, 1.0, 6 }, Case { LOD::Summary, 1.7, 0 }, Case { LOD::Title, 2.2, 0 } }) {
        inputs.state.lod = c.lod;
        CanvasCard card(inputs, clock);
        card.hoverMoved(QPointF(100, 100));
        EXPECT_EQ(card.paper().markScale, c.scale);
        EXPECT_EQ(card.paper().fold, c.hoverFold);
        EXPECT_GE(card.height(), 200);
    }
    inputs.state.lod = LOD::Full;
    // A kept card shows a fold of 15 with no hover at all.
    inputs.data.kept = true;
    EXPECT_EQ(CanvasCard(inputs, clock).paper().fold, 15);
    inputs.data.kept = false;
    // Streaming suppresses the hover fold that a full-detail card would otherwise show.
    inputs.data.streaming = true;
    CanvasCard streaming(inputs, clock);
    streaming.hoverMoved(QPointF(100, 100));
    EXPECT_EQ(streaming.paper().fold, 0);

    inputs.data.streaming = false;
    // With focused, selected and gathered all set, the paper is focused but not selected, raised
    // to elevation 1.35, and stroked at width 1.1.
    inputs.state.focused = true;
    inputs.state.selected = true;
    inputs.state.gathered = true;
    const CardPaper paper = CanvasCard(inputs, clock).paper();
    EXPECT_TRUE(paper.focused);
    EXPECT_FALSE(paper.selected);
    EXPECT_DOUBLE_EQ(paper.elevation, 1.35);
    EXPECT_EQ(paper.strokeWidth(), 1.1);
}

// The parts are joined by ". ". The body is left out when empty, "Kept." is added for kept cards,
// and "Written by you." is added only for CardOrigin::User. With nothing after the body, no final
// period follows it.
TEST(CanvasCard, AccessibilityLabel)
{
    FaceData mine = faceOf(CardOrigin::User);
    mine.body.clear();
    EXPECT_EQ(CanvasCard::accessibilityText(mine), QStringLiteral("Title. Written by you."));
    mine.body = QStringLiteral("Body");
    mine.kept = true;
    EXPECT_EQ(CanvasCard::accessibilityText(mine), QStringLiteral("Title. Body. Kept. Written by you."));
    FaceData dealt = faceOf(CardOrigin::Ai);
    dealt.kept = true;
    EXPECT_EQ(CanvasCard::accessibilityText(dealt), QStringLiteral("Title. Body. Kept."));
    dealt.kept = false;
    EXPECT_EQ(CanvasCard::accessibilityText(dealt), QStringLiteral("Title. Body"));
}

TEST(CanvasCard, PressesAskTheSession)
{
    ManualClock clock;
    const FaceData face = faceOf(CardOrigin::Ai, true);
    CanvasCard::Inputs inputs { face, QPointF(), std::nullopt, CardRenderState(), std::nullopt,
        DeckTheme::paperLight(), DealStyle::Gentle };
    const CanvasCard card(inputs, clock);
    // Finds the first door through the card's own layout rather than fixed coordinates, so the hit
    // test and the layout are checked against each other.
    const QPointF door = card.layout().parts().doors.at(0).rect.center();
    const FaceControl control = card.controlAt(door);
    ASSERT_EQ(control, (FaceControl { FaceControl::Kind::Door, 0 }));
    EXPECT_EQ(card.cursor(control), Qt::PointingHandCursor);
    struct Case {
        Qt::KeyboardModifiers modifiers;
        bool deep;
        bool web;
    };
    // Alt sets deep, Control sets web, and both together set both; every press of a door yields
    // ChooseDoor for that door's id.
    for (const Case& c : { Case { Qt::NoModifier, false, false }, Case { Qt::AltModifier, true, false },
             Case { Qt::ControlModifier, false, true },
             Case { Qt::AltModifier | Qt::ControlModifier, true, true } }) {
        const std::optional<CardCommand> command = card.press(control, c.modifiers);
        ASSERT_TRUE(command);
        EXPECT_EQ(command->command, CommandID::ChooseDoor);
        EXPECT_EQ(command->input.door, face.doors.at(0).id);
        EXPECT_EQ(command->input.deep, c.deep);
        EXPECT_EQ(command->input.web, c.web);
    }
    // A point 5 px in from the top-right corner lands on the keep corner.
    const FaceControl keep = card.controlAt(QPointF(face.width - 5, 5));
    EXPECT_EQ(keep.kind, FaceControl::Kind::KeepCorner);
    EXPECT_EQ(card.helpText(keep), QStringLiteral("Keep in My Deck"));
    EXPECT_EQ(card.press(keep, Qt::NoModifier)->command, CommandID::Keep);
    const FaceControl own = card.controlAt(card.layout().parts().ownDoor->rect.center());
    EXPECT_EQ(card.helpText(own), QStringLiteral("Ask your own question from this card  (+)"));
    EXPECT_EQ(card.press(own, Qt::NoModifier)->command, CommandID::OwnDoorFromTable);

    // The control comes from the undimmed card. On a dimmed card, pressing it gives no command and
    // the cursor falls back to an open hand.
    inputs.state.dimmed = true;
    const CanvasCard dimmed(inputs, clock);
    EXPECT_FALSE(dimmed.press(control, Qt::NoModifier));
    EXPECT_EQ(dimmed.cursor(control), Qt::OpenHandCursor);
}

TEST(CanvasCard, RemovingDoorsAndPendingDots)
{
    ManualClock clock;
    Card card
        = dealtCard(QStringLiteral("T"), QString(), { QStringLiteral("Open?"), QStringLiteral("Walked?") });
    // Only the second door gets a target, which is what makes it refuse removal below.
    card.doors[1].targetID = test::testId(9);
    CanvasCard::Inputs inputs { FaceData(card), QPointF(), std::nullopt, CardRenderState(), std::nullopt,
        DeckTheme::paperLight(), DealStyle::Gentle };
    // With the first door pending, exactly one pending dot is expected, placed on that door's dot
    // rect.
    inputs.state.pendingDoors = { card.doors.at(0).id };
    const CanvasCard canvas(inputs, clock);
    ASSERT_TRUE(canvas.removeDoor(0));
    // removeDoor is const, so a second call returns the same command, carrying the first door's
    // id. Index 1 refuses because that door has a target, and index 2 is past the end.
    EXPECT_EQ(canvas.removeDoor(0)->input.door, card.doors.at(0).id);
    EXPECT_FALSE(canvas.removeDoor(1));
    EXPECT_FALSE(canvas.removeDoor(2));
    ASSERT_EQ(canvas.pendingDots().size(), 1);
    EXPECT_EQ(canvas.pendingDots().at(0).rect, canvas.layout().parts().doors.at(0).dot());
    EXPECT_EQ(CanvasCard::doorHint(DoorState::Explored), QStringLiteral("Go to the card this door led to"));
    EXPECT_EQ(CanvasCard::doorHint(DoorState::Failed), QStringLiteral("Deal a card through this door"));
}

TEST(CanvasCard, PaintsDirectlyWhileAPressOrHoverMoves)
{
    using namespace std::chrono_literals;
    ManualClock clock;
    const FaceData face = faceOf(CardOrigin::Ai, true);
    CanvasCard card({ face, QPointF(), std::nullopt, CardRenderState(), std::nullopt, DeckTheme::paperLight(),
                        DealStyle::Gentle },
        clock);
    // With reduce motion on and nothing moving, the card needs no direct paint.
    card.setReduceMotion(true);
    EXPECT_FALSE(card.needsDirectPaint());
    const FaceControl door { FaceControl::Kind::Door, 0 };
    card.hoverMoved(card.layout().parts().doors.at(0).rect.center());
    EXPECT_TRUE(card.needsDirectPaint());
    // The hover amount starts at 0 and reaches 1 only once the manual clock moves on by a second.
    EXPECT_EQ(card.faceState().hoverAmount, 0);
    clock.advance(1s);
    EXPECT_EQ(card.faceState().hoverAmount, 1);
    EXPECT_EQ(card.faceState().hovered, door);
    card.pressStarted(door);
    clock.advance(100ms);
    EXPECT_GT(card.faceState().pressAmount, 0.5);
    // Direct painting continues after the press ends until the press amount decays. The final
    // check shows that a settled hover alone does not need it.
    card.pressEnded();
    EXPECT_TRUE(card.needsDirectPaint());
    clock.advance(1s);
    EXPECT_NEAR(card.faceState().pressAmount, 0, 1e-3);
    EXPECT_FALSE(card.needsDirectPaint());
}

TEST(SourceStrip, Label)
{
    // Builds n sources whose third field holds the short host name "sN.org" that the labels show.
    auto sources = [](int n) {
        QList<WebSource> list;
        for (int i = 0; i < n; ++i)
            list.append(
                { QStringLiteral("https://s%1.org").arg(i), {}, QStringLiteral("s%1.org").arg(i), {}, {} });
        return list;
    };
    // No sources gives an empty label, and one gives its host. More than one shows the first two
    // joined by a middle dot plus a count of the rest, so 3 gives "+1" and 5 gives "+3". The
    // accessibility label lists every host.
    EXPECT_EQ(SourceStrip::label(sources(0)), QString());
    EXPECT_EQ(SourceStrip::label(sources(1)), QStringLiteral("s0.org"));
    EXPECT_EQ(SourceStrip::label(sources(3)), QStringLiteral("s0.org \u00B7 s1.org  +1"));
    EXPECT_EQ(SourceStrip::label(sources(5)), QStringLiteral("s0.org \u00B7 s1.org  +3"));
    EXPECT_EQ(SourceStrip::accessibilityLabel(sources(3)), QStringLiteral("Sources: s0.org, s1.org, s2.org"));
}

TEST(CompactFace, FirstSentence)
{
    struct Case {
        const char* body;
        const char* sentence;
    };
    // A mark followed by a space or newline ends the sentence, so "3.14" and "...what" do not, but
    // "e.g. " does. A trailing newline stays in the result. Leading spaces and tabs are dropped
    // once a sentence is found, but "\n " is kept. Bodies with no ending mark come back whole.
    const Case cases[] = {
        { "One thing. Another.", "One thing." },
        { "Pi is 3.14 today! Yes", "Pi is 3.14 today!" },
        { "Wait... what? No", "Wait..." },
        { "Wait...what", "Wait...what" },
        { "Use e.g. this", "Use e.g." },
        { "No end here", "No end here" },
        { "Ends a line.\nNext", "Ends a line.\n" },
        { "  \tLeading. Rest", "Leading." },
        { "\n Leading. Rest", "\n Leading." },
        { "   ", "   " },
        { "  No mark", "  No mark" },
        { "Last.", "Last." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(CompactFace::firstSentence(QString::fromUtf8(c.body)), QString::fromUtf8(c.sentence));
    }
}

// The summary's sentence reads as the full face does: the marks gone, strong words bold.
TEST(CompactFace, TheSentenceShowsMarkdownAsTheFullFaceDoes)
{
    const DeckTheme& theme = DeckTheme::paperLight();
    // Uses the first sample card, renamed, set to 360 wide and stripped of doors, so only the body
    // text differs between the two faces.
    const auto face = [&](const char* body) {
        Card card = test::sampleCards().at(0).card;
        card.title = QStringLiteral("Towns");
        card.width = 360;
        card.doors.clear();
        card.body = QString::fromUtf8(body);
        return CompactFace(FaceData(card), theme, true);
    };
    const CompactFace marked = face("In **three** nearby towns. Then *more*.");
    const CompactFace plain = face("In three nearby towns. Then more.");
    // The status text has the asterisks removed, leaving the same words as the plain body.
    EXPECT_EQ(marked.statusText().text(), "In three nearby towns.");
    const auto picture = [&](const CompactFace& compact) {
        // Paints each face at its own natural height on a card-coloured 360-wide image, so the two
        // shots can be compared pixel for pixel.
        return test::picture(QSize(360, int(compact.naturalHeight())), 1, theme.card,
            [&](QPainter& painter) { compact.paint(painter, compact.naturalHeight()); });
    };
    const QImage boldShot = picture(marked);
    const QImage plainShot = picture(plain);
    ASSERT_EQ(boldShot.size(), plainShot.size());
    // The same words, one of them heavier: more ink, and the line ends about where the
    // plain one does (the four asterisks would push it a good way further).
    const auto inkOf = [&](const QImage& image, int& right) {
        // Counts as ink any pixel more than 80 away from the card colour, and records the
        // rightmost such column in right.
        int ink = 0;
        right = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (test::distance(image.pixel(x, y), theme.card.rgb()) > 80) {
                    ++ink;
                    right = std::max(right, x);
                }
            }
        }
        return ink;
    };
    int boldRight = 0;
    int plainRight = 0;
    EXPECT_GT(inkOf(boldShot, boldRight), inkOf(plainShot, plainRight));
    // The bold line ends within 12 px of the plain one, which a line still carrying four asterisks
    // would not.
    EXPECT_NEAR(boldRight, plainRight, 12);
}

TEST(CardImage, BucketsAndKeys)
{
    // The results fit a step of sqrt(2) per bucket: 0.5 gives -2, 1.2 gives 1, 2 gives 2, and
    // bucketScale(1) is sqrt(2).
    EXPECT_EQ(CardImage::bucketFor(1), 0);
    EXPECT_EQ(CardImage::bucketFor(0.5), -2);
    EXPECT_EQ(CardImage::bucketFor(1.2), 1);
    EXPECT_EQ(CardImage::bucketFor(2), 2);
    EXPECT_NEAR(CardImage::bucketScale(1), std::sqrt(2.0), 1e-12);

    ManualClock clock;
    const Card sample = test::sampleCards().at(0).card;
    CanvasCard::Inputs inputs { FaceData(sample), QPointF(), 260.0, CardRenderState(), std::nullopt,
        DeckTheme::paperLight(), DealStyle::Gentle };
    CanvasCard card(inputs, clock);
    const CardImage image = CardImage::render(card, 0, 2);
    // The width is 300 plus a margin on each side, times the last argument of 2, rounded up to
    // whole pixels.
    EXPECT_EQ(image.image().width(), int(std::ceil((300 + 2 * CardImage::margin()) * 2)));
    EXPECT_EQ(image.key(), CardImage::keyOf(card, 0, 2));
    // Hovering a door changes the key, so an image rendered before the hover no longer matches.
    card.hoverMoved(card.layout().parts().doors.at(0).rect.center());
    EXPECT_NE(image.key(), CardImage::keyOf(card, 0, 2));
    CanvasCard::Inputs recoloured = inputs;
    // Changing only the card colour keeps the inputs the same, while flipping isDark makes them
    // differ.
    recoloured.theme.card = Qt::red;
    EXPECT_TRUE(inputs.sameAs(recoloured));
    recoloured.theme.isDark = true;
    EXPECT_FALSE(inputs.sameAs(recoloured));
}

// Pixel probes of the paper: the root card's copper glow, print paper without grain and
// the focus outline.
TEST(CardPaper, PixelProbes)
{
    // Paints the layers behind and over the card into a transparent 300 by 200 image, with nothing
    // else drawn, so pixels come from the paper alone.
    auto render = [](const FaceData& data, const DeckTheme& theme, bool focused) {
        CardPaper paper;
        paper.data = data;
        paper.theme = theme;
        paper.focused = focused;
        QImage image(300, 200, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paper.paintBehind(painter, QRectF(0, 0, 300, 200));
        paper.paintOver(painter, QRectF(0, 0, 300, 200));
        return image;
    };
    FaceData root = faceOf(CardOrigin::Root);
    root.branch = -1;
    const QImage glow = render(root, DeckTheme::paperLight().rootStyle(), false);
    const QColor corner = glow.pixelColor(20, 20);
    const QColor far = glow.pixelColor(280, 180);
    // Copper tilts red over blue, so the red-minus-blue margin at the top left must beat the
    // bottom right by more than 10.
    EXPECT_GT(corner.red() - corner.blue(), far.red() - far.blue() + 10); // copper toward the top left

    // Print paper is flat: neighbouring pixels in the middle match; paper shows grain.
    FaceData plain = faceOf(CardOrigin::Ai);
    // Takes the range of grey values along row 150 from x 100 to 199. The print theme gives 0 and
    // the paper theme more than 0.
    auto spread = [](const QImage& image) {
        int low = 255, high = 0;
        for (int x = 100; x < 200; ++x) {
            low = std::min(low, qGray(image.pixel(x, 150)));
            high = std::max(high, qGray(image.pixel(x, 150)));
        }
        return high - low;
    };
    EXPECT_EQ(spread(render(plain, DeckTheme::printLight(), false)), 0);
    EXPECT_GT(spread(render(plain, DeckTheme::paperLight(), false)), 0);

    // The focus outline is darker than the resting hairline.
    const QImage rest = render(plain, DeckTheme::paperLight(), false);
    const QImage focused = render(plain, DeckTheme::paperLight(), true);
    // Compares grey times alpha at the left edge. The +1 allows equality, so the focused outline
    // may be no lighter than the resting hairline, and its nonzero alpha shows it is drawn at all.
    EXPECT_LT(qGray(focused.pixel(0, 100)) * qAlpha(focused.pixel(0, 100)),
        qGray(rest.pixel(0, 100)) * qAlpha(rest.pixel(0, 100)) + 1);
    EXPECT_GT(qAlpha(focused.pixel(0, 100)), 0);

    // A folded card shows its stack past the frame's bottom-right corner.
    QImage wide(330, 230, QImage::Format_ARGB32_Premultiplied);
    wide.fill(Qt::transparent);
    FaceData folded = plain;
    folded.foldedCount = 1;
    for (int count : { 0, 1 }) {
        folded.foldedCount = count;
        CardPaper paper;
        paper.data = folded;
        paper.theme = DeckTheme::paperLight();
        wide.fill(Qt::transparent);
        QPainter painter(&wide);
        paper.paintBehind(painter, QRectF(0, 0, 300, 200));
        painter.end();
        // The column at x 305 lies just beyond the frame, and it carries paint only when one card
        // is folded.
        EXPECT_EQ(qAlpha(wide.pixel(305, 150)) > 0, count == 1) << count;
    }
    EXPECT_EQ(CardPaper::foldedLabel(1), QStringLiteral("1 cards folded"));
}

TEST(FaceLayout, NarrowStripKeepsTheReviewWhole)
{
    Card card = dealtCard(QStringLiteral("T"), QString());
    // A narrow 150-wide card that is decided, with a path scope and one stale dependency, so its
    // strip carries both a review button and a mark.
    card.width = 150;
    card.decided = true;
    card.contextScope = ContextScope::path(test::testId(1));
    card.staleDependencies = QList<QUuid> { test::testId(2) };
    const FaceLayout layout { FaceData(card), DeckTheme::paperLight() };
    const FaceLayout::Strip& strip = *layout.parts().strip;
    ASSERT_TRUE(strip.review);
    EXPECT_EQ(strip.reviewText.text(), QStringLiteral("Review"));
    // The review button must sit fully inside the strip, and a shown scope label must end before
    // the button starts.
    EXPECT_LE(strip.review->width(), strip.rect.width());
    EXPECT_GE(strip.review->left(), strip.rect.left());
    ASSERT_TRUE(strip.mark);
    if (strip.scope) {
        EXPECT_LE(strip.scopeAt->x() + strip.scope->naturalWidth(), strip.review->left());
    }
}

} // namespace
} // namespace qh
