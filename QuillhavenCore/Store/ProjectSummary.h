#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

namespace qh {

// One line of the project list.
struct ProjectSummary {
    QUuid id;
    QString name;
    QDateTime updatedAt;
    QDateTime createdAt;
    qint64 cardCount = 0;
    qint64 keptCount = 0;
    QString rootThought;
    qint64 documentCount = 0; // landed documents

    bool operator==(const ProjectSummary&) const = default;
};

} // namespace qh
