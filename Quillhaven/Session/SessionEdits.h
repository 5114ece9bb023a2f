#pragma once

#include "Model/AgentKind.h"

#include <QPointF>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace qh {

class SessionSeams;
struct Card;

// The person's hand edits of the open deck: card marks (keeping, ground rules, setting
// aside, folding, decisions), text, notes, doors, links, drafts, deletion, the deck's
// name, own cards and the growth that follows an edit. Each goes through the session's
// change funnel.
class SessionEdits final {
public:
    explicit SessionEdits(SessionSeams& seams);
    SessionEdits(const SessionEdits&) = delete;
    SessionEdits& operator=(const SessionEdits&) = delete;

    // Marks. Ids without a card are ignored.
    void toggleKeep(const QSet<QUuid>& ids);
    void toggleGroundRule(const QUuid& id);
    void toggleSetAside(const QUuid& id);
    void setAside(const QUuid& id, const std::optional<QString>& reason);
    void restoreFromSetAside(const QUuid& id);
    // Typed reasons are kept as typed and are never undo steps.
    void updateSetAsideReason(const QUuid& id, const QString& reason);
    // A decision is never set aside.
    void toggleDecision(const QUuid& id);
    void toggleCollapse(const QUuid& id);
    // Unfolds the folded cards above `of`, never `of` itself; no undo step.
    void expandAncestors(const QUuid& of);
    // Hand edits.
    void updateCard(const QUuid& id, const QString& title, const QString& body);
    // Notes are stored per keystroke, exactly as typed, and are never undo steps.
    void setNotes(const QUuid& id, const QString& notes);
    void copyText(const QUuid& id) const;
    void addDoor(const QString& label, const QUuid& to);
    void openBack(const QUuid& id, bool focusNotes);
    void beginReply(const QUuid& to);
    // A free draft centred near a table point.
    void beginDraft(QPointF at);
    // The person's own link between two cards, unless they are one card, already linked
    // or parent and child; and taking a link off.
    void connectCards(const QUuid& a, const QUuid& b);
    void disconnectLink(const QUuid& linkID);
    // Deletes the cards with their branches; the starting card only with every card.
    void deleteCards(const QSet<QUuid>& ids);
    void rename(const QString& name);
    // The deck's ground rules as the person wrote them, an undo step "Ground Rules".
    void setGroundRules(const QString& rules);
    // The deck's own agent program and its building folder, kept without an undo step.
    void setBuildAgent(AgentKind agent);
    void setWorkspace(const QString& folder);
    // Own cards and growth.
    qint64 nextRootBranch() const;
    // Turns the open draft, if it has any text, into a card; afterwards no draft is open.
    void commitDraft();
    // Slides a card that grew over others to a free place nearby; no undo step.
    void resolveGrowth(const QUuid& id);
    // Drops from the unseen list the cards the person has seen.
    void forgetSeen();
    // A card edited by hand measured again, with or without the root row.
    void measureEdited(Card& card, bool rootRow);

private:
    SessionSeams& m_seams;
};

} // namespace qh
