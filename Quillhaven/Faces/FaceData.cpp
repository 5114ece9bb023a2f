/*
 * Gathers exactly what a card face shows, either from a stored card or from a pending slot with a
 * partly streamed card, and hashes it for image caching. A stored card's body may be cut to a
 * head, and its kicker falls back to a label built from its source document or echo. Build cards
 * drop the kicker entirely.
 */
#include "Faces/FaceData.h"

#include "Dealing/PartialCard.h"
#include "Model/Card.h"
#include "Session/PendingSlot.h"
#include "Support/CardTextSplit.h"

#include <QUrl>

namespace qh {

namespace {

// The spaced middle dot that joins the parts of an origin label, such as a kind and a host.
const QString separator = QStringLiteral(" \u00B7 ");

// The head a face shows and whether anything was left out.
std::pair<QString, bool> cutBody(const QString& body)
{
    // hasMore is set only when splitting left a non-empty remainder, so a body that fits whole
    // gives false.
    auto [head, rest] = Text::splitForCard(body, Text::cardWords);
    return { head, rest.has_value() && !rest->isEmpty() };
}

QString webHost(const QString& location)
{
    // An invalid URL gives an empty host, and the label then ends with the separator alone.
    const QUrl url(location, QUrl::StrictMode);
    if (!url.isValid())
        return {};
    return url.host().remove(QStringLiteral("www."));
}

} // namespace

FaceData::FaceData(const Card& card)
    : id(card.id)
    , kind(card.kind)
    , origin(card.origin)
    , title(card.title)
    , body(card.body)
    , kicker(card.kicker)
    , source(card.source)
    , doors(card.doors)
    , branch(int(card.branch))
    , kept(card.kept)
    , decided(card.decided)
    , width(card.width)
    , groundRule(card.groundRule.value_or(false))
    , setAside(card.setAside.value_or(false))
    , deep(card.deep.value_or(false))
    , stale(card.staleDependencies.has_value() && !card.staleDependencies->isEmpty())
    , expanded(card.expanded.value_or(false))
    , ended(card.ended)
    , webSources(card.webSources.value_or(QList<WebSource>()))
{
    if (card.contextScope)
        scopeLabel = card.contextScope->displayLabel();
    // Root and user cards always show their whole body; other cards are cut unless the person
    // expanded them.
    if (!expanded && origin != CardOrigin::Root && origin != CardOrigin::User)
        std::tie(body, hasMore) = cutBody(card.body);
    // The trimmed elaboration is kept only when it has text, which is why more is never blank.
    if (origin != CardOrigin::Root && !card.build && !card.asks && card.elaboration) {
        const QString trimmed = card.elaboration->trimmed();
        if (!trimmed.isEmpty())
            more = trimmed;
    }
    // The card's own kicker wins; otherwise the origin label is used, which may also be none.
    if (!kicker)
        kicker = originLabel(card);
    if (card.build) {
        build = BuildFace(*card.build);
        // A build shows its own kicker row, so the plain kicker is cleared even when the card had
        // one.
        kicker.reset();
    }
}

// A streaming face's origin is always Ai and its body is always cut, because streaming faces never
// count as expanded.
FaceData::FaceData(const PendingSlot& slot, const PartialCard& partial)
    : id(slot.id)
    , kind(partial.kind.value_or(CardKind::Idea))
    , origin(CardOrigin::Ai)
    , title(partial.title.value_or(QString()))
    , kicker(partial.kicker)
    , branch(int(slot.branch))
    , width(slot.rect.width())
    , streaming(true)
{
    for (int i = 0; i < partial.doors.size(); ++i) {
        Door door;
        // Preview door IDs are derived from the slot ID and the door's position, so the same door
        // keeps its ID across stream updates.
        door.id = PendingSlot::previewDoorID(slot.id, i);
        door.label = partial.doors.at(i);
        doors.append(door);
    }
    std::tie(body, hasMore) = cutBody(partial.body.value_or(QString()));
}

std::optional<QString> FaceData::originLabel(const Card& card)
{
    if (card.sourceDoc) {
        const SourceDoc& doc = *card.sourceDoc;
        switch (doc.kind) {
        case SourceDoc::Kind::Text:
            return QStringLiteral("Document");
        case SourceDoc::Kind::Web:
            return QStringLiteral("Web page") + separator + webHost(doc.location);
        case SourceDoc::Kind::Paste:
            return QStringLiteral("Pasted text");
        case SourceDoc::Kind::Pdf:
            if (!doc.pages)
                return QStringLiteral("PDF");
            // For example, a one-page PDF gives "PDF · 1 page" and a twelve-page one gives "PDF ·
            // 12 pages".
            return QStringLiteral("PDF") + separator + QString::number(*doc.pages)
                + (*doc.pages == 1 ? QStringLiteral(" page") : QStringLiteral(" pages"));
        }
    }
    // A source document takes priority over an echo; a card with neither has no origin label.
    if (card.echo)
        return QStringLiteral("From another deck") + separator + card.echo->projectName;
    return std::nullopt;
}

bool FaceData::isEnding() const
{
    if (streaming || (origin != CardOrigin::Ai && origin != CardOrigin::Bridge))
        return false;
    // An explicit ended flag decides; when it is unset, an AI or bridge card with no doors counts
    // as ending.
    return ended.value_or(doors.isEmpty());
}

QString FaceData::accessibilityStatus() const
{
    QStringList parts;
    // Only the first mark in this order is spoken: ground rule, set aside, decided, kept. The
    // scope and warning may follow, and an unmarked card gives an empty string.
    if (groundRule)
        parts << QStringLiteral("Ground rule");
    else if (setAside)
        parts << QStringLiteral("Set aside");
    else if (decided)
        parts << QStringLiteral("Decided");
    else if (kept)
        parts << QStringLiteral("Kept");
    if (scopeLabel)
        parts << *scopeLabel;
    if (stale)
        parts << QStringLiteral("Needs review: its context changed");
    return parts.join(QStringLiteral(", "));
}

namespace {

size_t hashOf(const std::optional<QString>& text, size_t seed)
{
    // The presence flag is hashed too, so an absent string and an empty one hash differently.
    return text ? qHashMulti(seed, true, *text) : qHashMulti(seed, false);
}

} // namespace

size_t qHash(const FaceData& data, size_t seed) noexcept
{
    // The seed is chained through every field in turn, so a change to any field or to the order of
    // doors changes the result.
    size_t h = qHashMulti(seed, data.id, int(data.kind), int(data.origin), data.title, data.body, data.branch,
        data.kept, data.decided, data.width, data.streaming, data.groundRule, data.setAside, data.deep);
    // ended is hashed as a presence flag plus a value, so unset, false and true all differ.
    h = qHashMulti(h, data.stale, data.foldedCount, data.hasMore, data.expanded, data.ended.has_value(),
        data.ended.value_or(false));
    for (const std::optional<QString>* text : { &data.kicker, &data.source, &data.scopeLabel, &data.more })
        h = hashOf(*text, h);
    for (const Door& door : data.doors)
        h = hashOf(
            door.operation, qHashMulti(h, door.id, door.label, door.byUser, door.targetID.value_or(QUuid())));
    for (const WebSource& web : data.webSources)
        h = qHashMulti(h, web.url, web.title, web.domain, web.snippet, web.claim);
    // Icons are hashed by their cache key rather than their pixels, so the hash changes when an
    // icon image is replaced.
    for (const QImage& icon : data.siteIcons)
        h = qHashMulti(h, icon.cacheKey());
    if (const std::optional<BuildFace>& build = data.build)
        h = qHash(*build, h);
    return h;
}

} // namespace qh
