#pragma once

#include "Model/AgentKind.h"
#include "Model/Camera.h"
#include "Model/CardComparison.h"
#include "Model/HarnessGoal.h"
#include "Model/Landing.h"
#include "Model/Project.h"
#include "Model/Waypoint.h"
#include "Support/Expected.h"
#include "Support/JsonCodec.h"

#include <QByteArray>
#include <QJsonObject>

#include <optional>

namespace qh {

// The fields of a project that live in the library's meta column rather than in rows
// of their own. Read key by key: a key that is missing, null or undecodable takes its
// default without disturbing the others.
struct ProjectMeta {
    QString constraints;
    qint64 nextSerial = 1;
    Camera camera;
    qint64 lastBridgeCheckSerial = 0;
    qint64 lastBridgeSerial = 0;
    QList<QString> bridgedPairs;
    std::optional<QString> dealerID;
    std::optional<QList<Landing>> landings;
    std::optional<qint64> lastEchoSerial;
    std::optional<QString> workspace;
    std::optional<AgentKind> buildAgent;
    std::optional<QString> buildPaths;
    std::optional<QList<Waypoint>> waypoints;
    std::optional<HarnessGoal> goal;
    std::optional<QList<CardComparison>> comparisons;
    std::optional<QString> unsentThought;

    static ProjectMeta of(const Project& project);
    void applyTo(Project& project) const;

    // What a stored meta gave: the fields that decoded, and the stored JSON of every key
    // whose value did not, so that a save can put it back instead of losing it.
    struct Decoded;
    // Fails only when the bytes are not a JSON object.
    static Expected<Decoded, JsonError> decode(const QByteArray& bytes);

    // The meta as a JSON object: the six counters and lists always, the optional fields
    // only when present.
    Expected<QJsonObject, JsonError> encode() const;

    bool operator==(const ProjectMeta&) const = default;

    template<class V>
    void describe(V& v)
    {
        Project::forEachSetting(v, *this);
    }
};

struct ProjectMeta::Decoded {
    ProjectMeta meta;
    QJsonObject undecodable; // key → the stored value that did not decode
};

} // namespace qh
