#include "Context/CardRevision.h"

#include "Context/ContextRoutes.h"
#include "Context/SharedMemo.h"
#include "Model/BuildVerdict.h"

#include <QCryptographicHash>
#include <QJsonObject>

#include <memory>

namespace qh::CardRevision {

namespace {

const JsonContext canonicalContext { DateStyle::SecondsSince1970 };

template<class T>
QJsonValue encoded(const T& value)
{
    auto result = Json::encodeValue(value, canonicalContext);
    if (!result)
        throw result.error();
    return *result;
}

QString joinedLines(const QList<QString>& lines)
{
    return QStringList(lines).join(QLatin1Char('\n'));
}

// A card's web sources: compared list by list, written merged.
struct WebSourcesOf {
    const Card& card;

    bool operator==(const WebSourcesOf& other) const
    {
        return card.webSources == other.card.webSources
            && card.elaborationSources == other.card.elaborationSources;
    }
};

std::optional<QString> answerOf(const Card& card)
{
    return card.asks ? card.asks->answer : std::nullopt;
}

// Everything a card's meaning is made of, each part once: meaning() writes the parts of
// one card, sameMeaning() compares the parts of two. A part is compared as the card keeps
// it, which may be stricter than the digest of what is written but never looser.
template<class F, class... Cards>
void forEachMeaningPart(F&& f, const Cards&... cards)
{
    f("title", cards.title...);
    f("body", cards.body...);
    f("notes", cards.notes...);
    f("elaboration", cards.elaboration...);
    f("origin", cards.origin...);
    f("kind", cards.kind...);
    f("kept", cards.kept...);
    f("decided", cards.decided...);
    f("groundRule", cards.isGroundRule()...);
    f("setAside", cards.isSetAside()...);
    f("setAsideReason", cards.setAsideReason...);
    f("scope", cards.contextScope...);
    f("supersedes", cards.supersedes...);
    f("parentID", cards.parentID...);
    f("viaDoorID", cards.viaDoorID...);
    f("source", cards.source...);
    f("document", cards.sourceDoc...);
    f("sources", WebSourcesOf { cards }...);
    f("echo", cards.echo...);
    f("build", cards.build...);
    f("answer", answerOf(cards)...);
}

// An absent part is left out of the meaning.
template<class T>
bool present(const T&)
{
    return true;
}

template<class T>
bool present(const std::optional<T>& part)
{
    return part.has_value();
}

template<class T>
bool present(const SharedOptional<T>& part)
{
    return part.has_value();
}

template<class T>
QJsonValue written(const T& part)
{
    return encoded(part);
}

QJsonValue written(const QString& text)
{
    return text;
}

QJsonValue written(bool flag)
{
    return flag;
}

QJsonValue written(const QUuid& id)
{
    return ContextRoutes::idText(id);
}

QJsonValue written(const WebSourcesOf& sources)
{
    return encoded(sources.card.allWebSources());
}

QJsonValue written(const BuildRun& run)
{
    return buildSummary(run);
}

template<class T>
QJsonValue written(const std::optional<T>& part)
{
    return written(*part);
}

template<class T>
QJsonValue written(const SharedOptional<T>& part)
{
    return written(*part);
}

QJsonObject meaning(const Card& card)
{
    QJsonObject m;
    forEachMeaningPart(
        [&m](const char* key, const auto& part) {
            if (present(part))
                m.insert(QLatin1String(key), written(part));
        },
        card);
    return m;
}

QString computed(const Card& card)
{
    try {
        return digest(meaning(card));
    } catch (const JsonError&) {
        return digest(QJsonValue(QJsonValue::Undefined));
    }
}

bool sameMeaning(const Card& a, const Card& b)
{
    bool same = true;
    forEachMeaningPart([&same](const char*, const auto& x, const auto& y) { same = same && x == y; }, a, b);
    return same;
}

// Revisions of the cards seen last, so that a session that checks every receipt after
// each change digests only the cards that changed. An entry counts only while the card
// still means the same.
struct RememberedRevision {
    Card card;
    QString revision;
};

// Entries are shared, so that looking one up does not copy the card it holds.
SharedMemo<QUuid, std::shared_ptr<const RememberedRevision>>& revisionMemo()
{
    static SharedMemo<QUuid, std::shared_ptr<const RememberedRevision>> memo(65536);
    return memo;
}

QString changeLines(const QList<FileChange>& changes)
{
    QStringList lines;
    for (const FileChange& change : changes)
        lines.append(enumCodec<FileChange::Kind>.encode(change.kind) + QLatin1Char(':') + change.path);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

QString of(const Card& card)
{
    const auto known = revisionMemo().find(card.id);
    if (known && sameMeaning((*known)->card, card))
        return (*known)->revision;
    const QString revision = computed(card);
    revisionMemo().store(
        card.id, std::make_shared<const RememberedRevision>(RememberedRevision { card, revision }));
    return revision;
}

QString buildSummary(const BuildRun& run)
{
    const std::optional<BuildVariant>& variant = run.variant;
    const QStringList parts {
        run.folder,
        run.instruction,
        enumCodec<BuildRun::Status>.encode(run.status),
        run.undone ? QStringLiteral("true") : QStringLiteral("false"),
        joinedLines(run.notes),
        changeLines(run.changes),
        digestOf(run.checks),
        digestOf(run.goal),
        digestOf(run.evidence),
        enumCodec<VerificationOutcome>.encode(BuildVerdict::effective(run)),
        digestOf(run.acceptedAt),
        run.limitReason.value_or(QString()),
        variant ? ContextRoutes::idText(variant->group) : QString(),
        variant ? QString::number(variant->index) : QStringLiteral("-1"),
        variant && variant->kept.value_or(false) ? QStringLiteral("true") : QStringLiteral("false"),
    };
    return parts.join(QLatin1Char('|'));
}

QByteArray canonicalJson(const QJsonValue& value)
{
    return Json::serializeValue(value);
}

QString digest(const QJsonValue& value)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(canonicalJson(value), QCryptographicHash::Sha256).toHex());
}

qsizetype cachedRevisionCount()
{
    return revisionMemo().size();
}

} // namespace qh::CardRevision
