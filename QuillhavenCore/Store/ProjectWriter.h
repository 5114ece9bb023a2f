#pragma once

#include "Model/Project.h"
#include "Store/ProjectMeta.h"
#include "Store/SQLiteDB.h"
#include "Store/SerialQueue.h"
#include "Store/StoreError.h"
#include "Support/Expected.h"
#include "Support/Json.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>
#include <vector>

namespace qh {

// Writes projects into the library's tables, one transaction each. It remembers what it
// last wrote of the few decks being worked on, so that the next save of one compares
// against values in memory and rewrites only the card and link rows that changed,
// instead of reading and encoding every row. What another connection commits makes it
// forget.
//
// Belongs to the store's queue, like the connection it writes through.
class ProjectWriter {
public:
    // Rows of a project that did not decode when it was loaded: saves keep them in the
    // file whatever the deck holds.
    struct UnreadableRows {
        QStringList cards;
        QStringList links;
    };

    explicit ProjectWriter(SQLiteDB& db);

    // The project row with the given meta bytes, then the changed card and link rows;
    // rows the deck no longer holds are deleted unless they are unreadable ones. When
    // metaReusable, the bytes are remembered as the encoding of meta.
    Expected<void, StoreError> write(const Project& project, const ProjectMeta& meta,
        const QByteArray& metaBytes, bool metaReusable, const UnreadableRows& unreadable);

    // The bytes last written for the project's meta when they encode these very fields.
    std::optional<QByteArray> writtenMeta(const QUuid& id, const ProjectMeta& fields) const;

    // Forgets what was written of a project, as when it is deleted.
    void forget(const QUuid& id);

    // The JSON bytes the library stores for a record.
    template<class T>
    static Expected<QByteArray, StoreError> payload(const T& value)
    {
        auto bytes = Json::encode(value);
        if (!bytes)
            return Unexpected(StoreError::encoding(bytes.error().message()));
        return *bytes;
    }

private:
    // What the library holds of a project this writer wrote.
    struct Written {
        UuidMap<Card> cards;
        std::vector<const Card*> order; // the values in cards, in the order of its table
        QList<Link> links;
        std::optional<QUuid> root; // the starting-thought card among cards
        // The meta fields and their stored bytes, when the bytes may be reused.
        ProjectMeta meta;
        QByteArray metaBytes;
    };
    struct CardRows;

    Expected<void, StoreError> writeCards(const Project& project, const QString& projectID,
        const CardRows& rows, const QStringList& unreadable);
    Expected<void, StoreError> writeLinks(const Project& project, const QString& projectID,
        const Written* before, const QStringList& unreadable);
    void remember(
        const Project& project, CardRows&& cards, const ProjectMeta& meta, const QByteArray& metaBytes);
    void forgetIfChangedElsewhere();

    SQLiteDB& m_db;
    QHash<QUuid, Written> m_written;
    std::optional<qint64> m_dataVersion;
    // Lets go of what was written before on a thread of its own: the previous cards may
    // be the last hold on thousands of values, and neither the caller nor the next save
    // (queued behind it on the store's queue) should wait for them to go.
    SerialQueue m_releases;
};

} // namespace qh
