#pragma once

#include "BuildUI/BuildDetail.h"
#include "Design/Theme/DeckTheme.h"
#include "OpenCard/OpenCardOverlay.h"

#include <QPointer>
#include <QWidget>

namespace qh {

class BuildCommands;
class BuildState;
class Favicons;

class Preferences;
class ProjectSession;

// The layer of the open card: exactly one overlay while the session's open card names a
// card of the deck, a fresh one for each card, its card value renewed whenever the deck
// changes; none otherwise (clearing the open card, or deleting the card, removes it at
// once, without the flight home).
class OpenCardHost final : public QWidget {
public:
    OpenCardHost(
        ProjectSession& session, Preferences& prefs, const DeckTheme& theme, QWidget* parent = nullptr);

    OpenCardOverlay* overlay() const { return m_overlay; }
    void setTheme(const DeckTheme& theme);
    // The site icons of the open card's web sources.
    void setFavicons(Favicons* favicons);
    // The live builds an opened build card follows.
    void setBuildState(const BuildState* builds);
    // Makes an opened build card's live page.
    void setPagePaneMaker(BuildDetail::PagePaneMaker maker);
    // Where an opened build card's actions go; none runs them.
    void setBuildCommands(BuildCommands* commands);
    static OpenCardOffers offersOf(const Preferences& prefs);
    // The overlay's own closing (edit saved, flight home); without one, the open card is
    // simply cleared.
    void close();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow();

    QPointer<ProjectSession> m_session;
    Preferences& m_prefs;
    DeckTheme m_theme;
    QPointer<OpenCardOverlay> m_overlay;
    QPointer<Favicons> m_favicons;
    QPointer<const BuildState> m_builds;
    BuildDetail::PagePaneMaker m_pagePane;
    BuildCommands* m_commands = nullptr;
};

} // namespace qh
