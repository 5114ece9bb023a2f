/*
 * Keeps at most one OpenCardOverlay in step with the session's open card. follow() runs at
 * construction and whenever the open card ID or the project changes; it drops, renews or makes the
 * overlay. Favicons, build state, page pane maker and build commands are stored here and passed on
 * both to the live overlay and to each new one. Preference changes renew only the live overlay's
 * offers.
 */
#include "OpenCard/OpenCardHost.h"

#include "BuildSide/BuildState.h"
#include "Faces/Favicons.h"
#include "OpenCard/OpenCardFront.h"

#include "App/Preferences.h"
#include "OpenCard/OpenCardOverlay.h"
#include "Session/ProjectSession.h"
#include "Session/SessionOverlays.h"

namespace qh {

OpenCardHost::OpenCardHost(
    ProjectSession& session, Preferences& prefs, const DeckTheme& theme, QWidget* parent)
    : QWidget(parent)
    , m_session(&session)
    , m_prefs(prefs)
    , m_theme(theme)
{
    connect(&session.panels(), &PanelState::openCardIDChanged, this, &OpenCardHost::follow);
    connect(&session, &ProjectSession::projectChanged, this, &OpenCardHost::follow);
    const auto renewOffers = [this] {
        if (m_overlay)
            m_overlay->setOffers(offersOf(m_prefs));
    };
    // Each of these preference signals can change what offersOf returns, so each one re-sends the
    // offers to the overlay.
    for (auto changed : { &Preferences::providerKindChanged, &Preferences::modelChanged,
             &Preferences::deepModelChanged, &Preferences::agentKindChanged, &Preferences::agentModelChanged,
             &Preferences::agentModelsChanged })
        connect(&prefs, changed, this, renewOffers);
    follow();
}

OpenCardOffers OpenCardHost::offersOf(const Preferences& prefs)
{
    // "Look it up" is offered only when the provider is OpenRouter. The deep model's name is
    // passed as it is.
    return { prefs.providerKind() == ProviderConfig::Kind::OpenRouter, prefs.deepModelName() };
}

void OpenCardHost::setTheme(const DeckTheme& theme)
{
    m_theme = theme;
    // The open card keeps the look it opened with; the next one takes the new theme.
}

void OpenCardHost::close()
{
    if (m_overlay)
        m_overlay->close();
    else if (m_session)
        m_session->overlays().closeCard();
}

void OpenCardHost::setFavicons(Favicons* favicons)
{
    m_favicons = favicons;
    if (m_overlay)
        m_overlay->front()->setFavicons(favicons);
}

void OpenCardHost::resizeEvent(QResizeEvent*)
{
    if (m_overlay)
        m_overlay->setGeometry(rect());
}

void OpenCardHost::setBuildState(const BuildState* builds)
{
    m_builds = builds;
    if (m_overlay)
        m_overlay->front()->setBuildState(builds);
}

void OpenCardHost::setPagePaneMaker(BuildDetail::PagePaneMaker maker)
{
    m_pagePane = std::move(maker);
    if (m_overlay)
        m_overlay->front()->setPagePaneMaker(m_pagePane);
}

void OpenCardHost::setBuildCommands(BuildCommands* commands)
{
    m_commands = commands;
    if (m_overlay)
        m_overlay->front()->setBuildCommands(commands);
}

void OpenCardHost::follow()
{
    const std::optional<QUuid> id = m_session ? m_session->panels().openCardID() : std::nullopt;
    // card is null when there is no session, no open ID, or the ID no longer names a card in the
    // deck.
    const Card* card = id && m_session ? m_session->project().cards.find(*id) : nullptr;
    // A different card's overlay is deleted at once, with no flight home, before a fresh one is
    // made for the new card below.
    if (m_overlay && (!card || m_overlay->card().id != card->id)) {
        m_overlay->hide();
        m_overlay->deleteLater();
        m_overlay = nullptr;
    }
    if (!card)
        return;
    if (m_overlay) {
        // setCard runs only when the card's value has changed, so an unchanged deck refreshes
        // nothing.
        if (!(m_overlay->card() == *card))
            m_overlay->setCard(*card);
        return;
    }
    // A stored word that names no style falls back to Lift.
    const OpenStyle style = openStyleFromWord(m_prefs.openStyle()).value_or(OpenStyle::Lift);
    m_overlay = new OpenCardOverlay(*m_session, *card, m_theme, style, this);
    // Only setters that have been given a value are called. The new front keeps its own defaults
    // for the rest.
    if (m_favicons)
        m_overlay->front()->setFavicons(m_favicons);
    if (m_builds)
        m_overlay->front()->setBuildState(m_builds);
    if (m_commands)
        m_overlay->front()->setBuildCommands(m_commands);
    if (m_pagePane)
        m_overlay->front()->setPagePaneMaker(m_pagePane);
    m_overlay->setOffers(offersOf(m_prefs));
    // Geometry is set before appear(), because startMotion pictures the faces only once the
    // overlay's size is not empty.
    m_overlay->setGeometry(rect());
    m_overlay->appear();
    m_overlay->show();
    m_overlay->setFocus(Qt::OtherFocusReason);
}

} // namespace qh
