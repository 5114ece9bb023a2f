/*
 * Flips a card's marks (kept, ground rule, set aside with an optional reason, folded) by finding
 * the card in m_project, working out the new state from its current fields, and handing the field
 * edit to CardMarks inside change, or inside changeWithoutUndo for reason edits and ancestor
 * unfolding. The session then adds the side effects the views need: a pulse for a single newly
 * kept card, notices, dropping folded-away cards from the selection, and scrolling an unfolded
 * branch into view.
 */
#include "Session/ProjectSession.h"

#include "Session/CardMarks.h"

namespace qh {

// Card marks: keeping, ground rules, setting aside, folding. Each changes only fields of
// cards and goes through the funnel; the undo names are the ones the Edit menu shows.

namespace {

// Shown only when a card becomes a ground rule, never when the rule is removed.
const QString groundRuleNotice = QStringLiteral("Quillhaven will never steer against this card.");

} // namespace

void ProjectSession::toggleKeep(const QSet<QUuid>& ids)
{
    QList<QUuid> gathered;
    // Starts true, so the batch is removed from the deck only when every found card is already
    // kept; one unkept card makes the toggle keep them all. E.g. ids {A kept, B not}: allKept ends
    // false, keeping is true, and both end kept.
    bool allKept = true;
    for (const QUuid& id : ids) {
        // Ids with no card are skipped silently; if none remain, nothing changes and no undo entry
        // is made.
        if (const Card* card = m_project.cards.find(id)) {
            gathered.append(id);
            allKept = allKept && card->kept;
        }
    }
    if (gathered.isEmpty())
        return;
    const bool keeping = !allKept;
    // Read once so every card in the batch gets the same timestamp.
    const QDateTime now = m_clock.now();
    change(keeping ? QStringLiteral("Keep") : QStringLiteral("Remove from Deck"), [&](Project& deck) {
        for (const QUuid& id : std::as_const(gathered))
            deck.cards.update(id, [&](Card& card) { CardMarks::keep(card, keeping, now); });
    });
    // The pulse is only for keeping exactly one card, not for removals or multi-card keeps.
    if (keeping && gathered.size() == 1)
        m_dealingState.setKeptPulse(gathered.first());
}

void ProjectSession::toggleGroundRule(const QUuid& id)
{
    const Card* card = m_project.cards.find(id);
    if (!card)
        return;
    const bool making = !card->isGroundRule();
    change(making ? QStringLiteral("Make Ground Rule") : QStringLiteral("Remove Ground Rule"),
        [&](Project& deck) {
            deck.cards.update(id, [&](Card& c) { CardMarks::makeGroundRule(c, making); });
        });
    if (making)
        notify(groundRuleNotice);
}

void ProjectSession::toggleSetAside(const QUuid& id)
{
    const Card* card = m_project.cards.find(id);
    // Root cards can never be set aside.
    if (!card || card->origin == CardOrigin::Root)
        return;
    if (card->isSetAside())
        restoreFromSetAside(id);
    else
        setAside(id, std::nullopt);
}

void ProjectSession::setAside(const QUuid& id, const std::optional<QString>& reason)
{
    if (!m_project.cards.contains(id))
        return;
    // The reason is cleaned once, outside the mutation, and the same value is written to the card.
    const std::optional<QString> cleaned = CardMarks::cleanReason(reason);
    change(QStringLiteral("Set Aside"),
        [&](Project& deck) { deck.cards.update(id, [&](Card& c) { CardMarks::setAside(c, cleaned); }); });
}

void ProjectSession::restoreFromSetAside(const QUuid& id)
{
    if (!m_project.cards.contains(id))
        return;
    change(QStringLiteral("Bring Back"),
        [&](Project& deck) { deck.cards.update(id, [](Card& c) { CardMarks::bringBack(c); }); });
}

void ProjectSession::updateSetAsideReason(const QUuid& id, const QString& reason)
{
    const Card* card = m_project.cards.find(id);
    // A card with no reason compares equal to an empty reason, so clearing an already empty reason
    // is a no-op and nothing is written.
    if (!card || !card->isSetAside() || card->setAsideReason.value_or(QString()) == reason)
        return;
    // Reason edits make no undo entry; an empty reason is stored as no reason at all.
    changeWithoutUndo([&](Project& deck) {
        deck.cards.update(
            id, [&](Card& c) { c.setAsideReason = reason.isEmpty() ? std::nullopt : std::optional(reason); });
    });
}

void ProjectSession::toggleCollapse(const QUuid& id)
{
    const Card* card = m_project.cards.find(id);
    // Cards without children have nothing to fold, so the toggle does nothing.
    if (!card || m_project.children(id).isEmpty())
        return;
    const bool folding = !card->collapsed.value_or(false);
    // Title and descendants are captured before the change, so the notice and the selection
    // pruning use the branch as it was before folding.
    const QString title = card->title;
    const QList<Card> below = m_project.descendants(id);
    animate(Motion::easeOut(0.25), [&] {
        change(folding ? QStringLiteral("Collapse Branch") : QStringLiteral("Expand Branch"),
            [&](Project& deck) { deck.cards.update(id, [&](Card& c) { CardMarks::fold(c, folding); }); });
    });
    if (!folding) {
        // After expanding, the card is looked up again and its frame is united with every
        // descendant's frame, so the whole reopened branch is scrolled into view.
        QRectF branch = m_project.cards.find(id)->frame();
        for (const Card& shown : m_project.descendants(id))
            branch = branch.united(shown.frame());
        ensureVisible(branch, true);
        return;
    }
    // Folded-away cards are taken out of the selection so nothing hidden stays selected.
    QSet<QUuid> selected = m_view.selection();
    for (const Card& hidden : below)
        selected.remove(hidden.id);
    m_view.setSelection(std::move(selected));
    notify(CardMarks::foldNotice(below.size(), title));
}

void ProjectSession::expandAncestors(const QUuid& of)
{
    QList<QUuid> folded;
    for (const Card& above : m_project.path(of)) {
        // The card itself is skipped even if folded; only collapsed ancestors above it are opened,
        // so it becomes visible.
        if (above.id != of && above.collapsed.value_or(false))
            folded.append(above.id);
    }
    if (folded.isEmpty())
        return;
    // Opening ancestors makes no undo entry.
    changeWithoutUndo([&](Project& deck) {
        for (const QUuid& id : std::as_const(folded))
            deck.cards.update(id, [](Card& c) { CardMarks::fold(c, false); });
    });
}

} // namespace qh
