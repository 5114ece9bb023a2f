/*
 * Tests how BuildVerdict turns a run's status, its checks and its acceptance criteria into a
 * verification outcome, and how BuildPaths decides whether two optional variants share a lane.
 */
#include "Model/BuildPaths.h"
#include "Model/BuildVerdict.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

// A check named "Tests" with no detail; its criteria list may be absent or given.
BuildCheck check(bool passed, std::optional<QList<QString>> criteria)
{
    return BuildCheck { u"Tests"_qs, passed, {}, std::move(criteria) };
}

TEST(BuildVerdict, AssessesStatusChecksAndCriteria)
{
    using S = BuildRun::Status;
    using V = VerificationOutcome;
    struct Case {
        S status;
        QList<BuildCheck> checks;
        QList<QString> criteria;
        V expected;
    };
    // Reading the cases: a status other than Done or any failing check gives NeedsAttention, and
    // no checks gives Unverified. Passing checks are Verified only when every criterion is named
    // by some check. Criteria match after Unicode normalisation (precomposed é equals e plus an
    // accent) but not across letter case.
    const Case cases[] = {
        { S::Running, {}, {}, V::NeedsAttention },
        { S::Done, { check(true, {}), check(false, QList<QString> { u"a"_qs }) }, {}, V::NeedsAttention },
        { S::Done, {}, {}, V::Unverified },
        { S::Done, { check(true, {}) }, {}, V::Verified },
        { S::Done, { check(true, QList<QString> { u"a"_qs }), check(true, QList<QString> { u"b"_qs }) },
            { u"a"_qs, u"b"_qs }, V::Verified },
        { S::Done, { check(true, QList<QString> { u"a"_qs }) }, { u"a"_qs, u"b"_qs }, V::Unverified },
        { S::Done, { check(true, QList<QString> { u"caf\u00E9"_qs }) }, { u"cafe\u0301"_qs }, V::Verified },
        { S::Done, { check(true, QList<QString> { u"A"_qs }) }, { u"a"_qs }, V::Unverified },
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildVerdict::assess(c.status, c.checks, c.criteria), c.expected);
}

TEST(BuildVerdict, EffectiveVerdictPrefersFailureThenTheStoredVerdict)
{
    BuildRun run;
    run.status = BuildRun::Status::Stopped;
    run.verification = VerificationOutcome::Verified;
    // A Stopped run needs attention even though Verified is stored.
    EXPECT_EQ(BuildVerdict::effective(run), VerificationOutcome::NeedsAttention);
    run.status = BuildRun::Status::Done;
    EXPECT_EQ(BuildVerdict::effective(run), VerificationOutcome::Verified);
    // With no stored verdict, effective works it out from the checks and the goal's criteria.
    // Criterion "b" is named by no check, so the result is Unverified.
    run.verification.reset();
    run.checks = QList<BuildCheck> { check(true, QList<QString> { u"a"_qs }) };
    BuildGoal goal;
    goal.acceptanceCriteria = { u"a"_qs, u"b"_qs };
    run.goal = goal;
    EXPECT_EQ(BuildVerdict::effective(run), VerificationOutcome::Unverified);
}

TEST(BuildPaths, LanesMatchByGroupAndIndexUnlessKept)
{
    const QUuid group = QUuid::createUuid();
    BuildVariant way0 = BuildVariant::make(group, 0, 3, u"/w"_qs, u"plain"_qs, false);
    BuildVariant way1 = BuildVariant::make(group, 1, 3, u"/w"_qs, u"bold"_qs, false);
    BuildVariant way0Again = way0;
    way0Again.direction = u"other"_qs;
    BuildVariant kept = way1;
    kept.kept = true;
    // Two absent variants share a lane, and so do an absent one and a kept way. An unkept way is
    // on another lane. Ways match on group and index, whatever their direction text.
    EXPECT_TRUE(BuildPaths::sameLane(std::nullopt, std::nullopt));
    EXPECT_TRUE(BuildPaths::sameLane(std::nullopt, kept));
    EXPECT_FALSE(BuildPaths::sameLane(std::nullopt, way1));
    EXPECT_TRUE(BuildPaths::sameLane(way0, way0Again));
    EXPECT_FALSE(BuildPaths::sameLane(way0, way1));
}

} // namespace
} // namespace qh
