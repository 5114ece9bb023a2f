#include "Session/SessionLandings.h"

#include "Dealing/Dealer.h"
#include "Session/PanelState.h"
#include "Session/SessionHost.h"
#include "Session/SessionSeams.h"
#include "Session/SessionViewState.h"
#include "Support/TaskRunner.h"
#include "Support/Text.h"

#include <QPointer>

namespace qh {

SessionLandings::SessionLandings(SessionSeams& seams)
    : m_seams(seams)
{
}

// Landing chosen cards as one model-written document kept on the deck, and the edits
// and deletion of those documents.

QList<QUuid> SessionLandings::landingCandidates() const
{
    QList<QUuid> selected;
    for (const QUuid& id : m_seams.viewState().selection()) {
        if (m_seams.project().cards.contains(id))
            selected.append(id);
    }
    if (selected.size() >= 2)
        return selected;
    QList<QUuid> kept;
    for (const Card& card : m_seams.project().keptCards())
        kept.append(card.id);
    return kept;
}

void SessionLandings::land(const QList<QUuid>& ids, const std::optional<QString>& kind)
{
    if (m_seams.discarded())
        return;
    QList<QUuid> found;
    for (const QUuid& id : ids) {
        if (m_seams.project().cards.contains(id))
            found.append(id);
    }
    if (found.isEmpty()) {
        m_seams.notify(QStringLiteral("Keep a few cards, or select some, then land them."));
        return;
    }
    if (m_seams.panelState().landing())
        return;
    if (m_seams.refuseUnready())
        return;
    m_seams.panelState().setLanding(true);
    m_seams.panelState().setDeckOpen(false);

    // An agent program lands with the effort it deals with; a connection with its deep model.
    const Dealer dealer = m_seams.makeDealer(!m_seams.host().dealingSettings().agentWrites);
    const Project snapshot = m_seams.project();
    // Not tracked: a landing cannot be cancelled, and closing the deck drops its answer.
    m_seams.host().taskRunner().runFor(
        m_seams.open().lifetime(),
        [dealer, snapshot, found, kind] { return dealer.land(snapshot, found, kind); },
        [this, ids, kind](const Expected<Landing, AIError>& landed) { finishLanding(landed, ids, kind); });
}

void SessionLandings::finishLanding(
    const Expected<Landing, AIError>& landed, const QList<QUuid>& ids, const std::optional<QString>& kind)
{
    if (m_seams.discarded())
        return;
    if (!landed) {
        m_seams.panelState().setLanding(false);
        const QPointer<QObject> alive(m_seams.open().lifetime());
        m_seams.notify(QStringLiteral("Couldn't land this — ") + landed.error().headline().toLower() + u'.',
            QStringLiteral("Retry"), OpenDeck::noticeSeconds, [this, alive, ids, kind] {
                if (alive)
                    land(ids, kind);
            });
        return;
    }
    // The document is headed with the kind the person asked for; the model's own word
    // for it only stands when the person left the kind to the model.
    Landing document = *landed;
    if (kind && !kind->trimmed().isEmpty())
        document.kind = *kind;
    // The deck as it is now: what changed while the model wrote stays.
    m_seams.change(QStringLiteral("Land This"), [&](Project& deck) {
        QList<Landing> landings = deck.landings.value_or(QList<Landing> {});
        landings.append(document);
        deck.landings = std::move(landings);
    });
    m_seams.panelState().setLanding(false);
    m_seams.panelState().setOpenLandingID(landed->id);
}

const Landing* SessionLandings::landingWithID(const QUuid& id) const
{
    if (!m_seams.project().landings)
        return nullptr;
    for (const Landing& landing : *m_seams.project().landings) {
        if (landing.id == id)
            return &landing;
    }
    return nullptr;
}

void SessionLandings::updateLanding(const QUuid& id, const QString& title, const QString& markdown)
{
    const Landing* stored = landingWithID(id);
    if (!stored)
        return;
    QString newTitle = Text::tidyTitle(title);
    if (newTitle.isEmpty())
        newTitle = stored->title;
    if (newTitle == stored->title && markdown == stored->markdown)
        return;
    m_seams.change(QStringLiteral("Edit Document"), [&](Project& deck) {
        for (Landing& landing : *deck.landings) {
            if (landing.id == id) {
                landing.title = newTitle;
                landing.markdown = markdown;
                break;
            }
        }
    });
}

void SessionLandings::deleteLanding(const QUuid& id)
{
    m_seams.change(QStringLiteral("Delete Document"), [&](Project& deck) {
        if (deck.landings)
            deck.landings->removeIf([&](const Landing& landing) { return landing.id == id; });
    });
    if (m_seams.panelState().openLandingID() == id)
        m_seams.panelState().setOpenLandingID(std::nullopt);
}

void SessionLandings::setOpenLanding(const std::optional<QUuid>& id)
{
    m_seams.panelState().setOpenLandingID(id);
}

void SessionLandings::setEditingLanding(bool editing)
{
    m_seams.panelState().setEditingLanding(editing);
}

} // namespace qh
