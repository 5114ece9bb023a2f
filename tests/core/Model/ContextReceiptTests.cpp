/*
 * Tests the JSON form and equality of ContextScope and ContextReceipt. Scopes write a lowercase
 * kind, and an ownerID only when one is set. Receipts round-trip in both date styles and leave
 * absent optional fields out. Reading rejects unknown enum values, missing required keys and
 * wrongly typed values, with a message naming the path. Most tests start from test::sampleReceipt
 * and change one field.
 */
#include "Model/ContextReceipt.h"
#include "Support/Json.h"
#include "core/Model/BuildSamples.h"
#include "core/Model/JsonEdit.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

using test::editedJson;
using test::sampleId;
using test::sampleReceipt;

// sampleReceipt as a JSON object, the base that each ReadsStrictly case edits.
QJsonObject receiptJson()
{
    return Json::encodeValue(sampleReceipt())->toObject();
}

TEST(ContextScope, WritesItsOwnerOnlyWhenThereIsOne)
{
    struct Case {
        ContextScope scope;
        const char* json;
        const char* label;
    };
    // displayLabel depends on the kind alone: a deck scope with or without an owner reads "This
    // deck".
    const Case cases[] = {
        { ContextScope::deck(), R"({"kind":"deck"})", "This deck" },
        { ContextScope { ContextScope::Kind::Deck, sampleId(1) },
            R"({"kind":"deck","ownerID":"00000000-0000-4000-8000-000000000001"})", "This deck" },
        { ContextScope::path(sampleId(2)),
            R"({"kind":"path","ownerID":"00000000-0000-4000-8000-000000000002"})", "This path" },
        { ContextScope { ContextScope::Kind::Path, std::nullopt }, R"({"kind":"path"})", "This path" },
        { ContextScope::run(sampleId(3)),
            R"({"kind":"run","ownerID":"00000000-0000-4000-8000-000000000003"})", "This run" },
    };
    for (const Case& c : cases) {
        // Encoding must give these exact bytes, so key order and the omission of a missing owner
        // both matter.
        EXPECT_EQ(*Json::encode(c.scope), QByteArray(c.json));
        EXPECT_EQ(*Json::decode<ContextScope>(c.json), c.scope) << c.json;
        EXPECT_EQ(c.scope.displayLabel(), QLatin1String(c.label));
    }
}

TEST(ContextScope, UnknownKindsAreErrors)
{
    // Matching is case-sensitive ("Deck" fails), kinds outside the three fail, a number is not a
    // kind, and an object without a kind fails even with an ownerID.
    for (const char* json :
        { R"({"kind":"Deck"})", R"({"kind":"lane"})", R"({"kind":1})", R"({"ownerID":null})" })
        EXPECT_FALSE(Json::decode<ContextScope>(json)) << json;
}

TEST(ContextReceipt, RoundTripsInBothDateForms)
{
    // sampleReceipt survives both forms exactly, which holds because its createdAt has whole
    // seconds, as DeckFilesKeepOnlyWholeSeconds shows.
    for (const JsonContext context :
        { JsonContext { DateStyle::SecondsSince1970 }, JsonContext { DateStyle::Iso8601 } }) {
        const QByteArray bytes = *Json::encode(sampleReceipt(), context);
        EXPECT_EQ(*Json::decode<ContextReceipt>(bytes, context), sampleReceipt()) << bytes.constData();
    }
}

TEST(ContextReceipt, AbsentRequestAndDoorLeaveTheirKeysOut)
{
    ContextReceipt receipt = sampleReceipt();
    receipt.currentRequest.reset();
    receipt.inputDoorID.reset();
    // The keys must be absent rather than written as null, and reading the object back restores
    // the unset fields.
    const QJsonObject written = Json::encodeValue(receipt)->toObject();
    EXPECT_FALSE(written.contains(QLatin1String("currentRequest")));
    EXPECT_FALSE(written.contains(QLatin1String("inputDoorID")));
    EXPECT_EQ(*Json::decodeValue<ContextReceipt>(written), receipt);
}

TEST(ContextReceipt, ReadsStrictly)
{
    // Each row edits one path of the sample and names the outcome. All four listed operation names
    // decode, and an unknown key such as "laterField" is ignored. A wrong enum spelling, a removed
    // required key or the text "false" where a flag belongs fails. Errors spell paths with dots
    // and [n] indexes, so included/1/sourceIDs reports as included[1].sourceIDs.
    const test::JsonEditCase cases[] = {
        { "operation", QStringLiteral("readCanvas"), "decoded" },
        { "operation", QStringLiteral("compare"), "decoded" },
        { "operation", QStringLiteral("goal"), "decoded" },
        { "operation", QStringLiteral("anotherDirection"), "decoded" },
        { "policyRevision", QString(), "decoded" },
        { "laterField", 3, "decoded" },
        { "operation", QStringLiteral("deal"), "operation: unknown value \"deal\"" },
        { "operation", QStringLiteral("Build"), "operation: unknown value \"Build\"" },
        { "policyRevision", test::removedKey, "policyRevision: missing" },
        { "omissions", test::removedKey, "omissions: missing" },
        { "createdAt", test::removedKey, "createdAt: missing" },
        { "overflow", QStringLiteral("false"), "overflow: expected a flag, found text" },
        { "included/0/role", QStringLiteral("rule"), "included[0].role: unknown value \"rule\"" },
        { "included/1/sourceIDs", test::removedKey, "included[1].sourceIDs: missing" },
        { "included/0/scope/kind", QStringLiteral("everywhere"),
            "included[0].scope.kind: unknown value \"everywhere\"" },
        { "dependencies/0/revision", test::removedKey, "dependencies[0].revision: missing" },
        { "omissions/1/reason", test::removedKey, "omissions[1].reason: missing" },
        { "inputDoorID", QStringLiteral("door"), "inputDoorID: \"door\" is not a UUID" },
    };
    for (const test::JsonEditCase& c : cases)
        EXPECT_EQ(test::readAfterEdit<ContextReceipt>(receiptJson(), c), c.message) << c.path;
}

TEST(ContextReceipt, EqualityCountsTheMomentAndTheOrder)
{
    ContextReceipt later = sampleReceipt();
    // One millisecond of createdAt is enough to make receipts differ.
    later.createdAt = later.createdAt.addMSecs(1);
    EXPECT_NE(later, sampleReceipt());

    ContextReceipt reordered = sampleReceipt();
    // The order of included entries counts, not just which entries are there.
    std::swap(reordered.included[0], reordered.included[1]);
    EXPECT_NE(reordered, sampleReceipt());

    ContextReceipt deckScoped = sampleReceipt();
    // Changing the scope of a single included entry also breaks equality.
    deckScoped.included[1].scope = ContextScope::deck();
    EXPECT_NE(deckScoped, sampleReceipt());
}

TEST(ContextReceipt, DeckFilesKeepOnlyWholeSeconds)
{
    const JsonContext deckFile { DateStyle::Iso8601 };
    ContextReceipt fractional = sampleReceipt();
    // The Iso8601 deck-file form drops these 400 ms, so reading back gives the unmodified sample,
    // while the default context keeps them and round-trips exactly.
    fractional.createdAt = fractional.createdAt.addMSecs(400);
    const ContextReceipt back = *Json::decode<ContextReceipt>(*Json::encode(fractional, deckFile), deckFile);
    EXPECT_NE(back, fractional);
    EXPECT_EQ(back, sampleReceipt());
    EXPECT_EQ(*Json::decode<ContextReceipt>(*Json::encode(fractional)), fractional);
}

} // namespace
} // namespace qh
