#pragma once

// The session's types by name, for headers that only hold a pointer or a reference.

namespace qh {

class AnchorStore;
class CommandCatalogue;
class DealingState;
class DeckDealing;
class OpenDeck;
class DeckSearch;
class DeckUndoCommand;
class HeightMeasurer;
class PanelState;
class ProjectSession;
class ReplayState;
class SessionEdits;
class SessionHost;
class SessionLandings;
class SessionNavigator;
class SessionOverlays;
class SessionReplay;
class SessionThinking;
class SessionViewState;
class SourceImport;

} // namespace qh
