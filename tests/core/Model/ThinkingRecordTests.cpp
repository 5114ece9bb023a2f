#include "ModelTestDeck.h"

#include "Model/Waypoint.h"
#include "Model/Project.h"
#include "Support/Json.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

using test::at;
using test::cardAt;
using test::deckOf;
using test::idFor;

HarnessGoal sampleGoal()
{
    return HarnessGoal { .id = idFor(50),
        .title = QStringLiteral("Build the pricing page"),
        .acceptanceCriteria = { QStringLiteral("Shows the price") },
        .limits = {},
        .status = HarnessGoal::Status::Waiting,
        .runCardIDs = { idFor(2) },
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

    const WaypointState state = WaypointState::capture(project, std::nullopt, std::nullopt);
    EXPECT_EQ(state.cards, project.cards);
    EXPECT_EQ(state.rootThought, QStringLiteral("Card 0"));
    EXPECT_EQ(state.constraints, project.constraints);
    EXPECT_EQ(state.folder, project.workspace);
    EXPECT_FALSE(state.workspaceSnapshotID || state.scope || state.landings);
    EXPECT_EQ(state.goal, project.goal);
    ASSERT_TRUE(state.comparisons);
    EXPECT_TRUE(state.comparisons->isEmpty());
    EXPECT_FALSE(Json::encodeValue(state)->toObject().contains("waypoints"));

    project.comparisons.reset();
    project.workspace.reset();
    project.cards.remove(idFor(0));
    const WaypointState bare
        = WaypointState::capture(project, QStringLiteral("abc"), QStringLiteral("/tmp/x"));
    EXPECT_EQ(bare.rootThought, QString());
    EXPECT_FALSE(bare.comparisons);
    EXPECT_EQ(bare.folder, QStringLiteral("/tmp/x"));
    EXPECT_EQ(bare.workspaceSnapshotID, QStringLiteral("abc"));
    EXPECT_FALSE(WaypointState::capture(project, std::nullopt, std::nullopt).folder);
}

TEST(ThinkingRecordsJson, OptionalFieldsMayBeMissingOrNull)
{
    const Waypoint waypoint { .id = idFor(1),
        .name = QStringLiteral("Before"),
        .cardID = idFor(0),
        .state = WaypointState::capture(deckOf({ cardAt(0), cardAt(1, 0) }), std::nullopt, std::nullopt),
        .createdAt = at(3),
        .summary = std::nullopt };
    QJsonObject object = Json::encodeValue(waypoint)->toObject();
    EXPECT_FALSE(object.contains("summary"));
    EXPECT_EQ(
        object["state"].toObject().keys(), QStringList({ "cards", "constraints", "links", "rootThought" }));
    EXPECT_EQ(*Json::decodeValue<Waypoint>(object), waypoint);

    object["summary"] = QJsonValue::Null;
    EXPECT_FALSE(Json::decodeValue<Waypoint>(object)->summary);

    QJsonObject state = object["state"].toObject();
    state.remove("rootThought");
    object["state"] = state;
    auto missing = Json::decodeValue<Waypoint>(object);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message(), QStringLiteral("state.rootThought: missing"));

    const CardComparison comparison { .id = idFor(3),
        .title = QStringLiteral("Seats or flat"),
        .cardIDs = { idFor(1), idFor(2) },
        .criteria = { QStringLiteral("cost") },
        .resultCardID = std::nullopt,
        .createdAt = at(9) };
    const QJsonObject comparisonObject = Json::encodeValue(comparison)->toObject();
    EXPECT_FALSE(comparisonObject.contains("resultCardID"));
    EXPECT_EQ(*Json::decodeValue<CardComparison>(comparisonObject), comparison);
}

TEST(HarnessGoal, StatusIsReadStrictly)
{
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
    EXPECT_NE(other, sampleGoal());
}

TEST(WaypointState, EqualityIgnoresTheOrderCardsWereAdded)
{
    const WaypointState a = WaypointState::capture(
        deckOf({ cardAt(0), cardAt(1, 0), cardAt(2, 0) }), std::nullopt, std::nullopt);
    const WaypointState b = WaypointState::capture(
        deckOf({ cardAt(2, 0), cardAt(0), cardAt(1, 0) }), std::nullopt, std::nullopt);
    EXPECT_EQ(a, b);
    EXPECT_EQ(*Json::encode(a), *Json::encode(b));
}

} // namespace
} // namespace qh
