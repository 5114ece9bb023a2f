#pragma once

#include <QString>

namespace qh {

// What went wrong in the library. Every case carries the sentence the person reads;
// callers show description() unchanged.
class StoreError {
public:
    enum class Kind {
        Open, // the file could not be opened (SQLite's message)
        Sql, // a statement failed (SQLite's message or a sentence of the store)
        Damaged, // the integrity check's report
        NewerLibrary, // the library was written by a newer schema
        Incomplete, // the last load of the deck was incomplete
        File, // the file system refused (its sentence)
        Encoding, // a value could not be written as JSON (the codec's reason)
    };

    StoreError() = default;

    static StoreError open(QString message) { return { Kind::Open, std::move(message) }; }
    static StoreError sql(QString message) { return { Kind::Sql, std::move(message) }; }
    static StoreError damaged(QString report) { return { Kind::Damaged, std::move(report) }; }
    static StoreError newerLibrary() { return { Kind::NewerLibrary, {} }; }
    static StoreError incomplete() { return { Kind::Incomplete, {} }; }
    static StoreError file(QString sentence) { return { Kind::File, std::move(sentence) }; }
    static StoreError encoding(QString reason) { return { Kind::Encoding, std::move(reason) }; }

    Kind kind() const { return m_kind; }
    const QString& payload() const { return m_payload; }
    QString description() const;

    bool operator==(const StoreError&) const = default;

private:
    StoreError(Kind kind, QString payload)
        : m_kind(kind)
        , m_payload(std::move(payload))
    {
    }

    Kind m_kind = Kind::Sql;
    QString m_payload;
};

} // namespace qh
