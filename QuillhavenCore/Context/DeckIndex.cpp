#include "Context/DeckIndex.h"

#include "Context/CardContextText.h"
#include "Context/CardRevision.h"
#include "Context/ContextBudget.h"
#include "Context/ContextRoutes.h"
#include "Model/CardTree.h"

#include <QMutex>
#include <QMutexLocker>
#include <QThreadPool>

#include <algorithm>
#include <mutex>

namespace qh {

class DeckIndex::Views {
public:
    explicit Views(const Project& project)
        : m_cards(project.cards)
        , m_links(project.links)
    {
        // Only the few cards that need an order are sorted, so the pass stays linear in
        // the size of the deck.
        for (const Card& card : project.cards)
            take(card);
        finish();
    }

    // The views of a deck that is base's deck with the cards under `changed` changed:
    // base's lists without those cards, and those cards as they are now.
    Views(const Project& project, const Views& base, const QSet<QUuid>& changed)
        : m_cards(project.cards)
        , m_links(project.links)
    {
        const auto unchanged = [&](const QList<const Card*>& cards) {
            QList<const Card*> kept;
            kept.reserve(cards.size());
            for (const Card* card : cards) {
                if (!changed.contains(card->id))
                    kept.append(card);
            }
            return kept;
        };
        m_policy = unchanged(base.m_policy);
        m_kept = unchanged(base.m_kept);
        m_builds = unchanged(base.m_builds);
        if (base.m_root && changed.contains(base.m_root->id)) {
            // The root itself changed: another card may be the root now.
            for (const Card& card : project.cards) {
                if (isRoot(card))
                    m_root = &card;
            }
        } else {
            m_root = base.m_root;
        }
        for (const QUuid& id : changed) {
            if (const Card* card = project.cards.find(id))
                take(*card);
        }
        finish();
    }

    // The views of the deck: those of a deck indexed lately when it is the very same
    // deck, else new ones. A few are kept: several projects may be open, and worker
    // threads may still be busy with an earlier version of a deck while the session
    // already indexes the next.
    static std::shared_ptr<const Views> of(const Project& project)
    {
        static constexpr qsizetype remembered = 4;
        static QMutex lock;
        static QList<std::shared_ptr<const Views>> recent; // most recent first
        // A deck is most often the one indexed last with a card or two changed: its
        // views are made from that one's by following the changed cards.
        std::shared_ptr<const Views> base;
        std::optional<QSet<QUuid>> changed;
        {
            QMutexLocker locker(&lock);
            for (qsizetype i = 0; i < recent.size(); ++i) {
                if (recent[i]->holds(project)) {
                    recent.move(i, 0);
                    return recent.first();
                }
            }
            for (const std::shared_ptr<const Views>& views : std::as_const(recent)) {
                changed = project.cards.keysChangedFrom(views->m_cards);
                if (changed) {
                    base = views;
                    break;
                }
            }
        }
        auto built = base ? std::make_shared<const Views>(project, *base, *changed)
                          : std::make_shared<const Views>(project);
        std::shared_ptr<const Views> dropped;
        {
            QMutexLocker locker(&lock);
            recent.prepend(built);
            if (recent.size() > remembered)
                dropped = recent.takeLast();
        }
        // The views let go of may hold the last reference to an older deck's table of
        // cards: freeing thousands of entries is left to a worker, not to this thread,
        // which is often the GUI thread in the middle of a change.
        if (dropped)
            QThreadPool::globalInstance()->start(
                [dropped = std::move(dropped)]() mutable { dropped.reset(); });
        return built;
    }

    // True when the project holds exactly the cards and links these views were made from.
    bool holds(const Project& project) const
    {
        return m_cards.contents() == project.cards.contents() && m_links.isSharedWith(project.links)
            && m_links.constData() == project.links.constData() && m_links.size() == project.links.size();
    }

    const Card* root() const { return m_root; }
    const QList<const Card*>& policy() const { return m_policy; }
    const QList<const Card*>& builds() const { return m_builds; }

    const KeptCards& keptCards() const
    {
        std::call_once(m_keptCardsFound, [this] {
            m_keptCards.cards.reserve(m_kept.size());
            m_keptCards.positions.reserve(m_kept.size());
            for (const Card* card : m_kept) {
                KeptCard kept;
                kept.card = card;
                kept.scope = card->contextScope;
                kept.rankable = !card->isSetAside() && card->origin != CardOrigin::Root;
                kept.textUnits = card->title.size() + card->body.size();
                kept.firstToken = m_keptCards.tokens.size();
                m_keptCards.tokens.append(CardContextText::tokenNumbers(*card));
                kept.endToken = m_keptCards.tokens.size();
                m_keptCards.positions.insert(card->id, m_keptCards.cards.size());
                m_keptCards.cards.append(kept);
            }
        });
        return m_keptCards;
    }

    const QList<const Link*>& joinsInto(const QUuid& id) const
    {
        static const QList<const Link*> none;
        const auto found = m_joins.constFind(id);
        return found == m_joins.constEnd() ? none : found.value();
    }

    QString revision(const Card& card) const
    {
        {
            QMutexLocker locker(&m_lock);
            const auto found = m_revisions.constFind(&card);
            if (found != m_revisions.constEnd())
                return found.value();
        }
        const QString revision = CardRevision::of(card);
        QMutexLocker locker(&m_lock);
        m_revisions.insert(&card, revision);
        return revision;
    }

    QString policyLines(const QList<const Card*>& cards) const
    {
        const QByteArray key(
            reinterpret_cast<const char*>(cards.constData()), cards.size() * sizeof(const Card*));
        {
            QMutexLocker locker(&m_lock);
            const auto found = m_policyLines.constFind(key);
            if (found != m_policyLines.constEnd())
                return found.value();
        }
        QStringList lines;
        lines.reserve(cards.size());
        for (const Card* card : cards)
            lines.append(ContextRoutes::idText(card->id) + QLatin1Char(':') + revision(*card));
        const QString joined = lines.join(QLatin1Char('\n'));
        QMutexLocker locker(&m_lock);
        // Steps on many different routes under path rules could otherwise grow this
        // without end while the deck stays the same.
        if (m_policyLines.size() >= policyLinesLimit)
            m_policyLines.clear();
        m_policyLines.insert(key, joined);
        return joined;
    }

    CardText cardText(const Card& card, int purpose, const std::function<QString()>& make) const
    {
        const std::pair<const Card*, int> key { &card, purpose };
        {
            QMutexLocker locker(&m_lock);
            const auto found = m_cardTexts.constFind(key);
            if (found != m_cardTexts.constEnd())
                return found.value();
        }
        CardText made;
        made.text = make();
        made.utf8Bytes = ContextBudget::utf8Length(made.text);
        made.ref = card.ref();
        QMutexLocker locker(&m_lock);
        m_cardTexts.insert(key, made);
        return made;
    }

private:
    static constexpr qsizetype policyLinesLimit = 4096;

    bool isRoot(const Card& card) const
    {
        return card.origin == CardOrigin::Root && (!m_root || CardTree::serialOrder(&card, m_root));
    }

    void take(const Card& card)
    {
        if (isPolicyCard(card))
            m_policy.append(&card);
        if (card.kept)
            m_kept.append(&card);
        if (card.build)
            m_builds.append(&card);
        if (isRoot(card))
            m_root = &card;
    }

    void finish()
    {
        for (QList<const Card*>* cards : { &m_policy, &m_kept, &m_builds })
            std::sort(cards->begin(), cards->end(), CardTree::serialOrder);
        for (const Link& link : m_links) {
            if (link.kind == LinkKind::Bridge || link.kind == LinkKind::Synthesis)
                m_joins[link.to].append(&link);
        }
        for (auto& joins : m_joins) {
            std::stable_sort(joins.begin(), joins.end(), [](const Link* a, const Link* b) {
                if (a->from != b->from)
                    return ContextRoutes::idTextLess(a->from, b->from);
                return ContextRoutes::idTextLess(a->id, b->id);
            });
        }
    }

    // The views point into these cards, which every deck that holds the same contents
    // shares; the copy keeps them alive for a later deck made from this one. The links
    // are few: a copy keeps them alive.
    UuidMap<Card> m_cards;
    QList<Link> m_links;

    QList<const Card*> m_policy;
    QList<const Card*> m_kept;
    QList<const Card*> m_builds;
    QHash<QUuid, QList<const Link*>> m_joins;
    const Card* m_root = nullptr;

    mutable std::once_flag m_keptCardsFound;
    mutable KeptCards m_keptCards;

    mutable QMutex m_lock;
    mutable QHash<const Card*, QString> m_revisions;
    mutable QHash<QByteArray, QString> m_policyLines;
    mutable QHash<std::pair<const Card*, int>, CardText> m_cardTexts;
};

DeckIndex::DeckIndex(const Project& project)
    : m_project(project)
    , m_views(Views::of(project))
{
}

const Card* DeckIndex::root() const
{
    return m_views->root();
}

const QList<const Card*>& DeckIndex::policyCards() const
{
    return m_views->policy();
}

const DeckIndex::KeptCards& DeckIndex::keptCards() const
{
    return m_views->keptCards();
}

const QList<const Card*>& DeckIndex::buildCards() const
{
    return m_views->builds();
}

const QList<const Link*>& DeckIndex::joinsInto(const QUuid& id) const
{
    return m_views->joinsInto(id);
}

QString DeckIndex::revision(const Card& card) const
{
    return m_views->revision(card);
}

QString DeckIndex::policyLines(const QList<const Card*>& cards) const
{
    return m_views->policyLines(cards);
}

DeckIndex::CardText DeckIndex::cardText(
    const Card& card, int purpose, const std::function<QString()>& make) const
{
    return m_views->cardText(card, purpose, make);
}

bool DeckIndex::isPolicyCard(const Card& card)
{
    return card.isGroundRule() || card.decided || card.isSetAside();
}

} // namespace qh
