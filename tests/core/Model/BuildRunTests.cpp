/*
 * Checks that a BuildRun survives JSON encoding and decoding in both date styles, using the fully
 * filled sample from BuildSamples.h as the reference. Most tests start from that sample's encoded
 * object, edit one key, and compare the decoded or re-encoded result. Optional keys may be absent
 * or null, tolerant enums fall back to a default word, and strict fields fail the whole run with a
 * path-style message. Further tests cover how BuildAttempt shares and nests runs, and which
 * statuses count as active.
 */
#include "Model/BuildRun.h"
#include "Support/Json.h"
#include "core/FixtureFiles.h"
#include "core/Model/BuildSamples.h"
#include "core/Model/JsonEdit.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

using test::editedJson;
using test::sampleRun;
using test::sampleTime;

// Writes dates as whole seconds since 1970, so sampleTime(0) appears as 1790000000 in the expected
// text below.
const JsonContext library { DateStyle::SecondsSince1970 };
// Writes the same dates as ISO 8601 text; the second golden fixture depends on this style.
const JsonContext deckFile { DateStyle::Iso8601 };

// Encodes the full sample with the seconds date style; each test edits a fresh copy of this
// object.
QJsonObject sampleRunJson()
{
    return Json::encodeValue(sampleRun(), library)->toObject();
}

// Returns the decode error's message, or the word "decoded" on success, so a failed assertion can
// print why.
std::string messageOf(const Expected<BuildRun, JsonError>& decoded)
{
    return decoded ? std::string("decoded") : decoded.error().message().toStdString();
}

TEST(BuildRun, FullRunMatchesTheGoldenLibraryForm)
{
    const QByteArray golden = test::fixtureBytes(QStringLiteral("model/run-library.json"));
    // The indented output must match the fixture byte for byte, so any change to key order,
    // spacing or date format breaks this line.
    EXPECT_EQ(*Json::encode(sampleRun(), library, Json::Layout::Indented), golden);
    auto decoded = Json::decode<BuildRun>(golden, library);
    ASSERT_TRUE(decoded) << messageOf(decoded);
    EXPECT_EQ(*decoded, sampleRun());
}

TEST(BuildRun, FullRunMatchesTheGoldenDeckFileForm)
{
    const QByteArray golden = test::fixtureBytes(QStringLiteral("model/run-deck.json"));
    EXPECT_EQ(*Json::encode(sampleRun(), deckFile, Json::Layout::Indented), golden);
    auto decoded = Json::decode<BuildRun>(golden, deckFile);
    ASSERT_TRUE(decoded) << messageOf(decoded);
    EXPECT_EQ(*decoded, sampleRun());
}

TEST(BuildRun, NewRunWritesExactlyTheElevenRequiredKeys)
{
    // A queued run with no optional values; the two nullopt arguments leave their keys unwritten.
    const BuildRun run = BuildRun::make(AgentKind::ClaudeCode, QStringLiteral("/w"), QStringLiteral("Do it"),
        BuildRun::Status::Queued, sampleTime(0), std::nullopt, std::nullopt, BuildAccess::Edit);
    // The compact output lists keys alphabetically, as QJsonObject orders them, and keeps empty
    // lists rather than dropping them.
    EXPECT_EQ(*Json::encode(run, library),
        QByteArray(R"({"access":"edit","agent":"claudeCode","changes":[],"denied":[],"folder":"/w",)"
                   R"("instruction":"Do it","notes":[],"startedAt":1790000000,"status":"queued",)"
                   R"("steps":[],"undone":false})"));
    EXPECT_TRUE(run.isActive());
}

// Removes each key outside the required list, one at a time, from the fully filled sample.
TEST(BuildRun, EveryOptionalKeyMayBeLeftOut)
{
    const QJsonObject full = sampleRunJson();
    const QStringList required { "agent", "folder", "instruction", "status", "startedAt", "steps", "notes",
        "changes", "undone", "denied", "access" };
    int optionalKeys = 0;
    for (const QString& key : full.keys()) {
        if (required.contains(key))
            continue;
        ++optionalKeys;
        QJsonObject without = full;
        without.remove(key);
        auto decoded = Json::decodeValue<BuildRun>(without, library);
        ASSERT_TRUE(decoded) << key.toStdString() << ": " << messageOf(decoded);
        // The sample fills every optional key, so dropping any of them must give a different run.
        EXPECT_NE(*decoded, sampleRun()) << key.toStdString();
        // Re-encoding must reproduce the edited object exactly: no default value gets written back
        // for the missing key.
        EXPECT_EQ(Json::encodeValue(*decoded, library)->toObject(), without) << key.toStdString();

        QJsonObject nulled = full;
        // A null value must decode the same as a missing key.
        nulled.insert(key, QJsonValue::Null);
        EXPECT_EQ(*Json::decodeValue<BuildRun>(nulled, library), *decoded) << key.toStdString();
    }
    // Fixes how many optional keys the full sample writes; adding an optional field to BuildRun
    // means adding it to the sample and raising this count.
    EXPECT_EQ(optionalKeys, 26);
}

// Each case puts an unknown word at a slash path and expects the fallback word to be written back.
// The capitalised cases show that matching is case-sensitive.
TEST(BuildRun, UnknownWordsOfTolerantEnumsReadAsTheirFallbacks)
{
    struct Case {
        const char* path;
        const char* word;
        const char* writtenBack;
    };
    const Case cases[] = {
        { "status", "paused", "stopped" },
        { "agent", "cursor", "claudeCode" },
        { "agent", "Codex", "claudeCode" },
        { "access", "admin", "edit" },
        { "access", "Full", "edit" },
        { "steps/0/kind", "compile", "other" },
        { "steps/0/kind", "Command", "other" },
        { "steps/0/state", "cancelled", "ok" },
        { "changes/0/kind", "renamed", "modified" },
        { "attempts/0/run/status", "paused", "stopped" },
    };
    for (const Case& c : cases) {
        // editedJson takes a slash path such as "steps/0/kind", so the same check reaches nested
        // steps, changes, and the run inside an attempt.
        const QJsonValue edited = editedJson(sampleRunJson(), c.path, QString::fromLatin1(c.word));
        auto decoded = Json::decodeValue<BuildRun>(edited, library);
        ASSERT_TRUE(decoded) << c.path << " " << messageOf(decoded);
        const QJsonValue again = *Json::encodeValue(*decoded, library);
        EXPECT_EQ(again, editedJson(sampleRunJson(), c.path, QString::fromLatin1(c.writtenBack))) << c.path;
    }
    const QJsonValue paused = editedJson(sampleRunJson(), "status", QStringLiteral("paused"));
    // A status of "paused" reads as Stopped, so the run is not active.
    EXPECT_FALSE(Json::decodeValue<BuildRun>(paused, library)->isActive());
}

// Each case edits one key and expects the whole run to fail, with the key's path written in dot
// and [index] form. Note that verification is strict, unlike the tolerant enums above.
TEST(BuildRun, MalformedPartsFailTheWholeRun)
{
    const test::JsonEditCase cases[] = {
        { "status", 3, "status: expected text, found a number" },
        { "verification", QStringLiteral("partial"), "verification: unknown value \"partial\"" },
        { "verification", QStringLiteral("done"), "verification: unknown value \"done\"" },
        { "denied", test::removedKey, "denied: missing" },
        { "denied", QJsonValue::Null, "denied: missing" },
        { "undone", 0, "undone: expected a flag, found a number" },
        { "actionCount", 2.5, "actionCount: expected an integer, found 2.5" },
        { "cost", QStringLiteral("1"), "cost: expected a number, found text" },
        { "steps/1/at", test::removedKey, "steps[1].at: missing" },
        { "steps/0/kind", 4, "steps[0].kind: expected text, found a number" },
        { "steps/0/plan/0/active", test::removedKey, "steps[0].plan[0].active: missing" },
        { "changes/1/path", test::removedKey, "changes[1].path: missing" },
        { "question/choices", test::removedKey, "question.choices: missing" },
        { "checks/0/passed", test::removedKey, "checks[0].passed: missing" },
        { "variant/base", test::removedKey, "variant.base: missing" },
        { "variant/path", QStringLiteral("yes"), "variant.path: expected a flag, found text" },
        { "goal/startedAt", test::removedKey, "goal.startedAt: missing" },
        { "goal/limits/maxSteps", QStringLiteral("5"),
            "goal.limits.maxSteps: expected an integer, found text" },
        { "evidence/0/criteria", test::removedKey, "evidence[0].criteria: missing" },
        { "contextReceipt/operation", QStringLiteral("deal"),
            "contextReceipt.operation: unknown value \"deal\"" },
        { "contextReceipt/included/0/scope/kind", QStringLiteral("Deck"),
            "contextReceipt.included[0].scope.kind: unknown value \"Deck\"" },
        { "attempts/0/id", test::removedKey, "attempts[0].id: missing" },
        { "attempts/0/run/attempts/0/run/folder", test::removedKey,
            "attempts[0].run.attempts[0].run.folder: missing" },
        { "attempts/0", QStringLiteral("x"), "attempts[0]: expected an object, found text" },
    };
    for (const test::JsonEditCase& c : cases)
        EXPECT_EQ(test::readAfterEdit<BuildRun>(sampleRunJson(), c), c.message) << c.path;
}

// An optional list that is present but empty is not the same as an absent one. It encodes as []
// and decodes back unchanged, while an absent list writes no key at all.
TEST(BuildRun, PresentEmptyListsDifferFromAbsentOnes)
{
    BuildRun withoutChecks = sampleRun();
    withoutChecks.checks.reset();
    BuildRun withNoChecks = sampleRun();
    withNoChecks.checks = QList<BuildCheck> {};
    EXPECT_NE(withoutChecks, withNoChecks);
    const QJsonObject written = Json::encodeValue(withNoChecks, library)->toObject();
    EXPECT_EQ(written.value(QLatin1String("checks")), QJsonArray());
    EXPECT_EQ(*Json::decodeValue<BuildRun>(written, library), withNoChecks);
    EXPECT_FALSE(Json::encodeValue(withoutChecks, library)->toObject().contains(QLatin1String("checks")));

    // BuildStep equality also covers an empty files list and a one-second change in the timestamp.
    BuildStep step = sampleRun().steps.at(1);
    BuildStep touchedNothing = step;
    touchedNothing.files = QList<QString> {};
    EXPECT_NE(step, touchedNothing);
    BuildStep later = step;
    later.at = step.at.addSecs(1);
    EXPECT_NE(step, later);
}

// The sample's command step, binary change and page check set only their required fields, so only
// those keys are written.
TEST(BuildRun, SparseRecordsWriteOnlyTheirRequiredKeys)
{
    const BuildStep step = sampleRun().steps.at(1);
    EXPECT_EQ(*Json::encode(step, library),
        QByteArray(
            R"({"at":1790000030,"id":"step-2","kind":"command","state":"failed","title":"Ran the tests"})"));
    const FileChange binary = sampleRun().changes.at(1);
    EXPECT_EQ(*Json::encode(binary, library), QByteArray(R"({"kind":"added","path":"logo.png"})"));
    const BuildCheck page = sampleRun().checks->at(1);
    EXPECT_EQ(*Json::encode(page, library), QByteArray(R"({"name":"Page","passed":true})"));
}

// The BuildAttempt constructor drops the nested attempts of the run it is given, while
// keepingNested and decoding keep them. The sample builds its attempt with keepingNested, so
// decoding finds two levels.
TEST(BuildAttempt, MadeAttemptsNeverNestButReadOnesKeepTheirDepth)
{
    const BuildRun run = sampleRun();
    const BuildAttempt made(test::testId(20), run.attempts->at(0).run());
    EXPECT_FALSE(made.run().attempts.has_value());
    EXPECT_TRUE(run.attempts->at(0).run().attempts.has_value());

    auto decoded = Json::decodeValue<BuildRun>(sampleRunJson(), library);
    ASSERT_TRUE(decoded);
    const BuildRun& earlier = decoded->attempts->at(0).run();
    ASSERT_TRUE(earlier.attempts.has_value());
    // The innermost run is the sample's oldest attempt, made with status Failed.
    EXPECT_EQ(earlier.attempts->at(0).run().status, BuildRun::Status::Failed);
}

// Copying a BuildRun shares the attempt's run storage, as the matching addresses show. Replacing
// it through setRun on the copy leaves the original untouched, and comparison is by value.
TEST(BuildAttempt, CopiesShareTheRunAndCompareByValue)
{
    const BuildRun run = sampleRun();
    BuildRun copy = run;
    EXPECT_EQ(&copy.attempts->at(0).run(), &run.attempts->at(0).run());

    BuildAttempt changed = copy.attempts->at(0);
    BuildRun inner = changed.run();
    inner.instruction = QStringLiteral("Something else");
    changed.setRun(inner);
    (*copy.attempts)[0] = changed;
    EXPECT_NE(copy, run);
    EXPECT_EQ(run.attempts->at(0).run().instruction, QStringLiteral("Add a dark mode"));

    const BuildAttempt rebuilt
        = BuildAttempt::keepingNested(run.attempts->at(0).id, run.attempts->at(0).run());
    EXPECT_EQ(rebuilt, run.attempts->at(0));
}

TEST(BuildRun, OnlyQueuedAndRunningRunsAreActive)
{
    const std::pair<BuildRun::Status, bool> cases[] = {
        { BuildRun::Status::Queued, true },
        { BuildRun::Status::Running, true },
        { BuildRun::Status::Done, false },
        { BuildRun::Status::Failed, false },
        { BuildRun::Status::Stopped, false },
    };
    // A default BuildRun with only its status set is enough, so isActive depends on the status
    // alone.
    for (const auto& [status, active] : cases) {
        BuildRun run;
        run.status = status;
        EXPECT_EQ(run.isActive(), active);
    }
}

} // namespace
} // namespace qh
