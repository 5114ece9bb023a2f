#pragma once

#include "Model/Project.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QUuid>

#include <functional>
#include <limits>
#include <optional>

namespace qh {

// Which version of its folder a finished run's page is shown from: the snapshot the run
// left, once a later run in the same folder (running or done) has moved the folder on;
// else the live folder. Folders are compared after their links are resolved. The runs of
// a deck are indexed by folder once per deck change, so drawing every build card costs
// one pass over the deck and one look-up per card. GUI thread only.
class PageVersions final {
public:
    // A folder's path with its links resolved; the path cleaned when it doesn't exist.
    using Canonical = std::function<QString(const QString& folder)>;
    static QString canonicalOnDisk(const QString& folder);

    explicit PageVersions(Canonical canonical = canonicalOnDisk);

    // The snapshot the card's page is shown from, or none for the live folder. The index
    // is made again only when the deck's cards differ from those it was made from.
    std::optional<QString> version(const Project& deck, const QUuid& cardID);

private:
    // The two latest starts among a folder's running and done runs, latest first, in
    // milliseconds since 1970.
    struct Latest {
        qint64 first = std::numeric_limits<qint64>::min();
        QUuid firstCard;
        qint64 second = std::numeric_limits<qint64>::min();
    };

    // Finds each folder's latest runs, then the snapshot of every run a later one passed.
    void index(const Project& deck);
    // The folder as a small number, its links resolved once.
    int folderNumber(const QString& folder);

    Canonical m_canonical;
    QHash<QString, int> m_folders; // each folder as written, numbered by its resolved path
    QHash<QString, int> m_resolvedNumbers; // each resolved path's number
    QHash<QUuid, QString> m_shown; // the cards whose snapshot is shown, and that snapshot
    std::optional<quint64> m_indexed; // the cards indexed, by their contents' name
};

} // namespace qh
