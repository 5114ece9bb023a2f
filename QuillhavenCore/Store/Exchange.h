#pragma once

#include "Model/Project.h"
#include "Support/Expected.h"
#include "Support/JsonError.h"

#include <QByteArray>
#include <QString>

namespace qh {

// Decks leaving and entering the program: the deck file, fresh identities for imported,
// duplicated and continued decks, and the Markdown outline. Stateless operations.
namespace Exchange {

// Why a deck file could not be read; the description is what the person reads.
struct ImportError {
    enum class Kind {
        NewerVersion,
        NotADeck,
    };

    Kind kind = Kind::NotADeck;
    qint64 version = 0; // the file's version, for NewerVersion

    static ImportError newerVersion(qint64 version) { return { Kind::NewerVersion, version }; }
    static ImportError notADeck() { return { Kind::NotADeck, 0 }; }

    QString description() const;

    bool operator==(const ImportError&) const = default;
};

// The file extension of deck files, and the identifier of their format and file type.
QString fileExtension();
QString formatID();
inline constexpr qint64 version = 1;

// The JSON object of a deck file around the project.
struct Envelope {
    QString format;
    qint64 version = 0;
    QDateTime exportedAt;
    Project project;

    template<class V>
    void describe(V& v)
    {
        v("format", format);
        v("version", version);
        v("exportedAt", exportedAt);
        v("project", project);
    }
};

// The bytes of a deck file: sorted keys, indented, every date in whole seconds.
Expected<QByteArray, JsonError> encode(const Project& project);

// Reads a deck file. With freshIdentity the deck and everything in it gets new ids;
// either way its build history loses all authority and the deck is repaired. A file
// with a card under a key other than the card's own id is not a deck.
Expected<Project, ImportError> decode(const QByteArray& bytes, bool freshIdentity);

// A copy with new ids for the deck and every card, link, landing, waypoint, comparison,
// goal, attempt and proposal, every reference rewritten and receipts kept as fresh as
// they were. Build authority is removed as well.
Project reidentified(const Project& project);

// A copy whose build history keeps its record but no folder, session, snapshot, active
// run or goal, open permission or proposal.
Project removingBuildAuthority(const Project& project);

// The deck as a Markdown outline a person can read anywhere.
QString markdown(const Project& project);

} // namespace Exchange
} // namespace qh
