/*
 * Exercises the Project value: creating an empty deck, handing out serials, resolving serial
 * references, finding the root card, equality, copy-on-write sharing of cards, and its JSON form.
 * Most tests build decks with deckOf and cardAt, change them through cards.update, insert or
 * remove, then compare the result against an independent computation or an encoded object. The
 * JSON tests encode with Json::encodeValue, decode back with Json::decodeValue, and check both the
 * exact keys written and the message a broken deck yields.
 */
#include "core/TestDecks.h"

#include "Model/Project.h"
#include "Support/Json.h"

#include <gtest/gtest.h>

#include <QFile>

namespace qh {
namespace {

using test::cardAt;
using test::deckOf;
using test::testId;

// Encodes a deck to its JSON object; when encoding fails it records a non-fatal failure carrying
// the encoder's message, so the test reports why before its later checks.
QJsonObject encodedObject(const Project& project)
{
    auto encoded = Json::encodeValue(project);
    EXPECT_TRUE(encoded) << encoded.error().message().toStdString();
    return encoded->toObject();
}

TEST(Project, NewDeckHasTheTwelveAlwaysWrittenKeys)
{
    const Project project = Project::create(testId(1), QStringLiteral("Pricing"), test::testTime(5));
    EXPECT_EQ(project.updatedAt, project.createdAt);
    EXPECT_EQ(project.nextSerial, 1);
    EXPECT_EQ(project.camera, (Camera { 0, 0, 1 }));
    EXPECT_TRUE(project.isEmpty());

    const QJsonObject object = encodedObject(project);
    // An empty deck writes exactly these twelve keys; keys() comes back sorted, and optional
    // fields left unset, such as landings, do not appear at all.
    EXPECT_EQ(object.keys(),
        QStringList({ "bridgedPairs", "camera", "cards", "constraints", "createdAt", "id",
            "lastBridgeCheckSerial", "lastBridgeSerial", "links", "name", "nextSerial", "updatedAt" }));
    EXPECT_EQ(object["cards"], QJsonArray());
    EXPECT_EQ(object["links"], QJsonArray());
    // Decoding that object gives back an equal deck, so leaving the optional keys out loses
    // nothing that equality compares.
    EXPECT_EQ(*Json::decodeValue<Project>(object), project);
}

TEST(Project, SerialsComeFromTheDeck)
{
    Project project = Project::create(testId(1), QStringLiteral("Pricing"), test::testTime(5));
    // allocateSerial returns the current nextSerial and then advances it, so three calls hand out
    // 1, 2 and 3 and leave the counter at 4.
    EXPECT_EQ(project.allocateSerial(), 1);
    EXPECT_EQ(project.allocateSerial(), 2);
    EXPECT_EQ(project.allocateSerial(), 3);
    EXPECT_EQ(project.nextSerial, 4);
}

TEST(Project, SerialReferencesFindTheirCard)
{
    // Cards 0, 12 and 3, where 12 and 3 hang from card 0; references are matched against serials,
    // not against ids or positions.
    const Project project = deckOf({ cardAt(0), cardAt(12, 0), cardAt(3, 0) });
    EXPECT_EQ(project.cardForSerialRef(u"c0")->serial, 0);

    // Every one of these spellings resolves to serial 12: either case, single or doubled brackets,
    // outer spaces, a space after c, a doubled or trailing c, a plus sign and a leading zero are
    // all tolerated.
    const char16_t* finds12[] = { u"c12", u"C12", u"[c12]", u"[C12]", u" c12 ", u"12", u"c 12", u"cc12",
        u"c12c", u"[[c12]]", u"c+12", u"c012" };
    for (const char16_t* ref : finds12) {
        const auto card = project.cardForSerialRef(ref);
        ASSERT_TRUE(card) << QString::fromUtf16(ref).toStdString();
        EXPECT_EQ(card->serial, 12);
    }
    // Rejected: no digits, trailing letters other than c, a leading hash, spaces inside the
    // number, trailing punctuation, a tab or newline, a minus sign when no card holds that
    // negative serial, and a number too large for qint64.
    const char16_t* findsNothing[] = { u"c", u"", u"[]", u"c12a", u"#c12", u"c1 2", u"c12.", u"c12\n",
        u"\tc12", u"c-12", u"c-", u"c99999999999999999999", u"c\uFF11\uFF12" };
    for (const char16_t* ref : findsNothing)
        EXPECT_FALSE(project.cardForSerialRef(ref)) << QString::fromUtf16(ref).toStdString();

    Project negative = deckOf({ cardAt(1) });
    // Negative serials are matched too: c-12, rejected above, finds a card once one actually
    // carries -12.
    negative.cards.update(testId(1), [](Card& card) { card.serial = -12; });
    EXPECT_TRUE(negative.cardForSerialRef(u"c-12"));
    negative.cards.update(testId(1), [](Card& card) { card.serial = std::numeric_limits<qint64>::min(); });
    // The lowest qint64 parses, while its positive counterpart is one past the maximum, overflows,
    // and finds nothing.
    EXPECT_TRUE(negative.cardForSerialRef(u"-9223372036854775808"));
    EXPECT_FALSE(negative.cardForSerialRef(u"9223372036854775808"));
}

TEST(Project, RootIsTheLowestSerialRootCard)
{
    Project project = deckOf({ cardAt(4), cardAt(2) });
    // With no card of Root origin there is no root, and rootThought is a null QString.
    EXPECT_FALSE(project.root());
    EXPECT_EQ(project.rootThought(), QString());
    for (int serial : { 4, 2 })
        project.cards.update(testId(serial), [](Card& card) { card.origin = CardOrigin::Root; });
    // Of two Root cards the lower serial wins, whatever the insertion order, and rootThought gives
    // that card's text, here Card 2.
    EXPECT_EQ(project.root()->serial, 2);
    EXPECT_EQ(project.rootThought(), QStringLiteral("Card 2"));
}

// Asked again after changes, the starting card is found from the cards that changed;
// each answer is the one a walk over every card gives.
TEST(Project, RootFollowsTheDeckThroughItsChanges)
{
    // Reference answer: scan every card and keep the lowest serial whose origin is Root, or
    // nothing.
    const auto walked = [](const Project& deck) -> std::optional<qint64> {
        std::optional<qint64> lowest;
        for (const Card& card : deck.cards) {
            if (card.origin == CardOrigin::Root && (!lowest || card.serial < *lowest))
                lowest = card.serial;
        }
        return lowest;
    };
    const auto rootSerial = [](const Project& deck) -> std::optional<qint64> {
        const std::optional<Card> root = deck.root();
        return root ? std::optional(root->serial) : std::nullopt;
    };
    const auto makeRoot = [](Card& card) { card.origin = CardOrigin::Root; };
    // Forty plain cards with serials 1 to 40, of which card 5 is made the starting card.
    Project deck;
    for (int serial = 1; serial <= 40; ++serial)
        deck.cards.insert(testId(serial), cardAt(serial));
    deck.cards.update(testId(5), makeRoot);
    ASSERT_EQ(rootSerial(deck), 5);

    struct Step {
        const char* name;
        std::function<void(Project&)> change;
    };
    // Each change is a case root() must notice: edits that do or do not touch the root, a lower
    // and then a higher new root, removing the current root, demoting one, removing another, and
    // inserting an unrelated card.
    const Step steps[] = {
        { "an ordinary card edited",
            [](Project& d) { d.cards.update(testId(9), [](Card& c) { c.title = "x"; }); } },
        { "the starting card edited",
            [](Project& d) { d.cards.update(testId(5), [](Card& c) { c.title = "y"; }); } },
        { "an earlier starting card added", [&](Project& d) { d.cards.update(testId(3), makeRoot); } },
        { "a later one added", [&](Project& d) { d.cards.update(testId(30), makeRoot); } },
        { "the first one removed", [](Project& d) { d.cards.remove(testId(3)); } },
        { "no longer a starting card",
            [](Project& d) { d.cards.update(testId(5), [](Card& c) { c.origin = CardOrigin::Ai; }); } },
        { "the last one removed", [](Project& d) { d.cards.remove(testId(30)); } },
        { "a card added", [](Project& d) { d.cards.insert(testId(41), cardAt(41)); } },
    };
    // Taken before any step and never changed, so it checks that changing other copies leaves this
    // copy's answer right.
    Project sibling = deck;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        Project next = deck; // a copy changed, as every change of the session is made
        step.change(next);
        EXPECT_EQ(rootSerial(next), walked(next));
        step.change(deck); // and the same change in place, twice asked
        EXPECT_EQ(rootSerial(deck), walked(deck));
        EXPECT_EQ(rootSerial(sibling), walked(sibling)) << "a copy of the deck before, asked in turn";
        // deck then continues as the changed copy, so each later step builds on all the earlier
        // ones.
        deck = next;
    }
}

TEST(ProjectJson, AbsentAndEmptyListsStayApart)
{
    // A deck whose landings were never set differs from one holding an empty list: the first omits
    // the key, the second writes [], and both decode back unchanged.
    const Project absent = deckOf({ cardAt(0) });
    Project empty = absent;
    empty.landings = QList<Landing> {};
    EXPECT_NE(absent, empty);
    EXPECT_FALSE(encodedObject(absent).contains("landings"));
    EXPECT_EQ(encodedObject(empty)["landings"], QJsonArray());
    EXPECT_EQ(*Json::decodeValue<Project>(encodedObject(empty)), empty);
    EXPECT_EQ(*Json::decodeValue<Project>(encodedObject(absent)), absent);
}

TEST(ProjectJson, MalformedDecksFail)
{
    // A valid two-card encoding is the base; each case replaces or removes one key, and decoding
    // must fail with exactly the given path-prefixed message.
    const QJsonObject good = encodedObject(deckOf({ cardAt(0), cardAt(1, 0) }));
    const QJsonArray cards = good["cards"].toArray();
    struct Case {
        const char* what;
        const char* key;
        QJsonValue value;
        const char* message;
    };
    // cards is stored as a flat array alternating id and card, so an object, an odd length and a
    // card lacking serial are distinct errors; the reported index counts pairs, not array slots,
    // since the bad card sits in slot 1 yet is reported as cards[0].
    const Case cases[] = {
        { "no bridged pairs", "bridgedPairs", QJsonValue::Undefined, "bridgedPairs: missing" },
        { "cards as an object", "cards", QJsonObject(),
            "cards: expected a list alternating keys and values, found an object" },
        { "odd cards", "cards", QJsonArray { cards[0], cards[1], cards[2] },
            "cards: a key without a value (odd number of elements)" },
        { "bad card", "cards", QJsonArray { cards[0], QJsonObject { { "id", cards[0] } } },
            "cards[0].serial: missing" },
        { "bad agent type", "buildAgent", 1, "buildAgent: expected text, found a number" },
        { "bad goal", "goal", QJsonObject { { "id", cards[0] } }, "goal.title: missing" },
    };
    for (const Case& c : cases) {
        QJsonObject object = good;
        // An undefined value marks that the key is removed rather than replaced.
        if (c.value.isUndefined())
            object.remove(QLatin1StringView(c.key));
        else
            object[QLatin1StringView(c.key)] = c.value;
        auto project = Json::decodeValue<Project>(object);
        ASSERT_FALSE(project) << c.what;
        EXPECT_EQ(project.error().message().toStdString(), c.message) << c.what;
    }

    // An unrecognized agent word in an otherwise valid deck is not an error: it decodes to one
    // fixed fallback kind.
    QJsonObject unknownAgent = good;
    unknownAgent["buildAgent"] = "aider";
    EXPECT_EQ(Json::decodeValue<Project>(unknownAgent)->buildAgent, AgentKind::ClaudeCode);
}

TEST(ProjectJson, ARepeatedCardIdKeepsTheLaterCard)
{
    // The flat cards array runs id, card, id, card; appending the same id again, followed by a
    // retitled card, tests duplicate handling.
    QJsonObject object = encodedObject(deckOf({ cardAt(0) }));
    QJsonArray cards = object["cards"].toArray();
    QJsonObject later = cards[1].toObject();
    later["title"] = "Later";
    cards.append(cards[0]);
    cards.append(later);
    object["cards"] = cards;
    const Project project = *Json::decodeValue<Project>(object);
    // The duplicate id collapses to one card, and the later pair overwrites the earlier one.
    EXPECT_EQ(project.cards.size(), 1);
    EXPECT_EQ(project.cards.value(testId(0)).title, QStringLiteral("Later"));
}

TEST(Project, EqualityIsWholeValue)
{
    const Project project = deckOf({ cardAt(0), cardAt(1, 0) });
    // Every field counts toward equality, even the camera scale.
    Project rescaled = project;
    rescaled.camera.scale = 0.5;
    EXPECT_NE(project, rescaled);

    // Insertion order does not count: the same cards added the other way round compare equal, but
    // a changed note does not.
    Project reordered = deckOf({ cardAt(1, 0), cardAt(0) });
    EXPECT_EQ(project, reordered);
    reordered.cards.update(testId(1), [](Card& card) { card.notes = QStringLiteral("x"); });
    EXPECT_NE(project, reordered);
}

TEST(Project, CopiesShareCardsUntilOneChanges)
{
    const Project original = deckOf({ cardAt(0), cardAt(1, 0), cardAt(2, 0) });
    Project copy = original;
    // Only the copy sees the edit; find results for the untouched card 2 compare equal across both
    // decks, while card 1's no longer do.
    copy.cards.update(testId(1), [](Card& card) { card.title = QStringLiteral("Edited"); });
    EXPECT_EQ(original.cards.value(testId(1)).title, QStringLiteral("Card 1"));
    EXPECT_EQ(copy.cards.value(testId(1)).title, QStringLiteral("Edited"));
    // The cards that did not change are the very same values.
    EXPECT_EQ(copy.cards.find(testId(2)), original.cards.find(testId(2)));
    EXPECT_NE(copy.cards.find(testId(1)), original.cards.find(testId(1)));
}

TEST(ProjectJson, GoldenFileRoundTripsByteForByte)
{
    // The fixture path is built from QH_FIXTURES_DIR at compile time; the file must decode with
    // ISO 8601 dates and re-encode, indented, to exactly the same bytes, which pins the encoder's
    // key order, number format and whitespace.
    QFile file(QStringLiteral(QH_FIXTURES_DIR "/model/project.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray golden = file.readAll();
    const JsonContext deckFile { DateStyle::Iso8601 };
    auto project = Json::decode<Project>(golden, deckFile);
    ASSERT_TRUE(project) << project.error().message().toStdString();
    EXPECT_EQ(project->cards.size(), 3);
    // The fixture sets the optional goal, waypoints, comparisons and landings, so their encoding
    // is covered by the byte comparison too.
    EXPECT_TRUE(project->goal && project->waypoints && project->comparisons && project->landings);
    EXPECT_EQ(*Json::encode(*project, deckFile, Json::Layout::Indented), golden);
}

} // namespace
} // namespace qh
