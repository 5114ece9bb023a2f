/*
 * Tests CanvasProposals, which turns an agent's JSON proposal into typed canvas changes, and
 * CanvasDrafts, which turns a proposed card object into a Card. parse checks the proposal's shape
 * and resolves card references against a deck for a given run card. apply then checks each change
 * and either edits the deck as a whole or refuses and leaves it untouched. proposalDeck supplies
 * the fixed deck every test starts from, and proposalOf parses a change list that must be
 * accepted.
 */
#include "AgentTools/CanvasDrafts.h"
#include "AgentTools/CanvasProposals.h"
#include "Context/ContextCompiler.h"
#include "Context/ContextRequest.h"
#include "Support/Json.h"
#include "core/TestDecks.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace qh {
namespace {

using test::cardAt;
using test::testId;

QJsonObject proposalJson(const char* json)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(json));
    // EXPECT rather than ASSERT, so a bad literal reports itself and the caller still gets an
    // empty object.
    EXPECT_TRUE(document.isObject()) << json;
    return document.object();
}

// Root 0, run card 1 (a finished build), cards 2 and 3 under the root, and card 4 a
// running build.
Project proposalDeck()
{
    Card root = cardAt(0);
    root.origin = CardOrigin::Root;
    root.branch = -1;
    Card run = cardAt(1, 0);
    run.origin = CardOrigin::Build;
    run.build = BuildRun::make(AgentKind::ClaudeCode, "/w", "build", BuildRun::Status::Done, test::testTime(),
        {}, {}, BuildAccess::Edit);
    // Card 4 is a build still running, which apply must refuse to archive.
    Card busy = cardAt(4, 0);
    busy.origin = CardOrigin::Build;
    busy.build = BuildRun::make(AgentKind::Codex, "/w", "build", BuildRun::Status::Running, test::testTime(),
        {}, {}, BuildAccess::Full);
    // A kept, decided ground-rule card, so archiving it can be checked to clear those marks.
    Card kept = cardAt(3, 0);
    kept.kept = true;
    kept.keptAt = test::testTime(5);
    kept.decided = true;
    kept.groundRule = true;
    return test::deckOf({ root, run, cardAt(2, 0), kept, busy });
}

QString proposalRefusal(const char* json)
{
    // Card 1 is passed as the proposal's run card.
    const auto parsed = CanvasProposals::parse(proposalJson(json), proposalDeck(), testId(1));
    // Success reads as the word accepted, so successes and refusals fit one expected column.
    return parsed ? QStringLiteral("accepted") : parsed.error().description();
}

TEST(CanvasProposalsTests, ParsingRefusals)
{
    const QString shape = QStringLiteral("Give a short summary and 1\u201312 typed changes.");
    const QString ops
        = QStringLiteral("Use connect, branch, merge or archive; no goal or stance operations are allowed.");
    const QString connect = QStringLiteral(R"({"op":"connect","from":"c2","to":"c3"})");
    const auto withChanges = [&](int count) {
        QStringList changes;
        for (int index = 0; index < count; ++index)
            changes.append(connect);
        return (QStringLiteral(R"({"summary":"s","changes":[)") + changes.join(u',') + QStringLiteral("]}"))
            .toStdString();
    };
    // 600 characters padded with spaces pass, which shows the summary is trimmed before its length
    // is checked. 601 characters without padding fail.
    const std::string summary600
        = R"({"summary":" )" + std::string(600, 'a') + R"( ","changes":[{"op":"archive"}]})";
    const std::string summary601
        = R"({"summary":")" + std::string(601, 'a') + R"(","changes":[{"op":"archive"}]})";
    struct RefusalRow {
        std::string json;
        QString expected;
    };
    // Also pinned: 1–12 changes are allowed, and op names are trimmed but stay case-sensitive. An
    // unknown key in a change is refused, unknown card references are quoted back in the error,
    // and a card that sets kept is refused. A card that is not an object gets through parsing.
    const RefusalRow rows[] = {
        { summary600, "accepted" },
        { summary601, shape },
        { R"({"summary":"   ","changes":[{"op":"archive"}]})", shape },
        { withChanges(12), "accepted" },
        { withChanges(13), shape },
        { withChanges(0), shape },
        { R"({"summary":"s","changes":["connect"]})", shape },
        { R"({"summary":"s","changes":[{"op":"connect","goal":"x"}]})", ops },
        { R"({"summary":"s","changes":[{"op":"Connect"}]})", ops },
        { R"({"summary":"s","changes":[{"op":" connect "}]})", "accepted" },
        { R"({"summary":"s","changes":[{"op":"archive","from":"00000000-0000-4000-8000-000000000077"}]})",
            "Unknown card: 00000000-0000-4000-8000-000000000077" },
        { R"({"summary":"s","changes":[{"op":"archive","from":"c99"}]})", "Unknown card: c99" },
        { R"({"summary":"s","changes":[{"op":"branch","card":{"title":"T","body":"B","kept":true}}]})",
            "Cards cannot assign a user's stance, rule or goal." },
        { R"({"summary":"s","changes":[{"op":"branch","card":{}}]})",
            "A card needs a title, body and valid follow-up doors." },
        { R"({"summary":"s","changes":[{"op":"branch","card":"a string"}]})", "accepted" },
    };
    for (const RefusalRow& row : rows) {
        SCOPED_TRACE(row.json);
        EXPECT_EQ(proposalRefusal(row.json.c_str()), row.expected);
    }
}

TEST(CanvasProposalsTests, ParsedChangesResolveCardsAndDoors)
{
    // References may be the short c form, a full UUID, or bracketed and upper-case. The number and
    // the empty string add nothing to the merge's cards.
    const auto parsed = CanvasProposals::parse(proposalJson(R"({"summary":" Tidy up ","changes":[
        {"op":"merge","cards":["c2",4,"","[C3]"],"card":{"title":"Both","body":"Joined","door":"How do these fit?"}},
        {"op":"branch","door":"Own question here?","card":{"title":"Own","body":"B","door":"Not this one?"}},
        {"op":"connect","from":"c2","to":"00000000-0000-4000-8000-000000000003","reason":"Same idea"}]})"),
        proposalDeck(), testId(1));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->summary, QStringLiteral("Tidy up"));
    EXPECT_EQ(parsed->changes[0].cards, (QList<QUuid> { testId(2), testId(3) }));
    // The merge takes its door from its card when the change gives none, but the branch's own door
    // wins over its card's.
    EXPECT_EQ(parsed->changes[0].door, QStringLiteral("How do these fit?"));
    EXPECT_EQ(parsed->changes[1].door, QStringLiteral("Own question here?"));
    // A connect keeps its ends in from and to, not in cards.
    EXPECT_EQ(parsed->changes[2].cards, QList<QUuid> {});
    // Encoding keeps the empty cards array, omits an absent receipt, and decodes back to an equal
    // proposal.
    const QJsonObject stored = Json::encodeValue(*parsed)->toObject();
    EXPECT_EQ(stored["changes"][2]["cards"], QJsonValue(QJsonArray {}));
    EXPECT_FALSE(stored.contains("receipt"));
    EXPECT_EQ(Json::decodeValue<CanvasProposal>(QJsonValue(stored)).value(), *parsed);
    QJsonObject badOp = stored;
    QJsonArray changes = badOp["changes"].toArray();
    QJsonObject first = changes[0].toObject();
    // An op outside the known set makes decoding fail.
    first["op"] = "split";
    changes[0] = first;
    badOp["changes"] = changes;
    EXPECT_FALSE(Json::decodeValue<CanvasProposal>(QJsonValue(badOp)));

    // Connect lines name cards by the first eight characters of their id, upper-cased.
    const QString short2 = testId(2).toString(QUuid::WithoutBraces).left(8).toUpper();
    const QString short3 = testId(3).toString(QUuid::WithoutBraces).left(8).toUpper();
    EXPECT_EQ(CanvasProposals::reviewText(*parsed),
        "1. Merge: Both\nJoined\n\n2. Branch: Own\nB\n\n3. Connect: " + short2 + ", " + short3
            + "\nWhy: Same idea");
    CanvasProposal::Change archiveChange;
    archiveChange.op = CanvasProposal::Kind::Archive;
    CanvasProposal archive;
    archive.changes = { archiveChange };
    // A change with no card prints just its numbered heading.
    EXPECT_EQ(CanvasProposals::reviewText(archive), QStringLiteral("1. Archive: "));
}

CanvasProposal proposalOf(const char* changes)
{
    // A failed parse fails the test and returns an empty proposal, so later checks still run.
    const auto parsed = CanvasProposals::parse(
        proposalJson((std::string(R"({"summary":"s","changes":)") + changes + "}").c_str()), proposalDeck(),
        testId(1));
    EXPECT_TRUE(parsed) << (parsed ? "" : parsed.error().description().toStdString());
    return parsed ? *parsed : CanvasProposal {};
}

TEST(CanvasProposalsTests, ApplyRefusalsLeaveTheDeckAsItWas)
{
    const char* card = R"("card":{"title":"New card","body":"Body"})";
    struct ApplyRow {
        std::string changes;
        const char* expected;
    };
    // Each row parses but fails at apply. Doors must be questions of 2–24 words, a merge needs two
    // distinct sources, and proposed titles need at least three characters. Neither the root, the
    // run card, a running build nor an unnamed target can be archived.
    const ApplyRow rows[] = {
        { R"([{"op":"connect","from":"c2","to":"c2"}])", "A connection needs two different existing cards." },
        { R"([{"op":"connect","from":"c2"}])", "A connection needs two different existing cards." },
        { R"([{"op":"branch","door":"What now then?"}])", "A branch or merge needs its proposed card." },
        { std::string(R"([{"op":"branch",)") + card + "}]",
            "A branch or merge needs the complete question that leads from its parent to this answer." },
        { std::string(R"([{"op":"branch","door":"Why?",)") + card + "}]",
            "A proposed door must be a complete question of 2\u201324 words." },
        { std::string(R"([{"op":"merge","cards":["c2","c2"],"door":"How together?",)") + card + "}]",
            "A merge needs at least two existing source cards." },
        { R"([{"op":"branch","door":"How does it go?","card":{"title":"No","body":"B"}}])",
            "Each proposed card needs a clear title and a bounded, nonempty answer." },
        { R"([{"op":"archive","from":"c0"}])",
            "An active run or starting thought cannot be archived by a proposal." },
        { R"([{"op":"archive","from":"c1"}])",
            "An active run or starting thought cannot be archived by a proposal." },
        { R"([{"op":"archive","from":"c4"}])",
            "An active run or starting thought cannot be archived by a proposal." },
        { R"([{"op":"archive"}])", "An active run or starting thought cannot be archived by a proposal." },
        // The third change fails: the first two leave no trace.
        { std::string(R"([{"op":"connect","from":"c2","to":"c3"},{"op":"branch","door":"What comes next?",)")
                + card + R"(},{"op":"archive","from":"c0"}])",
            "An active run or starting thought cannot be archived by a proposal." },
    };
    for (const ApplyRow& row : rows) {
        SCOPED_TRACE(row.changes);
        const CanvasProposal proposal = proposalOf(row.changes.c_str());
        Project deck = proposalDeck();
        // A copy taken before apply shows that a refusal leaves no partial change behind.
        const Project before = deck;
        const auto applied = CanvasProposals::apply(proposal, deck);
        ASSERT_FALSE(applied);
        EXPECT_EQ(applied.error().description(), QString::fromUtf8(row.expected));
        EXPECT_EQ(deck, before);
    }

    CanvasProposal none = proposalOf(R"([{"op":"archive","from":"c2"}])");
    Project deck = proposalDeck();
    // Without its run card, the proposal is refused with the general shape message.
    deck.cards.remove(testId(1));
    EXPECT_EQ(CanvasProposals::apply(none, deck).error().description(),
        QStringLiteral("A proposal needs an existing run and 1\u201312 operations."));
    // An empty change list is refused as well.
    none.changes.clear();
    deck = proposalDeck();
    EXPECT_FALSE(CanvasProposals::apply(none, deck));
}

TEST(CanvasProposalsTests, ApplyChangesTheDeck)
{
    Project deck = proposalDeck();
    // An existing bridge between cards 2 and 3 and an unanswered door on card 2 set the scene for
    // the connects and for the second branch.
    deck.links.append(test::linkBetween(1, 2, 3, LinkKind::Bridge));
    deck.cards.update(testId(2), [](Card& card) {
        card.doors.append(Door { testId(700), "What is the cost?", {}, false, {} });
    });
    const CanvasProposal proposal = proposalOf(R"([
        {"op":"connect","from":"c2","to":"c3"},
        {"op":"connect","from":"c3","to":"c2"},
        {"op":"branch","door":"  How does\n it   start?","card":{"title":"Start","body":"B","type":"risk","doors":[{"label":"Go on now"},{"label":"GO  on now"}]}},
        {"op":"branch","from":"c2","door":"what is the COST?","card":{"title":"Cost","body":"B","type":"commitment","ends":true,"doors":[{"label":"More please"}]}},
        {"op":"merge","from":"c2","cards":["c2","c3"],"door":"How do they meet?","card":{"title":"Meeting","body":"B"}},
        {"op":"archive","from":"c3"}])");
    // New cards take serials from nextSerial in order. Three cards move it by three, and the first
    // card gets the old value.
    const qint64 serial = deck.nextSerial;
    const auto made = CanvasProposals::apply(proposal, deck);
    ASSERT_TRUE(made) << made.error().description().toStdString();
    ASSERT_EQ(made->size(), 3);
    EXPECT_EQ(deck.nextSerial, serial + 3);

    const Card& start = *deck.cards.find(made->at(0));
    EXPECT_EQ(start.serial, serial);
    EXPECT_EQ(start.parentID, testId(1)); // no "from": under the run card
    // The risk type becomes a counterpoint card, and its two doors differing only in case and
    // spacing collapse into one.
    EXPECT_EQ(start.kind, CardKind::Counterpoint);
    EXPECT_EQ(start.doors.size(), 1);
    EXPECT_EQ(start.contextScope, ContextScope::path(testId(1)));
    EXPECT_EQ(start.depth, deck.cards.find(testId(1))->depth + 1);
    const Door& runDoor = deck.cards.find(testId(1))->doors.back();
    // The branch door's whitespace collapses to single spaces, and the door and the new card point
    // at each other.
    EXPECT_EQ(runDoor.label, QStringLiteral("How does it start?"));
    EXPECT_EQ(runDoor.targetID, start.id);
    EXPECT_EQ(runDoor.operation, std::nullopt);
    EXPECT_EQ(start.viaDoorID, runDoor.id);

    const Card& cost = *deck.cards.find(made->at(1));
    // A commitment type falls back to an idea, and an ending card drops its doors.
    EXPECT_EQ(cost.kind, CardKind::Idea);
    EXPECT_TRUE(cost.doors.isEmpty());
    EXPECT_EQ(cost.ended, true);
    EXPECT_EQ(deck.cards.find(testId(2))->doors.size(), 3); // the unanswered door stays beside the new one

    const Card& meeting = *deck.cards.find(made->at(2));
    EXPECT_EQ(meeting.origin, CardOrigin::Synthesis);
    // After the bridge come a user link starting at card 3, a link into the merged card, and a
    // synthesis link.
    ASSERT_EQ(deck.links.size(), 4);
    EXPECT_EQ(deck.links[1].from, testId(3));
    EXPECT_EQ(deck.links[1].kind, LinkKind::User);
    EXPECT_EQ(deck.links[2].to, meeting.id);
    EXPECT_EQ(deck.links[3].kind, LinkKind::Synthesis);

    const Card& archived = *deck.cards.find(testId(3));
    // Archiving sets the card aside with a fixed reason and clears its kept, decided and
    // ground-rule marks.
    EXPECT_EQ(archived.setAside, true);
    EXPECT_EQ(archived.setAsideReason, QStringLiteral("Set aside through your accepted canvas proposal."));
    EXPECT_FALSE(archived.kept);
    EXPECT_EQ(archived.keptAt, std::nullopt);
    EXPECT_FALSE(archived.decided);
    EXPECT_EQ(archived.groundRule, false);

    // Now the door leads somewhere: the same question is refused.
    const auto again = CanvasProposals::apply(
        proposalOf(
            R"([{"op":"branch","from":"c2","door":"What is the cost?","card":{"title":"Cost","body":"B"}}])"),
        deck);
    EXPECT_EQ(again.error().description(),
        QStringLiteral("That door is already answered; its card was preserved."));
}

TEST(CanvasProposalsTests, StaleReceiptsAreRefused)
{
    Project deck = proposalDeck();
    CanvasProposal proposal = proposalOf(R"([{"op":"connect","from":"c2","to":"c3"}])");
    // The receipt records the context compiled for a build on the run card.
    proposal.receipt = ContextCompiler::compile(
        deck, ContextRequest { ContextOperation::Build, testId(1), {}, "build", 4000 })
                           .receipt;
    Project edited = deck;
    // On an unchanged copy the receipt matches and the change applies.
    EXPECT_TRUE(CanvasProposals::apply(proposal, edited));
    // Reset from the untouched deck, since the first apply changed the copy.
    edited = deck;
    edited.cards.update(testId(0), [](Card& card) { card.body = "changed"; });
    // Editing the root's body after the receipt was taken makes the proposal stale.
    EXPECT_EQ(CanvasProposals::apply(proposal, edited).error(), CanvasOperationError::stale());
}

TEST(CanvasProposalsTests, DraftsBecomeCards)
{
    const Card parent = cardAt(2, 0);
    // Parses a draft and turns it into a card with serial 9 under card 2, with Ai as its origin.
    const auto cardOf = [&](const QJsonObject& json) -> Expected<Card, CanvasOperationError> {
        auto draft = CanvasDrafts::parse(json);
        if (!draft)
            return Unexpected(draft.error());
        return CanvasDrafts::card(*draft, 9, parent, CardOrigin::Ai);
    };
    const QString unclear
        = QStringLiteral("Each proposed card needs a clear title and a bounded, nonempty answer.");
    const QString badDoor = QStringLiteral("A door must be a complete follow-up message of 2\u201324 words.");
    const auto doors = [](QStringList labels) {
        QJsonArray array;
        for (const QString& label : labels)
            array.append(QJsonObject { { "label", label } });
        return array;
    };
    const QString words24 = QString("word ").repeated(24).trimmed();
    struct DraftRow {
        const char* name;
        QJsonObject json;
        QString refusal; // empty: accepted
    };
    // Title and body must be strings, ends must be a bool, and a null type is allowed. The title
    // is 3–300 characters after trimming, and the body is up to 12000 characters and not blank.
    // Doors need 2–24 words, even on an ending card. At most four doors are allowed, counted after
    // merging duplicates that differ only in case or spacing.
    const DraftRow rows[] = {
        { "no body", { { "title", "Title" } }, "A card needs a title, body and valid follow-up doors." },
        { "numeric title", { { "title", 3 }, { "body", "b" } },
            "A card needs a title, body and valid follow-up doors." },
        { "string ends", { { "title", "Title" }, { "body", "b" }, { "ends", "yes" } },
            "A card needs a title, body and valid follow-up doors." },
        { "null type", { { "title", "Title" }, { "body", "b" }, { "type", QJsonValue::Null } }, "" },
        { "two characters", { { "title", " ab " }, { "body", "b" } }, unclear },
        { "three characters", { { "title", "abc" }, { "body", "b" } }, "" },
        { "300 characters", { { "title", QString(300, u'a') }, { "body", "b" } }, "" },
        { "301 characters", { { "title", QString(301, u'a') }, { "body", "b" } }, unclear },
        { "12000 body", { { "title", "Title" }, { "body", QString(12000, u'b') } }, "" },
        { "12001 body", { { "title", "Title" }, { "body", QString(12001, u'b') } }, unclear },
        { "blank body", { { "title", "Title" }, { "body", " \n" } }, unclear },
        { "one-word door", { { "title", "Title" }, { "body", "b" }, { "doors", doors({ "Why" }) } },
            badDoor },
        { "24-word door", { { "title", "Title" }, { "body", "b" }, { "doors", doors({ words24 }) } }, "" },
        { "25-word door",
            { { "title", "Title" }, { "body", "b" }, { "doors", doors({ words24 + " more" }) } }, badDoor },
        { "25-word door on an ending card",
            { { "title", "Title" }, { "body", "b" }, { "ends", true },
                { "doors", doors({ words24 + " more" }) } },
            badDoor },
        { "five with duplicates",
            { { "title", "Title" }, { "body", "b" },
                { "doors", doors({ "a b", "c d", "A  B", "e f", "C d" }) } },
            "" },
        { "five distinct",
            { { "title", "Title" }, { "body", "b" },
                { "doors", doors({ "a b", "c d", "e f", "g h", "i j" }) } },
            "A card can propose at most four doors." },
    };
    for (const DraftRow& row : rows) {
        SCOPED_TRACE(row.name);
        const auto made = cardOf(row.json);
        // An empty refusal means the draft must turn into a card.
        EXPECT_EQ(made ? QString() : made.error().description(), row.refusal);
    }

    // A twenty-word title with a leading space, a padded body, a decision type, and a door with
    // broken whitespace.
    const auto card = cardOf(
        { { "title", " one two three four five six seven eight nine ten 11 12 13 14 15 16 17 18 19 20" },
            { "body", " b " }, { "type", "decision" },
            { "doors", QJsonArray { QJsonObject { { "label", "Go on\n  now" }, { "op", "deeper" } } } } });
    ASSERT_TRUE(card);
    // The long title is trimmed and cut to its first fourteen words.
    EXPECT_EQ(card->title, QStringLiteral("one two three four five six seven eight nine ten 11 12 13 14"));
    // The body is kept as sent, spaces included.
    EXPECT_EQ(card->body, QStringLiteral(" b "));
    // A decision type becomes an idea card.
    EXPECT_EQ(card->kind, CardKind::Idea);
    EXPECT_EQ(card->serial, 9);
    EXPECT_EQ(card->parentID, parent.id);
    EXPECT_EQ(card->viaDoorID, std::nullopt);
    EXPECT_EQ(card->ended, false);
    ASSERT_EQ(card->doors.size(), 1);
    // The door label's whitespace collapses to single spaces, and its op is kept.
    EXPECT_EQ(card->doors[0].label, QStringLiteral("Go on now"));
    EXPECT_EQ(card->doors[0].operation, QStringLiteral("deeper"));
    const auto spaced = cardOf({ { "title", " a b c d e f g h i j k l m n " }, { "body", "b" } });
    // A title of fourteen words stays as given, spaces at both ends included.
    EXPECT_EQ(spaced->title, QStringLiteral(" a b c d e f g h i j k l m n "));
}

} // namespace
} // namespace qh
