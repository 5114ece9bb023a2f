/*
 * Builds a card face from its stored run, reducing lists to counts, and gives faces their hash.
 * The constructor leaves `version` and `live` at their defaults.
 */
#include "Faces/BuildFace.h"

#include "Model/BuildRunSummary.h"
#include "Model/BuildVerdict.h"

namespace qh {

// Only a run with both snapshots counts as having one; with no goal there are 0 criteria; with no
// earlier attempts attemptCount is 1, and two listed give 3.
BuildFace::BuildFace(const BuildRun& run)
    : status(run.status)
    , agent(run.agent)
    , startedAt(run.startedAt)
    , endedAt(run.endedAt)
    , changes(run.changes)
    , undone(run.undone)
    , notes(int(run.notes.size()))
    , preview(run.preview)
    , denied(int(run.denied.size()))
    , hasSnapshot(run.before.has_value() && run.after.has_value())
    , folder(run.folder)
    , pageHidden(run.previewHidden.value_or(false))
    , checks(run.checks.value_or(QList<BuildCheck>()))
    , variant(run.variant)
    , verification(BuildVerdict::effective(run))
    , criteriaCount(run.goal ? int(run.goal->acceptanceCriteria.size()) : 0)
    , attemptCount(int(run.attempts.value_or(QList<BuildAttempt>()).size()) + 1)
{
    // Messages and plan updates add nothing, the same rule BuildLive counts by.
    for (const BuildStep& step : run.steps)
        steps += step.kind != BuildStep::Kind::Message && step.kind != BuildStep::Kind::Plan ? 1 : 0;
    // The page is set only when BuildRunSummary gives an address for the run.
    if (const std::optional<QUrl> url = BuildRunSummary::pageURL(run))
        page = url->toString();
    // A question stored on a finished run is not carried onto the face.
    if (run.isActive())
        question = run.question;
}

// Queued and Running are the active states; these three end a run.
bool BuildFace::finished() const
{
    return status == BuildRun::Status::Done || status == BuildRun::Status::Failed
        || status == BuildRun::Status::Stopped;
}

// Changes without a count add nothing: counts 3, none and 5 give 8.
qint64 BuildFace::added() const
{
    qint64 sum = 0;
    for (const FileChange& change : changes)
        sum += change.added.value_or(0);
    return sum;
}

qint64 BuildFace::removed() const
{
    qint64 sum = 0;
    for (const FileChange& change : changes)
        sum += change.removed.value_or(0);
    return sum;
}

size_t qHash(const BuildFace& face, size_t seed) noexcept
{
    // Equal faces hash alike; the fields that change most often are enough to tell
    // unequal ones apart, and the cache compares whole faces through the card's data.
    size_t h = qHashMulti(seed, int(face.status), int(face.agent), face.startedAt, face.undone, face.notes,
        face.denied, face.hasSnapshot, face.steps, face.folder, face.pageHidden, int(face.verification),
        face.criteriaCount, face.attemptCount);
    // Missing optionals hash as their type's empty value; only `version` also mixes in whether it
    // is set.
    h = qHashMulti(h, face.endedAt.value_or(QDateTime()), face.preview.value_or(QString()),
        face.page.value_or(QString()), face.version.value_or(QString()), face.version.has_value());
    for (const FileChange& change : face.changes)
        h = qHashMulti(
            h, change.path, int(change.kind), change.added.value_or(-1), change.removed.value_or(-1));
    for (const BuildCheck& check : face.checks)
        h = qHashMulti(
            h, check.name, check.passed, check.notChecked.value_or(false), check.detail.value_or(QString()));
    if (face.question)
        h = qHashMulti(h, face.question->text, face.question->choices);
    if (face.variant)
        h = qHashMulti(h, face.variant->index, face.variant->count, face.variant->kept.value_or(false),
            face.variant->kept.has_value(), face.variant->isPath());
    // Recent live steps enter by id, title, kind and state, the fields BuildLive copies.
    const BuildLive& live = face.live;
    h = qHashMulti(h, live.headline, live.steps, live.waiting, live.ownCopy, live.stopping);
    for (const BuildStep& step : live.recent)
        h = qHashMulti(h, step.id, step.title, int(step.kind), int(step.state));
    for (const PlanItem& item : live.plan)
        h = qHashMulti(h, item.text, item.done, item.active);
    return h;
}

} // namespace qh
