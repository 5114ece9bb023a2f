#include "Context/CardRevision.h"

#include "Context/ContextRoutes.h"
#include "Context/SharedMemo.h"
#include "Model/BuildVerdict.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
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

QJsonObject meaning(const Card& card)
{
    QJsonObject m;
    m.insert(QLatin1String("title"), card.title);
    m.insert(QLatin1String("body"), card.body);
    m.insert(QLatin1String("notes"), card.notes);
    if (card.elaboration)
        m.insert(QLatin1String("elaboration"), *card.elaboration);
    m.insert(QLatin1String("origin"), encoded(card.origin));
    m.insert(QLatin1String("kind"), encoded(card.kind));
    m.insert(QLatin1String("kept"), card.kept);
    m.insert(QLatin1String("decided"), card.decided);
    m.insert(QLatin1String("groundRule"), card.isGroundRule());
    m.insert(QLatin1String("setAside"), card.isSetAside());
    if (card.setAsideReason)
        m.insert(QLatin1String("setAsideReason"), *card.setAsideReason);
    if (card.contextScope)
        m.insert(QLatin1String("scope"), encoded(*card.contextScope));
    if (card.supersedes)
        m.insert(QLatin1String("supersedes"), ContextRoutes::idText(*card.supersedes));
    if (card.parentID)
        m.insert(QLatin1String("parentID"), ContextRoutes::idText(*card.parentID));
    if (card.viaDoorID)
        m.insert(QLatin1String("viaDoorID"), ContextRoutes::idText(*card.viaDoorID));
    if (card.source)
        m.insert(QLatin1String("source"), *card.source);
    if (card.sourceDoc)
        m.insert(QLatin1String("document"), encoded(*card.sourceDoc));
    m.insert(QLatin1String("sources"), encoded(card.allWebSources()));
    if (card.echo)
        m.insert(QLatin1String("echo"), encoded(*card.echo));
    if (card.build)
        m.insert(QLatin1String("build"), buildSummary(*card.build));
    if (card.asks && card.asks->answer)
        m.insert(QLatin1String("answer"), *card.asks->answer);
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

// Everything the meaning is made of, compared; a looser test than the digest would
// hand out a stale revision, a stricter one only costs a recomputation.
bool sameMeaning(const Card& a, const Card& b)
{
    return a.title == b.title && a.body == b.body && a.notes == b.notes && a.elaboration == b.elaboration
        && a.origin == b.origin && a.kind == b.kind && a.kept == b.kept && a.decided == b.decided
        && a.isGroundRule() == b.isGroundRule() && a.isSetAside() == b.isSetAside()
        && a.setAsideReason == b.setAsideReason && a.contextScope == b.contextScope
        && a.supersedes == b.supersedes && a.parentID == b.parentID && a.viaDoorID == b.viaDoorID
        && a.source == b.source && a.sourceDoc == b.sourceDoc && a.webSources == b.webSources
        && a.elaborationSources == b.elaborationSources && a.echo == b.echo && a.build == b.build
        && (a.asks ? a.asks->answer : std::nullopt) == (b.asks ? b.asks->answer : std::nullopt);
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
        lines.append(EnumCodec<FileChange::Kind>::encode(change.kind) + QLatin1Char(':') + change.path);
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
        EnumCodec<BuildRun::Status>::encode(run.status),
        run.undone ? QStringLiteral("true") : QStringLiteral("false"),
        joinedLines(run.notes),
        changeLines(run.changes),
        digestOf(run.checks),
        digestOf(run.goal),
        digestOf(run.evidence),
        EnumCodec<VerificationOutcome>::encode(BuildVerdict::effective(run)),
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
    if (value.isUndefined())
        return QByteArray();
    // A document holds only arrays and objects: write the value inside an array and take
    // the brackets off again.
    const QByteArray wrapped = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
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
