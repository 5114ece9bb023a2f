#pragma once

#include "Model/Project.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QUuid>

#include <functional>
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
    // The two latest starts among the folder's running and done runs, latest first.
    struct Latest {
        QDateTime first;
        QUuid firstCard;
        QDateTime second;
    };

    void index(const Project& deck);
    QString canonical(const QString& folder);

    Canonical m_canonical;
    QHash<QString, QString> m_resolved; // each folder as written, resolved once
    QHash<QString, Latest> m_latest; // by resolved folder
    std::optional<quint64> m_indexed; // the cards indexed, by their contents' name
};

} // namespace qh
