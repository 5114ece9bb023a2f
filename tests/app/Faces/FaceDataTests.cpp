/*
 * Tests FaceData, the drawing data built either from a Card or from a pending slot with a
 * partially streamed card. It covers cutting the body of dealt cards, the "more" text, and the
 * kicker label derived from a source document or echo. It also covers door ids that stay stable
 * while streaming, ending and accessibility status, and whether folded count, width and every
 * drawn field take part in equality and hashing.
 */
#include "Faces/FaceData.h"

#include "Dealing/PartialCard.h"
#include "Session/PendingSlot.h"
#include "core/TestDecks.h"

#include <gtest/gtest.h>

#include <functional>

namespace qh {
namespace {

using test::cardAt;
using test::testId;

// Joins "word0" through "word{n-1}" with spaces, giving a body of exactly n words. It gives an
// empty string for zero.
QString words(int n)
{
    QStringList list;
    for (int i = 0; i < n; ++i)
        list << QStringLiteral("word%1").arg(i);
    return list.join(QLatin1Char(' '));
}

// Takes cardAt(1) and overrides only its origin and body.
Card cardOf(CardOrigin origin, const QString& body)
{
    Card card = cardAt(1);
    card.origin = origin;
    card.body = body;
    return card;
}

TEST(FaceData, CutsTheBodyOfDealtCardsOnly)
{
    struct Case {
        const char* name;
        CardOrigin origin;
        int words;
        bool expanded;
        bool cut;
    };
    // Only collapsed Ai cards get cut. Root and User bodies of 200 words stay whole, and an Ai
    // body of 52 words stays whole too, so the cut threshold lies above 52 words.
    const Case cases[] = {
        { "root keeps 200 words", CardOrigin::Root, 200, false, false },
        { "own card keeps 200 words", CardOrigin::User, 200, false, false },
        { "dealt card is cut", CardOrigin::Ai, 200, false, true },
        { "52 words stay whole", CardOrigin::Ai, 52, false, false },
        { "expanded shows all", CardOrigin::Ai, 200, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Card card = cardOf(c.origin, words(c.words));
        card.expanded = c.expanded;
        const FaceData face(card);
        EXPECT_EQ(face.hasMore, c.cut);
        // A cut body must differ from the card's body, and an uncut one must equal it.
        EXPECT_EQ(face.body == card.body, !c.cut);
    }
}

TEST(FaceData, MoreTextFollowsTheElaboration)
{
    Card dealt = cardOf(CardOrigin::Ai, words(200));
    dealt.expanded = true;
    // Surrounding spaces and newlines are trimmed off the elaboration. If nothing is left, as in
    // the next case, there is no "more" text.
    dealt.elaboration = QStringLiteral("  the longer passage \n");
    EXPECT_EQ(FaceData(dealt).more, QStringLiteral("the longer passage"));

    dealt.elaboration = QStringLiteral(" \n \n");
    EXPECT_FALSE(FaceData(dealt).more);

    // A User card shows its elaboration even with an empty body. A Root card never does.
    Card mine = cardOf(CardOrigin::User, QString());
    mine.elaboration = QStringLiteral("answer");
    EXPECT_TRUE(FaceData(mine).more);

    Card root = cardOf(CardOrigin::Root, QString());
    root.elaboration = QStringLiteral("answer");
    EXPECT_FALSE(FaceData(root).more);

    Card build = cardOf(CardOrigin::Build, QString());
    build.kicker = QStringLiteral("own kicker");
    build.elaboration = QStringLiteral("answer");
    // A card carrying a build run drops both its "more" text and its own kicker. The run's status
    // passes through to the face.
    build.build = BuildRun::make(AgentKind::ClaudeCode, QStringLiteral("/tmp/x"), QStringLiteral("do"),
        BuildRun::Status::Running, test::testTime(), std::nullopt, std::nullopt, BuildAccess::Edit);
    const FaceData buildFace(build);
    EXPECT_FALSE(buildFace.more);
    EXPECT_FALSE(buildFace.kicker);
    ASSERT_TRUE(buildFace.build);
    EXPECT_EQ(buildFace.build->status, BuildRun::Status::Running);
}

TEST(FaceData, OriginLabelsTheKicker)
{
    // Builds a card whose source document varies only in kind, location and page count.
    auto withDoc = [](SourceDoc::Kind kind, const QString& location, std::optional<qint64> pages) {
        Card card = cardAt(1);
        card.sourceDoc = SourceDoc { kind, QStringLiteral("doc"), location, QString(), pages, {}, {} };
        return card;
    };
    struct Case {
        const char* name;
        Card card;
        std::optional<QString> kicker;
    };
    Card echo = cardAt(2);
    echo.echo = EchoRef { testId(3), QStringLiteral("Garden plans"), testId(4), QStringLiteral("t") };
    Card both = withDoc(SourceDoc::Kind::Text, QString(), {});
    both.echo = echo.echo;
    Card own = withDoc(SourceDoc::Kind::Paste, QString(), {});
    own.kicker = QStringLiteral("Mine");
    const Case cases[] = {
        { "document", withDoc(SourceDoc::Kind::Text, QStringLiteral("/a.txt"), {}),
            QStringLiteral("Document") },
        { "web without www", withDoc(SourceDoc::Kind::Web, QStringLiteral("https://www.example.org/p"), {}),
            QStringLiteral("Web page \u00B7 example.org") },
        { "web, no address", withDoc(SourceDoc::Kind::Web, QStringLiteral("not an address"), {}),
            QStringLiteral("Web page \u00B7 ") },
        { "pasted", withDoc(SourceDoc::Kind::Paste, QString(), {}), QStringLiteral("Pasted text") },
        { "pdf one page", withDoc(SourceDoc::Kind::Pdf, QString(), 1), QStringLiteral("PDF \u00B7 1 page") },
        { "pdf twelve", withDoc(SourceDoc::Kind::Pdf, QString(), 12), QStringLiteral("PDF \u00B7 12 pages") },
        { "pdf no count", withDoc(SourceDoc::Kind::Pdf, QString(), {}), QStringLiteral("PDF") },
        { "echo", echo, QStringLiteral("From another deck \u00B7 Garden plans") },
        { "source wins over echo", both, QStringLiteral("Document") },
        { "own kicker kept", own, QStringLiteral("Mine") },
        { "nothing", cardAt(5), std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FaceData(c.card).kicker, c.kicker);
    }
}

TEST(FaceData, SlotFaceKeepsItsDoorIdsWhileStreaming)
{
    PendingSlot slot;
    slot.id = testId(40);
    slot.branch = 2;
    slot.rect = QRectF(0, 0, 300, 236);
    PartialCard partial;
    partial.title = QStringLiteral("Streaming");
    partial.doors = { QStringLiteral("First?") };
    // The early face sees one door. The later face is built after a second door and a long body
    // have been added to the same partial card.
    const FaceData early(slot, partial);
    partial.doors.append(QStringLiteral("Second?"));
    partial.body = words(200);
    const FaceData later(slot, partial);

    EXPECT_EQ(early.kind, CardKind::Idea);
    EXPECT_TRUE(later.streaming);
    EXPECT_TRUE(later.hasMore);
    EXPECT_EQ(later.width, 300);
    ASSERT_EQ(later.doors.size(), 2);
    // The first door keeps its id across rebuilds. The second door's id is
    // PendingSlot::previewDoorID(slot id, 1), and no door id equals the slot's own id.
    EXPECT_EQ(early.doors.at(0).id, later.doors.at(0).id);
    EXPECT_EQ(later.doors.at(1).id, PendingSlot::previewDoorID(slot.id, 1));
    EXPECT_NE(later.doors.at(0).id, slot.id);
    EXPECT_FALSE(later.isEnding());
}

TEST(FaceData, EndingAndSpokenStatus)
{
    Card card = cardAt(1);
    // An explicit ended = false means the card is not ending. Unset with no doors means it is
    // ending. Adding a door cancels that, as does User origin.
    card.ended = false;
    EXPECT_FALSE(FaceData(card).isEnding());
    card.ended.reset();
    EXPECT_TRUE(FaceData(card).isEnding());
    card.doors.append(test::doorTo(1));
    EXPECT_FALSE(FaceData(card).isEnding());
    card.origin = CardOrigin::User;
    card.doors.clear();
    EXPECT_FALSE(FaceData(card).isEnding());

    Card marked = cardAt(2);
    marked.kept = true;
    marked.decided = true;
    marked.contextScope = ContextScope::path(testId(1));
    marked.staleDependencies = QList<QUuid> { testId(3) };
    // Status parts are joined with ", " in this order: decided, scope, then stale. Kept adds no
    // part, and a plain card yields an empty string.
    EXPECT_EQ(FaceData(marked).accessibilityStatus(),
        QStringLiteral("Decided, This path, Needs review: its context changed"));
    EXPECT_EQ(FaceData(cardAt(3)).accessibilityStatus(), QString());
}

TEST(FaceData, FoldedCountAndWidthTakePartInEquality)
{
    const FaceData face(cardAt(1));
    // Each copy changes one field, so the inequality can only come from that field.
    FaceData folded = face;
    folded.foldedCount = 3;
    FaceData wider = face;
    wider.width = 420;
    EXPECT_NE(face, folded);
    EXPECT_NE(face, wider);
    EXPECT_EQ(face, FaceData(cardAt(1)));
}

// Cached card images are named by this hash: a face that draws differently must hash
// differently, or the canvas keeps showing the image from before.
TEST(FaceData, HashTellsApartFacesThatDrawDifferently)
{
    Card card = cardAt(1);
    card.doors = { Door { testId(10), QStringLiteral("What if seats have value?"), {}, false, {} } };
    const FaceData base(card);
    // Each change touches one drawn field. Every one must alter the hash, or a stale cached image
    // would be shown.
    const std::function<void(FaceData&)> changes[] = {
        [](FaceData& f) { f.doors[0].label = QStringLiteral("What goes wrong?"); },
        [](FaceData& f) { f.doors[0].targetID = testId(11); },
        [](FaceData& f) { f.kicker = QStringLiteral("Pattern"); },
        [](FaceData& f) { f.source = QStringLiteral("Field notes"); },
        [](FaceData& f) { f.kept = true; },
        [](FaceData& f) { f.stale = true; },
        [](FaceData& f) { f.more = QStringLiteral("More"); },
        [](FaceData& f) {
            f.webSources = { WebSource { QStringLiteral("https://example.org"), {}, {}, {}, {} } };
        },
        [](FaceData& f) { f.build = BuildFace(); },
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        FaceData changed = base;
        changes[i](changed);
        EXPECT_NE(qHash(changed), qHash(base)) << "change " << i;
    }
    // Two faces built from the same card must hash alike.
    EXPECT_EQ(qHash(FaceData(card)), qHash(base));
}

} // namespace
} // namespace qh
