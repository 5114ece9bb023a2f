#include "Session/SessionLandings.h"

#include "Session/ProjectSession.h"
#include "Support/Text.h"

#include <QPointer>

namespace qh {

SessionLandings::SessionLandings(ProjectSession& session)
    : m_session(session)
{
}

// Landing chosen cards as one model-written document kept on the deck, and the edits
// and deletion of those documents.

QList<QUuid> SessionLandings::landingCandidates() const
{
    QList<QUuid> selected;
    for (const QUuid& id : m_session.m_view.selection()) {
        if (m_session.project().cards.contains(id))
            selected.append(id);
    }
    if (selected.size() >= 2)
        return selected;
    QList<QUuid> kept;
    for (const Card& card : m_session.project().keptCards())
        kept.append(card.id);
    return kept;
}

void SessionLandings::land(const QList<QUuid>& ids, const std::optional<QString>& kind)
{
    if (m_session.isDiscarded())
        return;
    QList<QUuid> found;
    for (const QUuid& id : ids) {
        if (m_session.project().cards.contains(id))
            found.append(id);
    }
    if (found.isEmpty()) {
        m_session.notify(QStringLiteral("Keep a few cards, or select some, then land them."));
        return;
    }
    if (m_session.m_panels.landing())
        return;
    if (const std::optional<AIError> readiness = m_session.readinessError()) {
        m_session.reactToError(*readiness, false);
        if (readiness->kind() == AIError::Kind::MissingKey)
            m_session.host().openSettings(SessionHost::SettingsPage::Model);
        return;
    }
    m_session.m_panels.setLanding(true);
    m_session.m_panels.setDeckOpen(false);

    // An agent program lands with the effort it deals with; a connection with its deep model.
    const Dealer dealer = m_session.makeDealer(!m_session.host().dealingSettings().agentWrites);
    const Project snapshot = m_session.project();
    // Not tracked: a landing cannot be cancelled, and closing the deck drops its answer.
    m_session.runOffThread([dealer, snapshot, found, ids, kind]() -> std::function<void(ProjectSession&)> {
        Expected<Landing, AIError> landed = dealer.land(snapshot, found, kind);
        return [landed, ids, kind](
                   ProjectSession& session) { session.landings().finishLanding(landed, ids, kind); };
    });
}

void SessionLandings::finishLanding(
    const Expected<Landing, AIError>& landed, const QList<QUuid>& ids, const std::optional<QString>& kind)
{
    if (m_session.isDiscarded())
        return;
    if (!landed) {
        m_session.m_panels.setLanding(false);
        QPointer<ProjectSession> self(&m_session);
        m_session.notify(QStringLiteral("Couldn't land this — ") + landed.error().headline().toLower() + u'.',
            QStringLiteral("Retry"), ProjectSession::noticeSeconds, [self, ids, kind] {
                if (self)
                    self->landings().land(ids, kind);
            });
        return;
    }
    // The document is headed with the kind the person asked for; the model's own word
    // for it only stands when the person left the kind to the model.
    Landing document = *landed;
    if (kind && !kind->trimmed().isEmpty())
        document.kind = *kind;
    // The deck as it is now: what changed while the model wrote stays.
    m_session.change(QStringLiteral("Land This"), [&](Project& deck) {
        QList<Landing> landings = deck.landings.value_or(QList<Landing> {});
        landings.append(document);
        deck.landings = std::move(landings);
    });
    m_session.m_panels.setLanding(false);
    m_session.m_panels.setOpenLandingID(landed->id);
}

const Landing* SessionLandings::landingWithID(const QUuid& id) const
{
    if (!m_session.project().landings)
        return nullptr;
    for (const Landing& landing : *m_session.project().landings) {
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
    m_session.change(QStringLiteral("Edit Document"), [&](Project& deck) {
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
    m_session.change(QStringLiteral("Delete Document"), [&](Project& deck) {
        if (deck.landings)
            deck.landings->removeIf([&](const Landing& landing) { return landing.id == id; });
    });
    if (m_session.m_panels.openLandingID() == id)
        m_session.m_panels.setOpenLandingID(std::nullopt);
}

void SessionLandings::setOpenLanding(const std::optional<QUuid>& id)
{
    m_session.m_panels.setOpenLandingID(id);
}

void SessionLandings::setEditingLanding(bool editing)
{
    m_session.m_panels.setEditingLanding(editing);
}

} // namespace qh
