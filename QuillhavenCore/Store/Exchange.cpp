#include "Store/Exchange.h"

#include "Support/Json.h"

namespace qh::Exchange {

namespace {

const JsonContext deckFileContext { DateStyle::Iso8601 };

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

    Project project = std::move(envelope->project);
    if (freshIdentity)
        project = reidentified(project);
    project = removingBuildAuthority(project);
    project.repair();
    return project;
}

} // namespace qh::Exchange
