#pragma once

#include "Dealing/DealerProfile.h"
#include "Session/Forward.h"
#include "Session/Motion.h"

#include <QMetaObject>
#include <QString>
#include <QUuid>
#include <QtGlobal>

#include <functional>
#include <optional>

class QObject;

namespace qh {

class SessionClock;
struct DealingSettings;
struct Project;
class TaskRunner;

// What a view reads of the open deck, the state objects it draws and the owners it asks,
// without the deck's change funnel, saving, builds or dealing operations. The session
// implements it, so a view that needs no more than this never includes the session.
class OpenDeck {
public:
    static constexpr double noticeSeconds = 5;

    virtual const Project& project() const = 0;
    // Counts every change of the deck: a view compares it to skip work on an unchanged deck.
    virtual qint64 projectRevision() const = 0;
    // Why the last save failed, while it stands.
    virtual const std::optional<QString>& saveError() const = 0;
    virtual bool reduceMotion() const = 0;
    virtual SessionClock& clock() const = 0;
    // Where background work runs.
    virtual TaskRunner& taskRunner() const = 0;
    // How cards are dealt now: the settings' and the deck's choices.
    virtual DealingSettings dealingSettings() const = 0;
    // The deck's dealer lens.
    virtual DealerProfile profile() const = 0;
    // Shows a notice and clears it `seconds` later unless a newer one replaced it.
    virtual void notify(const QString& text, const std::optional<QString>& actionTitle = std::nullopt,
        double seconds = noticeSeconds, std::function<void()> action = {})
        = 0;
    // Tells of a run that just ended on this deck when its card is out of sight.
    virtual void buildFinished(const QUuid& cardID) = 0;

    virtual const SessionViewState& view() const = 0;
    virtual const PanelState& panels() const = 0;
    virtual const DealingState& dealing() const = 0;
    virtual const DeckSearch& search() const = 0;
    virtual SessionNavigator& navigator() const = 0;
    virtual SessionOverlays& overlays() const = 0;
    virtual SessionEdits& edits() const = 0;
    virtual SessionThinking& thinking() const = 0;
    virtual SessionLandings& landings() const = 0;
    // The replay of how the deck grew.
    virtual SessionReplay& replayer() const = 0;
    // Files, pages and pasted text as source cards.
    virtual SourceImport& sources() = 0;
    // While the deck has no starting card, the starting-thought composer shows.
    virtual bool composerVisible() const = 0;
    // Runs `change` so that every signal it raises carries `motion`.
    virtual void runAnimated(const Motion& motion, const std::function<void()>& change) = 0;
    // The model's work a view may start.
    virtual DeckDealing& deals() = 0;

    // Runs `react` after each change of the deck while `context` lives; gives the
    // connection.
    virtual QMetaObject::Connection onProjectChanged(
        const QObject* context, std::function<void(Motion)> react)
        = 0;
    // The session as an object, for a guard of work that may outlive it.
    virtual QObject* lifetime() = 0;

protected:
    ~OpenDeck() = default;
};

} // namespace qh
