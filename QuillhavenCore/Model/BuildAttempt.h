#pragma once

#include "Support/JsonCodec.h"

#include <memory>

namespace qh {

struct BuildRun;

// One earlier attempt toward a goal: the whole run as it stood when the next attempt
// was made. A run holds its attempts and an attempt holds a run, so the run sits behind
// a shared pointer: copies stay cheap and the two types can contain each other.
class BuildAttempt {
public:
    // An attempt with an empty run, for readers to fill in.
    BuildAttempt();
    // Stores the run without attempts of its own, so attempts made this way never nest.
    BuildAttempt(const QUuid& id, const BuildRun& run);
    // Stores the run exactly as given, nested attempts included (reading, rewriting).
    static BuildAttempt keepingNested(const QUuid& id, const BuildRun& run);

    QUuid id;

    const BuildRun& run() const { return *m_run; }
    void setRun(const BuildRun& run);

    bool operator==(const BuildAttempt& other) const;

private:
    std::shared_ptr<const BuildRun> m_run;
};

template<>
struct JsonCodec<BuildAttempt> {
    static QJsonValue write(const BuildAttempt& attempt, const JsonContext& context);
    static BuildAttempt read(const QJsonValue& value, const JsonContext& context);
};

} // namespace qh
