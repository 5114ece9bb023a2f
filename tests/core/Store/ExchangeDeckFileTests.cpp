/*
 * Tests the deck file format through Exchange::encode and Exchange::decode: which files are
 * refused, how older versions and extra members are taken, the exact layout written, and the fresh
 * flag that gives an import new ids. It also checks that reading strips build authority and
 * repairs the deck. The helpers edit encoded JSON in place: withCards changes the flat [id, card,
 * …] array, withFirstCard its first card, and withWaypointCards the first waypoint's saved cards.
 * settledDeck ends every run so decoding, which stops live runs, changes no dates.
 */
#include "ExchangeFixtures.h"
#include "Store/Exchange.h"
#include "Support/Json.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <functional>

namespace qh {
namespace {

using namespace ExchangeFixtures;
using ImportError = Exchange::ImportError;

// The sample deck with its runs finished, so reading it changes no date.
Project settledDeck()
{
    Project deck = sampleDeck();
    // Each level is copied out, edited and stored back with keepingNested under its own id,
    // innermost first; editing the copies alone would leave the deck unchanged.
    deck.cards.update(testId(4), [](Card& card) {
        card.build->status = BuildRun::Status::Done;
        card.build->endedAt = at(45);
        BuildRun middle = card.build->attempts->at(0).run();
        BuildRun first = middle.attempts->at(0).run();
        first.status = BuildRun::Status::Failed;
        first.endedAt = at(40);
        (*middle.attempts)[0] = BuildAttempt::keepingNested(testId(311), first);
        (*card.build->attempts)[0] = BuildAttempt::keepingNested(testId(310), middle);
    });
    return deck;
}

QJsonObject fileObject(const Project& deck)
{
    // Parses the encoded bytes back into JSON for editing.
    return QJsonDocument::fromJson(*Exchange::encode(deck)).object();
}

QByteArray bytes(const QJsonObject& object)
{
    return QJsonDocument(object).toJson();
}

// The file with the deck's card map, [id, card, id, card, …], changed.
QJsonObject withCards(QJsonObject file, const std::function<void(QJsonArray&)>& change)
{
    QJsonObject project = file["project"].toObject();
    QJsonArray cards = project["cards"].toArray();
    change(cards);
    project["cards"] = cards;
    file["project"] = project;
    return file;
}

QJsonObject withFirstCard(const QJsonObject& file, const std::function<void(QJsonObject&)>& change)
{
    return withCards(file, [&](QJsonArray& cards) {
        // Index 1 is the first card object; index 0 is its key.
        QJsonObject card = cards[1].toObject();
        change(card);
        cards[1] = card;
    });
}

QJsonObject withWaypointCards(QJsonObject file, const std::function<void(QJsonArray&)>& change)
{
    QJsonObject project = file["project"].toObject();
    QJsonArray waypoints = project["waypoints"].toArray();
    QJsonObject waypoint = waypoints[0].toObject();
    QJsonObject state = waypoint["state"].toObject();
    QJsonArray cards = state["cards"].toArray();
    change(cards);
    state["cards"] = cards;
    waypoint["state"] = state;
    waypoints[0] = waypoint;
    project["waypoints"] = waypoints;
    file["project"] = project;
    return file;
}

QJsonValue idValue(int n)
{
    // The id in braceless text form, used as a replacement key in these edits.
    return testId(n).toString(QUuid::WithoutBraces);
}

TEST(DeckFile, RefusesWhatIsNotADeckOfThisVersion)
{
    const QJsonObject good = fileObject(settledDeck());
    const auto with = [&](const char* key, const QJsonValue& value) {
        QJsonObject file = good;
        file[key] = value;
        return bytes(file);
    };
    const auto without = [&](const char* key) {
        QJsonObject file = good;
        file.remove(key);
        return bytes(file);
    };
    // Dropping the last element leaves a key with no card.
    const QJsonObject oddCards = withCards(good, [](QJsonArray& cards) { cards.removeLast(); });
    // Saved under its key and read back under its id, such a card would lose its
    // children, or one of the two entries of one card.
    const QJsonObject cardUnderTwoKeys = withCards(good, [](QJsonArray& cards) {
        // Appends the first card's object again under key 99, so one card is listed twice.
        cards.append(idValue(99));
        cards.append(cards[1]);
    });
    const QJsonObject cardUnderAnotherKey
        = withCards(good, [](QJsonArray& cards) { cards[0] = idValue(99); });
    const QJsonObject savedCardUnderAnotherKey
        = withWaypointCards(good, [](QJsonArray& cards) { cards[0] = idValue(99); });
    // Version 2 alone would read as newer, but with a foreign format the file is simply not a
    // deck.
    QJsonObject newerElsewhere = good;
    newerElsewhere["version"] = 2;
    newerElsewhere["format"] = "com.example.other";

    // The format must match exactly, case included, and the version must be an integer. Dates must
    // be whole seconds, card notes are required, and every key must equal its card's id.
    const struct {
        const char* name;
        QByteArray bytes;
        ImportError error;
    } cases[] = {
        { "empty file", QByteArray(), ImportError::notADeck() },
        { "not JSON", "{\"format\": ", ImportError::notADeck() },
        { "a JSON array", "[]", ImportError::notADeck() },
        { "another format", with("format", "com.example.notes"), ImportError::notADeck() },
        { "format in other letter case", with("format", Exchange::formatID().toUpper()),
            ImportError::notADeck() },
        { "no export date", without("exportedAt"), ImportError::notADeck() },
        { "no project", without("project"), ImportError::notADeck() },
        { "version as text", with("version", "1"), ImportError::notADeck() },
        { "fractional version", with("version", 1.5), ImportError::notADeck() },
        { "version 2", with("version", 2), ImportError::newerVersion(2) },
        { "newer file of another format", bytes(newerElsewhere), ImportError::notADeck() },
        { "date with a fraction", with("exportedAt", "2025-03-01T09:30:00.5Z"), ImportError::notADeck() },
        { "card date with a fraction",
            bytes(withFirstCard(
                good, [](QJsonObject& card) { card["createdAt"] = "2025-03-01T09:30:00.500Z"; })),
            ImportError::notADeck() },
        { "card without notes", bytes(withFirstCard(good, [](QJsonObject& card) { card.remove("notes"); })),
            ImportError::notADeck() },
        { "odd-length card array", bytes(oddCards), ImportError::notADeck() },
        { "one card under two keys", bytes(cardUnderTwoKeys), ImportError::notADeck() },
        { "card under a key other than its id", bytes(cardUnderAnotherKey), ImportError::notADeck() },
        { "waypoint card under a key other than its id", bytes(savedCardUnderAnotherKey),
            ImportError::notADeck() },
    };
    for (const auto& c : cases) {
        // Each bad file must fail the same way whether or not fresh ids are asked for.
        for (const bool fresh : { false, true }) {
            const auto decoded = Exchange::decode(c.bytes, fresh);
            ASSERT_FALSE(decoded) << c.name;
            EXPECT_EQ(decoded.error(), c.error) << c.name;
        }
    }
    EXPECT_EQ(
        ImportError::newerVersion(2).description(), "This deck was made by a newer version of Quillhaven.");
    EXPECT_EQ(ImportError::notADeck().description(), "This file isn't a Quillhaven project.");
}

TEST(DeckFile, ReadsOlderVersionsAndIgnoresExtraMembers)
{
    // Versions below the current one, even negative, are read, and an unknown top-level member is
    // ignored.
    for (const QJsonValue& version : { QJsonValue(1), QJsonValue(0), QJsonValue(-3) }) {
        QJsonObject file = fileObject(settledDeck());
        file["version"] = version;
        file["comment"] = "written by hand";
        EXPECT_TRUE(Exchange::decode(bytes(file), false)) << version.toInt();
    }
}

TEST(DeckFile, RoundTripGivesTheSameDeckWithDatesInWholeSeconds)
{
    Project deck = settledDeck();
    // 750 ms past a whole second. expected is built as decode should give it: build authority
    // removed, the date cut to whole seconds, and repair run.
    deck.updatedAt = at(90).addMSecs(750);
    Project expected = Exchange::removingBuildAuthority(deck);
    expected.updatedAt = at(90);
    expected.repair();

    const auto decoded = Exchange::decode(*Exchange::encode(deck), false);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, expected);
}

TEST(DeckFile, WritesSortedIndentedKeysAndWholeSecondDates)
{
    const QByteArray file = *Exchange::encode(settledDeck());
    const qsizetype exportedAt = file.indexOf("\"exportedAt\"");
    const qsizetype format = file.indexOf("\"format\"");
    const qsizetype project = file.indexOf("\"project\"");
    // lastIndexOf finds the top-level version: sorted keys place it after project, whose nested
    // objects may hold their own version.
    const qsizetype version = file.lastIndexOf("\"version\"");
    // Sorted keys put exportedAt, format, project and version in that order.
    EXPECT_TRUE(exportedAt < format && format < project && project < version);
    // Four-space indentation.
    EXPECT_TRUE(file.startsWith("{\n    \""));
    EXPECT_TRUE(file.contains("\"createdAt\": \"2025-03-01T09:00:00Z\""));
    EXPECT_TRUE(file.contains("\"version\": 1\n"));
    EXPECT_TRUE(file.contains("\"format\": \"" + Exchange::formatID().toUtf8() + "\""));
}

TEST(DeckFile, ImportingTwiceMakesTwoNewDecks)
{
    const QByteArray file = *Exchange::encode(settledDeck());
    // With fresh set, each decode gives the deck and its cards new ids, so two imports differ from
    // each other and from the source.
    const Project first = *Exchange::decode(file, true);
    const Project second = *Exchange::decode(file, true);
    EXPECT_NE(first.id, testId(300));
    EXPECT_NE(second.id, testId(300));
    EXPECT_NE(first.id, second.id);
    EXPECT_FALSE(first.cards.contains(testId(1)));
    EXPECT_EQ(Exchange::decode(file, false)->id, testId(300)) << "without fresh identities no id changes";
}

TEST(DeckFile, ReadingRemovesBuildAuthorityAndRepairs)
{
    Project deck = sampleDeck();
    // Making card 2 a child of 5 closes a loop through the sample deck's parents.
    deck.cards.update(testId(2), [](Card& card) { card.parentID = testId(5); });
    const auto decoded = Exchange::decode(*Exchange::encode(deck), false);
    ASSERT_TRUE(decoded);
    EXPECT_FALSE(decoded->workspace.has_value());
    EXPECT_EQ(decoded->cards.find(testId(4))->build->status, BuildRun::Status::Stopped);

    // The parents 2 → 5 → 4 → 2 made a cycle, which repair breaks.
    QSet<QUuid> seen;
    std::optional<QUuid> at = testId(2);
    // Walks up from card 2 until it reaches a root, an id not in the deck, or a card already seen;
    // stopping on a seen card means a loop remains.
    while (at && !seen.contains(*at) && decoded->cards.contains(*at)) {
        seen.insert(*at);
        at = decoded->cards.find(*at)->parentID;
    }
    EXPECT_FALSE(at && seen.contains(*at)) << "the parent chain from card 2 still loops";
}

TEST(DeckFile, AValueJsonCannotHoldFailsTheExport)
{
    Project deck = settledDeck();
    // NaN has no JSON form, so encode's result is false.
    deck.camera.scale = std::nan("");
    EXPECT_FALSE(Exchange::encode(deck));
}

} // namespace
} // namespace qh
