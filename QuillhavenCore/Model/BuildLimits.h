#pragma once

#include "Support/JsonCodec.h"

#include <optional>

namespace qh {

// The hard limits of a goal. Every value is brought into its range when limits are made
// or read, so no BuildLimits value is ever out of range.
class BuildLimits {
public:
    static constexpr double defaultTimeSeconds = 600;
    static constexpr qint64 defaultMaxSteps = 80;
    static constexpr qint64 defaultMaxAttempts = 1;

    // 600 seconds, no dollar limit, 80 steps and one attempt.
    BuildLimits() = default;
    BuildLimits(double timeSeconds, std::optional<double> costUSD, qint64 maxSteps, qint64 maxAttempts);

    double timeSeconds() const { return m_timeSeconds; } // 10 to 3600
    std::optional<double> costUSD() const { return m_costUSD; } // above 0, at most 100
    int maxSteps() const { return m_maxSteps; } // 1 to 1000
    int maxAttempts() const { return m_maxAttempts; } // 1 to 5

    bool operator==(const BuildLimits&) const = default;

private:
    double m_timeSeconds = defaultTimeSeconds;
    std::optional<double> m_costUSD;
    int m_maxSteps = defaultMaxSteps;
    int m_maxAttempts = defaultMaxAttempts;
};

// Every key is optional when read: a missing one takes its default, and every value
// passes through the same bounds as the constructor.
template<>
struct JsonCodec<BuildLimits> {
    static QJsonValue write(const BuildLimits& limits, const JsonContext& context);
    static BuildLimits read(const QJsonValue& value, const JsonContext& context);
};

} // namespace qh
