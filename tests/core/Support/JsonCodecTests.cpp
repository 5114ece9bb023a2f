/*
 * Checks the JSON codec on a record that lists its fields through describe, with an enumeration
 * stored as words from an enumCodec table. Decoding is strict: each error names the failing key
 * path, such as "sizes.a" or "tags[1]". Null reads as absent, unknown keys are dropped, and absent
 * optionals are not written. Encoding sorts keys, writes UUIDs in upper case and refuses
 * non-finite numbers. Dates default to seconds since the epoch and become ISO 8601 text under a
 * JsonContext. UuidMap is encoded as a flat key/value array, shares storage between copies and
 * gives each new state a fresh contents() number.
 */
#include "Support/Json.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <cmath>
#include <functional>

namespace qh {
namespace {

enum class Colour { Red, Green };
// Each case's stored word; the enumCodec specialisation below reads this table, so "green" in the
// JSON decodes to Colour::Green.
constexpr std::pair<Colour, const char*> colourWords[]
    = { { Colour::Red, "red" }, { Colour::Green, "green" } };

// One field of each kind the codec handles: UUID, text, integer, double, flag, enumeration,
// optional text, optional list, date and map.
struct Swatch {
    QUuid id;
    QString name;
    qint64 count = 0;
    double weight = 0;
    bool shiny = false;
    Colour colour = Colour::Red;
    std::optional<QString> note;
    std::optional<QList<QString>> tags;
    QDateTime made;
    QMap<QString, double> sizes;

    bool operator==(const Swatch&) const = default;

    // The codec drives this with a visitor; each call pairs a JSON key with the field it maps to.
    template<class V>
    void describe(V& v)
    {
        v("id", id);
        v("name", name);
        v("count", count);
        v("weight", weight);
        v("shiny", shiny);
        v("colour", colour);
        v("note", note);
        v("tags", tags);
        v("made", made);
        v("sizes", sizes);
    }
};

} // namespace

// An explicit specialisation has to be declared in the primary template's namespace, so this one
// leaves the anonymous namespace.
template<>
inline constexpr EnumCodec<Colour> enumCodec<Colour> { colourWords };

namespace {

// Keys are already in sorted order and note and tags are absent, so re-encoding can be compared
// byte for byte. "made" is in seconds with a fraction.
const QByteArray swatchJson
    = R"({"colour":"green","count":3,"id":"0f8fad5b-d9cb-469f-a165-70867728950e",)"
      R"("made":1700000000.5,"name":"Blue","shiny":true,"sizes":{"a":1.5},"weight":2.25})";

TEST(JsonCodec, RoundTripsARecordWithSortedKeysAndUpperCaseIds)
{
    auto decoded = Json::decode<Swatch>(swatchJson);
    ASSERT_TRUE(decoded) << decoded.error().message().toStdString();
    EXPECT_EQ(decoded->colour, Colour::Green);
    EXPECT_FALSE(decoded->note.has_value());
    EXPECT_FALSE(decoded->tags.has_value());
    // 1700000000.5 seconds × 1000 gives 1700000000500 ms, so the fraction survives decoding.
    EXPECT_EQ(decoded->made.toMSecsSinceEpoch(), 1700000000500);

    auto encoded = Json::encode(*decoded);
    ASSERT_TRUE(encoded);
    // The only difference allowed is the UUID turning upper case; matching everything else shows
    // the keys are sorted and the absent optionals are left out.
    EXPECT_EQ(*encoded,
        QByteArray(swatchJson)
            .replace("0f8fad5b-d9cb-469f-a165-70867728950e", "0F8FAD5B-D9CB-469F-A165-70867728950E"));
}

TEST(JsonCodec, AbsentAndEmptyListsStayDistinct)
{
    Swatch swatch = *Json::decode<Swatch>(swatchJson);
    // Setting an empty list, not leaving it absent, makes the encoder write "tags":[], and
    // decoding gives back an empty list rather than nothing.
    swatch.tags = QList<QString> {};
    const QByteArray bytes = *Json::encode(swatch);
    EXPECT_TRUE(bytes.contains("\"tags\":[]"));
    auto back = Json::decode<Swatch>(bytes);
    ASSERT_TRUE(back);
    ASSERT_TRUE(back->tags.has_value());
    EXPECT_TRUE(back->tags->isEmpty());
}

TEST(JsonCodec, StrictReadingNamesTheKey)
{
    struct Case {
        const char* from;
        const char* to;
        const char* message;
    };
    // Each case rewrites one piece of swatchJson. A dropped key and a null required key both read
    // as missing. 3.5 is no integer, 1 is no flag, and "blue" is no colour word. A braced UUID is
    // refused. Nested failures report their path: "sizes.a", or "tags[1]" for the second list
    // element.
    const Case cases[] = {
        { "\"name\":\"Blue\",", "", "name: missing" },
        { "\"name\":\"Blue\"", "\"name\":null", "name: missing" },
        { "\"count\":3", "\"count\":\"3\"", "count: expected an integer, found text" },
        { "\"count\":3", "\"count\":3.5", "count: expected an integer, found 3.5" },
        { "\"shiny\":true", "\"shiny\":1", "shiny: expected a flag, found a number" },
        { "\"colour\":\"green\"", "\"colour\":\"blue\"", "colour: unknown value \"blue\"" },
        { "\"sizes\":{\"a\":1.5}", "\"sizes\":{\"a\":\"x\"}", "sizes.a: expected a number, found text" },
        { "\"id\":\"0f8fad5b-d9cb-469f-a165-70867728950e\"",
            "\"id\":\"{0f8fad5b-d9cb-469f-a165-70867728950e}\"",
            "id: \"{0f8fad5b-d9cb-469f-a165-70867728950e}\" is not a UUID" },
        { "\"weight\":2.25", "\"weight\":2.25,\"note\":null,\"tags\":[\"a\",4]",
            "tags[1]: expected text, found a number" },
    };
    for (const Case& c : cases) {
        QByteArray bytes = swatchJson;
        bytes.replace(c.from, c.to);
        auto decoded = Json::decode<Swatch>(bytes);
        ASSERT_FALSE(decoded) << c.to;
        EXPECT_EQ(decoded.error().message().toStdString(), c.message);
    }
}

TEST(JsonCodec, NullReadsAsAbsentAndUnknownKeysAreDropped)
{
    QByteArray bytes = swatchJson;
    // "note":null reads as an absent optional, and the unknown "later" object is skipped on
    // reading, so it is not written back.
    bytes.replace("\"weight\":2.25", "\"weight\":2.25,\"note\":null,\"later\":{\"x\":1}");
    auto decoded = Json::decode<Swatch>(bytes);
    ASSERT_TRUE(decoded);
    EXPECT_FALSE(decoded->note.has_value());
    EXPECT_FALSE(Json::encode(*decoded)->contains("later"));
}

TEST(JsonCodec, NonFiniteNumbersRefuseToEncode)
{
    Swatch swatch = *Json::decode<Swatch>(swatchJson);
    // NaN and both infinities have no JSON form, so encoding fails and names the field.
    for (double bad : { std::nan(""), HUGE_VAL, -HUGE_VAL }) {
        swatch.weight = bad;
        auto encoded = Json::encode(swatch);
        ASSERT_FALSE(encoded);
        EXPECT_TRUE(encoded.error().message().startsWith(QLatin1String("weight: cannot encode")));
    }
}

TEST(JsonCodec, DatesFollowTheContainer)
{
    // JSON text in ISO 8601 form when this context is passed; without a context, dates become
    // seconds as a double.
    const JsonContext iso { DateStyle::Iso8601 };
    // 1700000000750 ms encodes as 1700000000.75 by default. The ISO form keeps only whole seconds
    // with a Z suffix.
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(1700000000750, Qt::UTC);
    EXPECT_EQ(Json::encodeValue(date, iso)->toString(), QStringLiteral("2023-11-14T22:13:20Z"));
    EXPECT_EQ(Json::encodeValue(date)->toDouble(), 1700000000.75);

    struct Case {
        const char* text;
        bool valid;
    };
    // A Z suffix and an explicit offset are both accepted and name the same instant, 1700000000
    // seconds. Fractional seconds, a date alone and free words are refused.
    const Case cases[] = {
        { "2023-11-14T22:13:20Z", true },
        { "2023-11-14T23:13:20+01:00", true },
        { "2023-11-14T22:13:20.5Z", false },
        { "2023-11-14", false },
        { "yesterday", false },
    };
    for (const Case& c : cases) {
        auto decoded = Json::decodeValue<QDateTime>(QJsonValue(QString::fromLatin1(c.text)), iso);
        EXPECT_EQ(bool(decoded), c.valid) << c.text;
        if (decoded) {
            EXPECT_EQ(decoded->toSecsSinceEpoch(), 1700000000);
        }
    }
}

TEST(JsonCodec, UuidMapsAlternateKeysAndValues)
{
    // Entries are inserted b then a, yet the encoding lists a first. This shows it follows key
    // order as a flat array of upper-case key, value, key, value.
    UuidMap<QString> map;
    const QUuid a = QUuid::fromString(QStringLiteral("00000000-0000-0000-0000-00000000000a"));
    const QUuid b = QUuid::fromString(QStringLiteral("00000000-0000-0000-0000-00000000000b"));
    map.insert(b, QStringLiteral("bee"));
    map.insert(a, QStringLiteral("ay"));
    const QJsonValue encoded = *Json::encodeValue(map);
    EXPECT_EQ(QJsonDocument(encoded.toArray()).toJson(QJsonDocument::Compact),
        QByteArray(
            R"(["00000000-0000-0000-0000-00000000000A","ay","00000000-0000-0000-0000-00000000000B","bee"])"));
    EXPECT_EQ(*Json::decodeValue<UuidMap<QString>>(encoded), map);

    QJsonArray odd = encoded.toArray();
    // With the last value removed, the array has odd length, so a key lacks its value and decoding
    // fails.
    odd.removeLast();
    EXPECT_FALSE(Json::decodeValue<UuidMap<QString>>(odd));
}

TEST(UuidMap, CopiesShareValuesUntilChanged)
{
    UuidMap<QString> map;
    const QUuid id = QUuid::createUuid();
    map.insert(id, QStringLiteral("one"));
    UuidMap<QString> copy = map;
    // A copy starts by sharing the original's entries, so lookups on either give the same result.
    // The update below must leave the original at "one".
    EXPECT_EQ(copy.find(id), map.find(id));
    EXPECT_TRUE(copy.update(id, [](QString& value) { value = QStringLiteral("two"); }));
    EXPECT_EQ(*map.find(id), QStringLiteral("one"));
    EXPECT_EQ(*copy.find(id), QStringLiteral("two"));
    EXPECT_FALSE(copy == map);
    // update returns false for an id the map does not hold.
    EXPECT_FALSE(copy.update(QUuid::createUuid(), [](QString&) {}));
}

TEST(UuidMap, ContentsAreNamedAnewByEveryChange)
{
    UuidMap<QString> map;
    map.insert(QUuid::createUuid(), QStringLiteral("one"));
    const UuidMap<QString> copy = map;
    EXPECT_EQ(copy.contents(), map.contents());
    const QUuid id = QUuid::createUuid();
    // Every name seen so far is kept, so a change that brought back any earlier name fails, not
    // only one matching the state just before it.
    QList<quint64> names { map.contents() };
    // After the insert, the update and removal act on that entry. clear then empties the one entry
    // still there, and each step must give a new name.
    const std::function<void(UuidMap<QString>&)> changes[] = {
        [&](UuidMap<QString>& m) { m.insert(id, QStringLiteral("two")); },
        [&](UuidMap<QString>& m) { m.update(id, [](QString& value) { value += QLatin1Char('!'); }); },
        [&](UuidMap<QString>& m) { m.remove(id); },
        [&](UuidMap<QString>& m) { m.clear(); },
    };
    for (const auto& change : changes) {
        change(map);
        EXPECT_FALSE(names.contains(map.contents()));
        names.append(map.contents());
    }
    EXPECT_NE(copy.contents(), map.contents());

    // What a map is moved from is not what it holds any more.
    UuidMap<QString> source = copy;
    // Move construction, then below move assignment: the target takes the copy's name and the
    // moved-from map no longer carries it.
    const UuidMap<QString> moved = std::move(source);
    EXPECT_EQ(moved.contents(), copy.contents());
    EXPECT_NE(source.contents(), copy.contents());
    UuidMap<QString> target;
    source = copy;
    target = std::move(source);
    EXPECT_EQ(target.contents(), copy.contents());
    EXPECT_NE(source.contents(), copy.contents());
}

} // namespace
} // namespace qh
