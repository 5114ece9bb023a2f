/*
 * Keeps an attempt's run behind a shared pointer to const, so copies of an attempt share one run,
 * and setRun swaps the pointer instead of altering the shared run. The plain constructor strips
 * nested attempts, while reading goes through keepingNested so stored nesting survives a round
 * trip.
 */
#include "Model/BuildAttempt.h"

#include "Model/BuildRun.h"

namespace qh {

namespace {

const std::shared_ptr<const BuildRun>& emptyRun()
{
    // One shared empty run serves every default-made attempt, so run() never dereferences null.
    static const auto run = std::make_shared<const BuildRun>();
    return run;
}

} // namespace

BuildAttempt::BuildAttempt()
    : m_run(emptyRun())
{
}

BuildAttempt::BuildAttempt(const QUuid& id, const BuildRun& run)
    : id(id)
{
    // The caller's run is copied first; only the stored copy loses its attempts.
    BuildRun flat = run;
    flat.attempts.reset();
    m_run = std::make_shared<const BuildRun>(std::move(flat));
}

BuildAttempt BuildAttempt::keepingNested(const QUuid& id, const BuildRun& run)
{
    BuildAttempt attempt;
    attempt.id = id;
    attempt.setRun(run);
    return attempt;
}

void BuildAttempt::setRun(const BuildRun& run)
{
    m_run = std::make_shared<const BuildRun>(run);
}

bool BuildAttempt::operator==(const BuildAttempt& other) const
{
    // Pointer equality short-cuts the shared case; otherwise the runs are compared field by field.
    return id == other.id && (m_run == other.m_run || *m_run == *other.m_run);
}

QJsonValue JsonCodec<BuildAttempt>::write(const BuildAttempt& attempt, const JsonContext& context)
{
    QJsonObject object;
    const JsonWriter writer(object, context);
    writer("id", attempt.id);
    writer("run", attempt.run());
    return object;
}

BuildAttempt JsonCodec<BuildAttempt>::read(const QJsonValue& value, const JsonContext& context)
{
    if (!value.isObject())
        detail::throwWrongType(value, "an object");
    const QJsonObject object = value.toObject();
    const JsonReader reader(object, context);
    QUuid id;
    BuildRun run;
    reader("id", id);
    reader("run", run);
    return BuildAttempt::keepingNested(id, run);
}

} // namespace qh
