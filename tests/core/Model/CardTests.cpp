/*
 * Tests Card's JSON form and the values it derives. The JSON tests start from an object holding
 * only the 18 required keys, then add, null, remove or corrupt keys and check the decode error or
 * the written-back object. The later tests set fields on a test card and check derived flags,
 * frames, merged web sources, unexplored doors and value equality, where an absent optional
 * differs from a present false.
 */
#include "core/TestDecks.h"

#include "Model/Card.h"
#include "Support/Json.h"

#include <gtest/gtest.h>

#include <QFile>

namespace qh {
namespace {

using test::testId;
using test::testTime;

// A card stored with only its required keys.
QJsonObject minimalCardObject()
{
    // Exactly the required keys, with the id in lower case; createdAt is in seconds because the
    // default context is used.
    return QJsonObject {
        { "id", "0f8fad5b-d9cb-469f-a165-70867728950e" },
        { "serial", 12 },
        { "kind", "idea" },
        { "origin", "ai" },
        { "title", "Price by the seat" },
        { "body", "" },
        { "doors", QJsonArray {} },
        { "branch", 2 },
        { "depth", 3 },
        { "x", 10.5 },
        { "y", -20 },
        { "width", 300 },
        { "height", 220 },
        { "userPositioned", false },
        { "kept", true },
        { "decided", false },
        { "notes", "" },
        { "createdAt", 1700000000 },
    };
}

Expected<Card, JsonError> decodeCard(const QJsonObject& object)
{
    return Json::decodeValue<Card>(object);
}

TEST(CardJson, RequiredKeysAloneDecodeAndWriteBackExactly)
{
    const QJsonObject stored = minimalCardObject();
    // Guards the fixture itself, so the later size check on written output compares against a
    // known count.
    ASSERT_EQ(stored.size(), 18);
    auto card = decodeCard(stored);
    ASSERT_TRUE(card) << card.error().message().toStdString();
    EXPECT_EQ(card->serial, 12);
    EXPECT_EQ(card->y, -20);
    // With only required keys, none of these optionals is filled.
    EXPECT_FALSE(card->kicker || card->parentID || card->themeHeights || card->keptAt || card->build
        || card->contextReceipt || card->staleDependencies || card->supersedes || card->metrics);
    QJsonObject expected = stored;
    expected["id"] = "0F8FAD5B-D9CB-469F-A165-70867728950E"; // ids are written upper-case
    EXPECT_EQ(Json::encodeValue(*card)->toObject(), expected);
}

TEST(CardJson, NullOptionalsReadAsAbsentAndUnknownKeysVanish)
{
    // Null optionals read as absent, and a key Card does not know is dropped, so the written
    // object has the same 18 keys as before.
    QJsonObject stored = minimalCardObject();
    stored["kicker"] = QJsonValue::Null;
    stored["staleDependencies"] = QJsonValue::Null;
    stored["laterField"] = QJsonObject { { "x", 1 } };
    auto card = decodeCard(stored);
    ASSERT_TRUE(card);
    EXPECT_FALSE(card->kicker.has_value());
    const QJsonObject written = Json::encodeValue(*card)->toObject();
    EXPECT_EQ(written.size(), 18);
    EXPECT_FALSE(written.contains("kicker") || written.contains("laterField"));
}

TEST(CardJson, FaultsFailTheWholeCardNamingTheKey)
{
    struct Case {
        const char* key;
        QJsonValue value; // Undefined removes the key
        const char* message;
    };
    // A value of Undefined removes the key; anything else replaces it. A null required title reads
    // as missing, and nested faults are reported by path, such as doors[0].label.
    const Case cases[] = {
        { "notes", QJsonValue::Undefined, "notes: missing" },
        { "title", QJsonValue::Null, "title: missing" },
        { "serial", "12", "serial: expected an integer, found text" },
        { "kind", 4, "kind: expected text, found a number" },
        { "origin", false, "origin: expected text, found a flag" },
        { "doors", QJsonArray { QJsonObject { { "id", "0f8fad5b-d9cb-469f-a165-70867728950e" } } },
            "doors[0].label: missing" },
        { "contextScope", QJsonObject { { "kind", "branch" } },
            "contextScope.kind: unknown value \"branch\"" },
        { "themeHeights", QJsonObject { { "paper", "tall" } },
            "themeHeights.paper: expected a number, found text" },
    };
    for (const Case& c : cases) {
        QJsonObject stored = minimalCardObject();
        if (c.value.isUndefined())
            stored.remove(QLatin1StringView(c.key));
        else
            stored[QLatin1StringView(c.key)] = c.value;
        auto card = decodeCard(stored);
        ASSERT_FALSE(card) << c.key;
        EXPECT_EQ(card.error().message().toStdString(), c.message);
    }

    // A present empty string is a valid value for a required text key.
    QJsonObject emptyNotes = minimalCardObject();
    emptyNotes["notes"] = "";
    EXPECT_TRUE(decodeCard(emptyNotes));
}

TEST(CardJson, UnknownKindAndOriginWordsNeverFail)
{
    // Unknown words fall back: kind becomes Realization and origin becomes Ai. "Insight" shows
    // that matching is case-sensitive.
    QJsonObject stored = minimalCardObject();
    stored["kind"] = "Insight";
    stored["origin"] = "oracle";
    auto card = decodeCard(stored);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->kind, CardKind::Realization);
    EXPECT_EQ(card->origin, CardOrigin::Ai);
}

TEST(CardJson, GoldenFileRoundTripsByteForByte)
{
    // Reads the golden card with ISO 8601 dates; it fills the optionals checked below, so the
    // byte-for-byte comparison covers them too.
    QFile file(QStringLiteral(QH_FIXTURES_DIR "/model/card.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray golden = file.readAll();
    const JsonContext deckFile { DateStyle::Iso8601 };
    auto card = Json::decode<Card>(golden, deckFile);
    ASSERT_TRUE(card) << card.error().message().toStdString();
    EXPECT_TRUE(
        card->sourceDoc && card->echo && card->webSources && card->themeHeights && card->contextScope);
    EXPECT_EQ(card->doors.size(), 2);
    EXPECT_EQ(*Json::encode(*card, deckFile, Json::Layout::Indented), golden);
}

TEST(Card, ReferenceIsCPlusSerial)
{
    // The reference is "c" followed by the serial, as cardAt(12) gives "c12".
    EXPECT_EQ(test::cardAt(0).ref(), QStringLiteral("c0"));
    EXPECT_EQ(test::cardAt(12).ref(), QStringLiteral("c12"));
}

TEST(Card, EndingDependsOnOriginEndedAndDoors)
{
    const Door door = test::doorTo(1);
    struct Case {
        CardOrigin origin;
        std::optional<bool> ended;
        bool hasDoors;
        bool ending;
    };
    // For Ai and Bridge cards with ended unset, a card is an ending only when it has no doors; an
    // explicit ended value overrides the doors. User, Root and Synthesis cards are not endings in
    // these cases, even with ended set to true.
    const Case cases[] = {
        { CardOrigin::Ai, std::nullopt, false, true },
        { CardOrigin::Ai, false, false, false },
        { CardOrigin::Ai, true, true, true },
        { CardOrigin::Ai, std::nullopt, true, false },
        { CardOrigin::Bridge, std::nullopt, false, true },
        { CardOrigin::Echo, true, true, true },
        { CardOrigin::User, std::nullopt, false, false },
        { CardOrigin::Root, true, false, false },
        { CardOrigin::Synthesis, true, false, false },
    };
    for (const Case& c : cases) {
        Card card = test::cardAt(1);
        card.origin = c.origin;
        card.ended = c.ended;
        if (c.hasDoors)
            card.doors = { door };
        EXPECT_EQ(card.isEnding(), c.ending)
            << int(c.origin) << " " << c.ended.value_or(-1) << " " << c.hasDoors;
    }
}

TEST(Card, DerivedFlags)
{
    // A present groundRule of false still reads as not a ground rule, while a present build or a
    // setAside of true turns its flag on.
    Card card = test::cardAt(1);
    EXPECT_FALSE(card.isBuild() || card.isGroundRule() || card.isSetAside() || card.isLanding());
    card.build = BuildRun {};
    card.groundRule = false;
    card.setAside = true;
    EXPECT_TRUE(card.isBuild());
    EXPECT_FALSE(card.isGroundRule());
    EXPECT_TRUE(card.isSetAside());
    card.origin = CardOrigin::User;
    EXPECT_TRUE(card.isUserAuthored());
}

TEST(Card, FramesAndThemeHeights)
{
    Card card = test::cardAt(1);
    card.x = 10;
    card.y = 20;
    // With no stored height for the named theme, the frame uses the card's height of 220.
    EXPECT_EQ(card.visualFrame(QStringLiteral("midnight")), QRectF(10, 20, 300, 220));
    card.themeHeights = QMap<QString, double> { { QStringLiteral("paper"), 250 } };
    EXPECT_EQ(card.visualFrame(QStringLiteral("paper")), QRectF(10, 20, 300, 250));
    EXPECT_EQ(card.visualFrame(QStringLiteral("midnight")), QRectF(10, 20, 300, 220));
    // The center is x plus half the width and y plus half the height: 10 + 150 = 160 and 20 + 110
    // = 130.
    EXPECT_EQ(card.center(), QPointF(160, 130));

    // A negative width is normalised: x becomes 10 − 300 = −290 and the width becomes 300.
    card.setFrame(QRectF(10, 10, -300, 100));
    EXPECT_EQ(card.x, -290);
    EXPECT_EQ(card.width, 300);
    EXPECT_EQ(card.frame(), QRectF(-290, 10, 300, 100));
}

TEST(Card, WebSourcesKeepTheFirstCitationOfEachAddress)
{
    const auto cite = [](const char* url, const char* title) {
        WebSource source;
        source.url = QLatin1StringView(url);
        source.title = QLatin1StringView(title);
        return source;
    };
    Card card = test::cardAt(1);
    EXPECT_TRUE(card.allWebSources().isEmpty());
    card.webSources = QList { cite("a", "first"), cite("b", "b") };
    card.elaborationSources = QList { cite("c", "c"), cite("a", "again"), cite("c", "twice") };
    // Web sources come first, then elaboration sources, keeping only the first entry for each URL,
    // so the later "a" and the second "c" are dropped.
    const QList<WebSource> all = card.allWebSources();
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0].title, QStringLiteral("first"));
    EXPECT_EQ(all[1].url, QStringLiteral("b"));
    EXPECT_EQ(all[2].title, QStringLiteral("c"));
}

TEST(Card, DoorsAndEquality)
{
    Card card = test::cardAt(1);
    // doorTo with a second argument gives an explored door, and without it an unexplored one;
    // setting targetID explores the second.
    card.doors = { test::doorTo(1, 2), test::doorTo(2) };
    EXPECT_TRUE(card.doors[0].isExplored());
    ASSERT_EQ(card.unexploredDoors().size(), 1);
    EXPECT_EQ(card.unexploredDoors()[0], card.doors[1]);
    card.doors[1].targetID = testId(4);
    EXPECT_TRUE(card.unexploredDoors().isEmpty());

    Card other = card;
    EXPECT_EQ(other, card);
    // Equality covers metrics and an explicit false in expanded, so neither can be set without
    // changing the comparison.
    other.metrics = Card::currentMetrics;
    EXPECT_NE(other, card);
    other.metrics.reset();
    other.expanded = false;
    EXPECT_NE(other, card); // absent differs from false
}

} // namespace
} // namespace qh
