#include "Session/ProjectSession.h"

#include "Support/Text.h"

#include <QPointer>

namespace qh {

// Landing chosen cards as one model-written document kept on the deck, and the edits
// and deletion of those documents.

QList<QUuid> ProjectSession::landingCandidates() const
{
    QList<QUuid> selected;
    for (const QUuid& id : m_view.selection()) {
        if (m_project.cards.contains(id))
            selected.append(id);
    }
    if (selected.size() >= 2)
        return selected;
    QList<QUuid> kept;
    for (const Card& card : m_project.keptCards())
        kept.append(card.id);
    return kept;
}

void ProjectSession::land(const QList<QUuid>& ids, const std::optional<QString>& kind)
{
    if (m_discarded)
        return;
    QList<QUuid> found;
    for (const QUuid& id : ids) {
        if (m_project.cards.contains(id))
            found.append(id);
    }
    if (found.isEmpty()) {
        notify(QStringLiteral("Keep a few cards, or select some, then land them."));
        return;
    }
    if (m_panels.landing())
        return;
    if (const std::optional<AIError> readiness = readinessError()) {
        reactToError(*readiness, false);
        if (readiness->kind() == AIError::Kind::MissingKey)
            m_host.openSettings(SessionHost::SettingsPage::Model);
        return;
    }
    m_panels.setLanding(true);
    m_panels.setDeckOpen(false);

    // An agent program lands with the effort it deals with; a connection with its deep model.
    const Dealer dealer = makeDealer(!m_host.dealingSettings().agentWrites);
    const Project snapshot = m_project;
    // Not tracked: a landing cannot be cancelled, and closing the deck drops its answer.
    runOffThread([dealer, snapshot, found, ids, kind]() -> std::function<void(ProjectSession&)> {
        Expected<Landing, AIError> landed = dealer.land(snapshot, found, kind);
        return [landed, ids, kind](ProjectSession& session) { session.finishLanding(landed, ids, kind); };
    });
}

void ProjectSession::finishLanding(
    const Expected<Landing, AIError>& landed, const QList<QUuid>& ids, const std::optional<QString>& kind)
{
    if (m_discarded)
        return;
    if (!landed) {
        m_panels.setLanding(false);
        QPointer<ProjectSession> self(this);
        notify(QStringLiteral("Couldn't land this — ") + landed.error().headline().toLower() + u'.',
            QStringLiteral("Retry"), noticeSeconds, [self, ids, kind] {
                if (self)
                    self->land(ids, kind);
            });
        return;
    }
    // The document is headed with the kind the person asked for; the model's own word
    // for it only stands when the person left the kind to the model.
    Landing document = *landed;
    if (kind && !kind->trimmed().isEmpty())
        document.kind = *kind;
    // The deck as it is now: what changed while the model wrote stays.
    change(QStringLiteral("Land This"), [&](Project& deck) {
        QList<Landing> landings = deck.landings.value_or(QList<Landing> {});
        landings.append(document);
        deck.landings = std::move(landings);
    });
    m_panels.setLanding(false);
    m_panels.setOpenLandingID(landed->id);
}

const Landing* ProjectSession::landingWithID(const QUuid& id) const
{
    if (!m_project.landings)
        return nullptr;
    for (const Landing& landing : *m_project.landings) {
        if (landing.id == id)
            return &landing;
    }
    return nullptr;
}

void ProjectSession::updateLanding(const QUuid& id, const QString& title, const QString& markdown)
{
    const Landing* stored = landingWithID(id);
    if (!stored)
        return;
    QString newTitle = Text::tidyTitle(title);
    if (newTitle.isEmpty())
        newTitle = stored->title;
    if (newTitle == stored->title && markdown == stored->markdown)
        return;
    change(QStringLiteral("Edit Document"), [&](Project& deck) {
        for (Landing& landing : *deck.landings) {
            if (landing.id == id) {
                landing.title = newTitle;
                landing.markdown = markdown;
                break;
            }
        }
    });
}

void ProjectSession::deleteLanding(const QUuid& id)
{
    change(QStringLiteral("Delete Document"), [&](Project& deck) {
        if (deck.landings)
            deck.landings->removeIf([&](const Landing& landing) { return landing.id == id; });
    });
    if (m_panels.openLandingID() == id)
        m_panels.setOpenLandingID(std::nullopt);
}

void ProjectSession::setOpenLanding(const std::optional<QUuid>& id)
{
    m_panels.setOpenLandingID(id);
}

void ProjectSession::setEditingLanding(bool editing)
{
    m_panels.setEditingLanding(editing);
}

} // namespace qh
