/*
 * Brings every limit into its range as the limits are made, so both the constructor and the JSON
 * reader yield only valid limits.
 */
#include "Model/BuildLimits.h"

#include <algorithm>
#include <cmath>

namespace qh {

BuildLimits::BuildLimits(
    double timeSeconds, std::optional<double> costUSD, qint64 maxSteps, qint64 maxAttempts)
    : m_timeSeconds(std::clamp(std::isfinite(timeSeconds) ? timeSeconds : defaultTimeSeconds, 10.0, 3600.0))
    , m_maxSteps(static_cast<int>(std::clamp<qint64>(maxSteps, 1, 1000)))
    , m_maxAttempts(static_cast<int>(std::clamp<qint64>(maxAttempts, 1, 5)))
{
    // A cost that is absent, NaN, infinite, zero or negative leaves no dollar limit; 250 is cut to
    // 100.
    if (costUSD && std::isfinite(*costUSD) && *costUSD > 0)
        m_costUSD = std::min(*costUSD, 100.0);
}

QJsonValue JsonCodec<BuildLimits>::write(const BuildLimits& limits, const JsonContext& context)
{
    QJsonObject object;
    const JsonWriter writer(object, context);
    writer("timeSeconds", limits.timeSeconds());
    writer("costUSD", limits.costUSD());
    writer("maxSteps", limits.maxSteps());
    writer("maxAttempts", limits.maxAttempts());
    return object;
}

BuildLimits JsonCodec<BuildLimits>::read(const QJsonValue& value, const JsonContext& context)
{
    if (!value.isObject())
        detail::throwWrongType(value, "an object");
    const QJsonObject object = value.toObject();
    const JsonReader reader(object, context);
    double timeSeconds = 0;
    std::optional<double> costUSD;
    qint64 maxSteps = 0;
    qint64 maxAttempts = 0;
    reader("timeSeconds", timeSeconds, BuildLimits::defaultTimeSeconds);
    reader("costUSD", costUSD);
    reader("maxSteps", maxSteps, BuildLimits::defaultMaxSteps);
    reader("maxAttempts", maxAttempts, BuildLimits::defaultMaxAttempts);
    return BuildLimits(timeSeconds, costUSD, maxSteps, maxAttempts);
}

} // namespace qh
