/*
 * Decides a run's verification outcome. effective settles failed and stopped runs first, then uses
 * a stored verdict when there is one, and only otherwise calls assess on the run's checks and its
 * goal's acceptance criteria.
 */
#include "Model/BuildVerdict.h"

#include <QSet>

#include <algorithm>

namespace qh::BuildVerdict {

namespace {

QString normalised(const QString& text)
{
    // NFC makes composed and decomposed spellings of the same criterion compare equal.
    return text.normalized(QString::NormalizationForm_C);
}

} // namespace

VerificationOutcome assess(
    BuildRun::Status status, const QList<BuildCheck>& checks, const QList<QString>& criteria)
{
    if (status != BuildRun::Status::Done)
        return VerificationOutcome::NeedsAttention;
    if (std::any_of(checks.cbegin(), checks.cend(), [](const BuildCheck& check) { return check.failed(); }))
        return VerificationOutcome::NeedsAttention;
    // Failed checks are tested first, so they outweigh unmade ones. An empty check list is
    // unverified even when there are no criteria.
    if (checks.isEmpty() || std::any_of(checks.cbegin(), checks.cend(), [](const BuildCheck& check) {
            return check.notChecked.value_or(false);
        }))
        return VerificationOutcome::Unverified;
    QSet<QString> covered;
    for (const BuildCheck& check : checks) {
        for (const QString& criterion : check.criteria.value_or(QList<QString> {}))
            covered.insert(normalised(criterion));
    }
    // With no criteria all_of is true, so passing checks alone verify the run. Criteria ["loads",
    // "café"] against checks naming "loads" and a decomposed "café" give Verified.
    const bool all = std::all_of(criteria.cbegin(), criteria.cend(),
        [&](const QString& criterion) { return covered.contains(normalised(criterion)); });
    return all ? VerificationOutcome::Verified : VerificationOutcome::Unverified;
}

VerificationOutcome effective(const BuildRun& run)
{
    if (run.status == BuildRun::Status::Failed || run.status == BuildRun::Status::Stopped)
        return VerificationOutcome::NeedsAttention;
    if (run.verification)
        return *run.verification;
    // A run without a goal is assessed against no criteria.
    const QList<QString> criteria = run.goal ? run.goal->acceptanceCriteria : QList<QString> {};
    return assess(run.status, run.checks.value_or(QList<BuildCheck> {}), criteria);
}

} // namespace qh::BuildVerdict
