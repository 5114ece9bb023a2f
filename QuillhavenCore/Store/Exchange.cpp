#include "Store/Exchange.h"

#include "Support/Json.h"

namespace qh::Exchange {

namespace {

const JsonContext deckFileContext { DateStyle::Iso8601 };

bool filedUnderOwnIDs(const UuidMap<Card>& cards)
{
    for (auto it = cards.begin(); it != cards.end(); ++it) {
        if (it.key() != it->id)
            return false;
    }
    return true;
}

// Every card under its own id, in the deck and in what its waypoints saved. A card under
// another key would be stored under that key and read back under its id: its children
// would lose it, and of two keys holding one card one would be lost. This program never
// writes such a file.
bool filedUnderOwnIDs(const Project& project)
{
    if (!filedUnderOwnIDs(project.cards))
        return false;
    if (project.waypoints) {
        for (const Waypoint& waypoint : *project.waypoints) {
            if (!filedUnderOwnIDs(waypoint.state.cards))
                return false;
        }
    }
    return true;
}

} // namespace

QString ImportError::description() const
{
    switch (kind) {
    case Kind::NewerVersion:
        return QStringLiteral("This deck was made by a newer version of Quillhaven.");
    case Kind::NotADeck:
        break;
    }
    return QStringLiteral("This file isn't a Quillhaven project.");
}

QString fileExtension()
{
    return QStringLiteral("quillhaven");
}

QString formatID()
{
    return QStringLiteral("app.quillhaven.deck");
}

Expected<QByteArray, JsonError> encode(const Project& project)
{
    Envelope envelope;
    envelope.format = formatID();
    envelope.version = version;
    envelope.exportedAt = QDateTime::currentDateTimeUtc();
    envelope.project = project;
    return Json::encode(envelope, deckFileContext, Json::Layout::Indented);
}

Expected<Project, ImportError> decode(const QByteArray& bytes, bool freshIdentity)
{
    auto envelope = Json::decode<Envelope>(bytes, deckFileContext);
    if (!envelope)
        return Unexpected(ImportError::notADeck());
    if (envelope->format != formatID())
        return Unexpected(ImportError::notADeck());
    if (envelope->version > version)
        return Unexpected(ImportError::newerVersion(envelope->version));
    if (!filedUnderOwnIDs(envelope->project))
        return Unexpected(ImportError::notADeck());

    Project project = std::move(envelope->project);
    if (freshIdentity)
        project = reidentified(project);
    project = removingBuildAuthority(project);
    project.repair();
    return project;
}

} // namespace qh::Exchange
