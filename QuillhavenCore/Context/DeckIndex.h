#pragma once

#include "Model/Project.h"

#include <QHash>
#include <QList>

#include <functional>
#include <memory>

namespace qh {

// The views of one deck that context steps look things up in: the cards that carry
// policy, the kept cards and the build cards, each in serial order; the bridges and
// syntheses that end at each card; the root; and the revisions worked out so far.
//
// Decks are shared values, so the views are kept for the few decks seen last and handed
// to any later index of the very same deck (the same contents of the card map and the
// same shared list of links) instead of walking every card again: a session compiles
// many steps and judges many receipts between two changes. An index may be used from
// any thread; it refers to the Project it was made from and must not outlive it.
class DeckIndex {
public:
    explicit DeckIndex(const Project& project);

    const Project& project() const { return m_project; }
    const Card* card(const QUuid& id) const { return m_project.cards.find(id); }
    const Card* root() const;

    // Ground rules, confirmed decisions and set-aside cards, ascending serial (ties by id).
    const QList<const Card*>& policyCards() const;
    const QList<const Card*>& buildCards() const;

    // One kept card as ranking sees it.
    struct KeptCard {
        const Card* card = nullptr;
        std::optional<ContextScope> scope;
        bool rankable = false; // neither set aside nor the root
        qint64 textUnits = 0; // of title and body, in UTF-16 units
        qsizetype firstToken = 0; // its word tokens in KeptCards::tokens
        qsizetype endToken = 0;
    };
    // The kept cards in one compact table, so that ranking them at a step reads the
    // table instead of every card.
    struct KeptCards {
        QList<KeptCard> cards; // ascending serial (ties by id)
        QList<int> tokens; // the numbered word tokens of every kept card, one card after another
        QHash<QUuid, qsizetype> positions; // in cards, by card id
    };
    // Found on first use: only some steps rank kept cards.
    const KeptCards& keptCards() const;

    // The bridge and synthesis links that end at the card, ordered by the text of their
    // source card's id and then of their own id.
    const QList<const Link*>& joinsInto(const QUuid& id) const;

    // The card's revision, digested at most once for this deck.
    QString revision(const Card& card) const;

    // "<id>:<revision>" for each of the cards, one per line; remembered for each distinct
    // list, since most steps of one deck are bound by the same policy cards.
    QString policyLines(const QList<const Card*>& cards) const;

    // Text made from one card of this deck for one purpose, with its size in UTF-8 bytes.
    struct CardText {
        QString text;
        qint64 utf8Bytes = 0;
        QString ref; // the card's reference, which names the items made of it
    };
    // The text made once for all steps on this deck: make() must depend only on the
    // deck, the card and the purpose.
    CardText cardText(const Card& card, int purpose, const std::function<QString()>& make) const;

    static bool isPolicyCard(const Card& card);

private:
    class Views;

    const Project& m_project;
    std::shared_ptr<const Views> m_views;
};

} // namespace qh
