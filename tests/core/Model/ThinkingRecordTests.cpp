/*
 * Tests the records that keep a deck's thinking. WaypointState captures cards, links, constraints,
 * goal, comparisons and landings from a Project, and restoreInto writes them onto another deck,
 * while Waypoint, CardComparison and HarnessGoal round-trip through JSON. Capture takes an
 * optional snapshot id and folder; the folder argument takes priority over the deck's workspace,
 * and restoring leaves the receiving deck's identity and waypoints alone. The JSON tests pin which
 * optional keys are omitted, that null reads as absent, and that HarnessGoal status words are
 * matched strictly.
 */
#include "core/TestDecks.h"

#include "Model/Project.h"
#include "Model/Waypoint.h"
#include "Support/Json.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

using test::cardAt;
using test::deckOf;
using test::testId;
using test::testTime;

// A waiting goal with one criterion and one run card, no limits and no anchor card, so no anchor
// key is written when it is encoded.
HarnessGoal sampleGoal()
{
    return HarnessGoal { .id = testId(50),
        .title = QStringLiteral("Build the pricing page"),
        .acceptanceCriteria = { QStringLiteral("Shows the price") },
        .limits = {},
        .status = HarnessGoal::Status::Waiting,
        .runCardIDs = { testId(2) },
        .anchorCardID = std::nullopt };
}

TEST(WaypointState, CaptureTakesTheThinkingAndNothingElse)
{
    Card root = cardAt(0);
    root.origin = CardOrigin::Root;
    root.body = QStringLiteral("the body");
    Project project = deckOf({ root, cardAt(1, 0) });
    project.constraints = QStringLiteral("Be brief.");
    project.workspace = QStringLiteral("/home/ada/site");
    project.goal = sampleGoal();
    project.comparisons = QList<CardComparison> {};
    project.waypoints = QList<Waypoint> { Waypoint {}, Waypoint {} };

    // With both optional arguments unset, the folder comes from the deck's workspace and no
    // snapshot id is kept; scope and landings stay unset too, while an empty comparisons list is
    // kept as empty rather than dropped.
    const WaypointState state = WaypointState::capture(project, std::nullopt, std::nullopt);
    EXPECT_EQ(state.cards, project.cards);
    EXPECT_EQ(state.rootThought, QStringLiteral("Card 0"));
    EXPECT_EQ(state.constraints, project.constraints);
    EXPECT_EQ(state.folder, project.workspace);
    EXPECT_FALSE(state.workspaceSnapshotID || state.scope || state.landings);
    EXPECT_EQ(state.goal, project.goal);
    ASSERT_TRUE(state.comparisons);
    EXPECT_TRUE(state.comparisons->isEmpty());
    // The deck's own waypoints are not part of the state.
    EXPECT_FALSE(Json::encodeValue(state)->toObject().contains("waypoints"));

    // Without a root card the root thought is a null string; explicit arguments then supply the
    // snapshot id and folder, and with neither an argument nor a workspace there is no folder.
    project.comparisons.reset();
    project.workspace.reset();
    project.cards.remove(testId(0));
    const WaypointState bare
        = WaypointState::capture(project, QStringLiteral("abc"), QStringLiteral("/tmp/x"));
    EXPECT_EQ(bare.rootThought, QString());
    EXPECT_FALSE(bare.comparisons);
    EXPECT_EQ(bare.folder, QStringLiteral("/tmp/x"));
    EXPECT_EQ(bare.workspaceSnapshotID, QStringLiteral("abc"));
    EXPECT_FALSE(WaypointState::capture(project, std::nullopt, std::nullopt).folder);
}

TEST(WaypointState, EveryFieldItKeepsComesBackOnReturn)
{
    Project project = deckOf({ cardAt(0), cardAt(1, 0), cardAt(2, 0) });
    project.links.append(Link { testId(40), testId(1), testId(2), LinkKind::User });
    project.constraints = QStringLiteral("Be brief.");
    project.goal = sampleGoal();
    project.comparisons = QList<CardComparison> { CardComparison { .id = testId(41),
        .title = QStringLiteral("Seats or flat"),
        .cardIDs = { testId(1), testId(2) },
        .criteria = { QStringLiteral("cost") },
        .resultCardID = std::nullopt,
        .createdAt = testTime(4) } };
    project.landings = QList<Landing> { Landing { .id = testId(42),
        .title = QStringLiteral("Plan"),
        .kind = QStringLiteral("brief"),
        .markdown = QStringLiteral("# Plan"),
        .cardIDs = { testId(1) },
        .createdAt = testTime(5),
        .contextReceipt = std::nullopt } };
    const WaypointState state = WaypointState::capture(project, std::nullopt, std::nullopt);

    // A different fresh deck receives the state, so restored fields can be told apart from its
    // own.
    Project returned = Project::create(testId(90), QStringLiteral("Returned"), testTime(6));
    state.restoreInto(returned);
    EXPECT_EQ(returned.cards, project.cards);
    EXPECT_EQ(returned.links, project.links);
    EXPECT_EQ(returned.constraints, project.constraints);
    EXPECT_EQ(returned.goal, project.goal);
    EXPECT_EQ(returned.comparisons, project.comparisons);
    EXPECT_EQ(returned.landings, project.landings);
    // What the state doesn't keep stays the returned deck's own.
    EXPECT_EQ(returned.id, testId(90));
    EXPECT_EQ(returned.name, QStringLiteral("Returned"));
    EXPECT_FALSE(returned.waypoints);
}

TEST(ThinkingRecordsJson, OptionalFieldsMayBeMissingOrNull)
{
    const Waypoint waypoint { .id = testId(1),
        .name = QStringLiteral("Before"),
        .cardID = testId(0),
        .state = WaypointState::capture(deckOf({ cardAt(0), cardAt(1, 0) }), std::nullopt, std::nullopt),
        .createdAt = testTime(3),
        .summary = std::nullopt };
    QJsonObject object = Json::encodeValue(waypoint)->toObject();
    EXPECT_FALSE(object.contains("summary"));
    // For a deck with no goal, comparisons, landings, folder or snapshot, the state writes only
    // these four keys: unset optional fields are omitted, while links is written even though the
    // deck has none.
    EXPECT_EQ(
        object["state"].toObject().keys(), QStringList({ "cards", "constraints", "links", "rootThought" }));
    EXPECT_EQ(*Json::decodeValue<Waypoint>(object), waypoint);

    // An explicit null reads the same as a missing optional field.
    object["summary"] = QJsonValue::Null;
    EXPECT_FALSE(Json::decodeValue<Waypoint>(object)->summary);

    QJsonObject state = object["state"].toObject();
    // rootThought is required even though it may be empty, so removing it makes the decode fail
    // with a path-prefixed message.
    state.remove("rootThought");
    object["state"] = state;
    auto missing = Json::decodeValue<Waypoint>(object);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message(), QStringLiteral("state.rootThought: missing"));

    const CardComparison comparison { .id = testId(3),
        .title = QStringLiteral("Seats or flat"),
        .cardIDs = { testId(1), testId(2) },
        .criteria = { QStringLiteral("cost") },
        .resultCardID = std::nullopt,
        .createdAt = testTime(9) };
    const QJsonObject comparisonObject = Json::encodeValue(comparison)->toObject();
    // An unset result card is left out of the comparison's JSON, and the comparison still decodes
    // back equal.
    EXPECT_FALSE(comparisonObject.contains("resultCardID"));
    EXPECT_EQ(*Json::decodeValue<CardComparison>(comparisonObject), comparison);
}

TEST(HarnessGoal, StatusIsReadStrictly)
{
    // All six statuses round-trip through their words; near misses, whether a different form,
    // capitalized or empty, fail instead of falling back.
    EXPECT_EQ(HarnessGoal::allStatuses.size(), 6u);
    QJsonObject goal = Json::encodeValue(sampleGoal())->toObject();
    EXPECT_EQ(goal["status"], QJsonValue("waiting"));
    EXPECT_FALSE(goal.contains("anchorCardID"));
    for (HarnessGoal::Status status : HarnessGoal::allStatuses) {
        HarnessGoal withStatus = sampleGoal();
        withStatus.status = status;
        EXPECT_EQ(*Json::decodeValue<HarnessGoal>(*Json::encodeValue(withStatus)), withStatus);
    }
    for (const char* word : { "complete", "Completed", "" }) {
        goal["status"] = QLatin1StringView(word);
        EXPECT_FALSE(Json::decodeValue<HarnessGoal>(goal)) << word;
    }

    HarnessGoal other = sampleGoal();
    other.status = HarnessGoal::Status::Completed;
    // status counts toward HarnessGoal equality.
    EXPECT_NE(other, sampleGoal());
}

TEST(WaypointState, EqualityIgnoresTheOrderCardsWereAdded)
{
    // The same cards are added in a different order, yet the states compare equal and encode to
    // identical bytes, so card order in the output does not follow insertion order.
    const WaypointState a = WaypointState::capture(
        deckOf({ cardAt(0), cardAt(1, 0), cardAt(2, 0) }), std::nullopt, std::nullopt);
    const WaypointState b = WaypointState::capture(
        deckOf({ cardAt(2, 0), cardAt(0), cardAt(1, 0) }), std::nullopt, std::nullopt);
    EXPECT_EQ(a, b);
    EXPECT_EQ(*Json::encode(a), *Json::encode(b));
}

} // namespace
} // namespace qh
