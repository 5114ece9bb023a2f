#pragma once

#include "Model/Card.h"
#include "Model/FileChange.h"
#include "Model/Project.h"
#include "Support/Expected.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QUuid>

#include <chrono>
#include <functional>
#include <optional>

namespace qh {

// Every way the build manager and the tool endpoint reach a deck and the person. Each
// deck operation uses the open session when it holds that deck, else the library store.
// Nothing here waits: what needs the store or a save answers through a callback on the
// GUI thread, at once when the deck is in memory, later when it must be loaded or saved;
// the operations on one stored deck keep their order. The program implements it over the
// app model (App/BuildDecks), tests over decks in memory.
class BuildDeck {
public:
    using Loaded = std::function<void(std::optional<Project>)>;
    using Saved = std::function<void(Expected<void, QString>)>;

    virtual ~BuildDeck() = default;

    // The deck as the open session holds it, else as stored; nothing without it.
    virtual void project(const QUuid& projectID, Loaded then) = 0;

    // Changes one card. On the open deck the session's debounced save follows, or an
    // immediate one with `sync`; a stored deck is loaded, changed and saved (a failed save
    // is told in a notice). With `remeasure` the card's face is measured again. A missing
    // deck or card changes nothing.
    virtual void write(const QUuid& projectID, const QUuid& cardID, bool remeasure, bool sync,
        std::function<void(Card&)> change)
        = 0;

    // Changes a whole deck, stamps it and saves it; `then` hears once it is saved, or the
    // reason, for the person, when it couldn't be (the deck then stays as it was).
    virtual void changeProject(const QUuid& projectID, std::function<void(Project&)> change, Saved then) = 0;

    // Every deck of the library, the open one as the session holds it.
    virtual void allProjects(std::function<void(QList<Project>)> then) = 0;

    // Drops the before and after snapshots from every run of every deck (the snapshot
    // history was cleared); the reason when a deck couldn't be saved.
    virtual void clearSnapshotReferences(Saved then) = 0;

    // The id of the deck open in the session, if any.
    virtual std::optional<QUuid> openProjectID() const = 0;

    // A notice on the open deck, when there is one; nothing otherwise.
    virtual void notify(const QString& text, std::chrono::seconds shown,
        const std::optional<QString>& actionTitle = {}, std::function<void()> action = {})
        = 0;

    // The open session's word about a run that just ended on its deck.
    virtual void buildFinished(const QUuid& cardID) = 0;

    // Records a kept way on the open deck and saves it; `then` hears false when it
    // couldn't be saved.
    virtual void keptWay(const QUuid& cardID, const QString& real, const std::optional<QString>& before,
        const std::optional<QString>& after, const QList<FileChange>& changes, std::function<void(bool)> then)
        = 0;

    // Opens a deck and reveals a card in it.
    virtual void open(const QUuid& projectID, const std::optional<QUuid>& focus) = 0;

    // How long a request for the person's attention lasts: a finished run asks briefly;
    // a question that holds up a run asks until the window is activated.
    enum class Attention { Brief, UntilActivated };
    // Asks for the person's attention when the program is in the background.
    virtual void requestAttention(Attention attention) = 0;

    // Asks whether a way's files may replace the main folder's changed ones (`path`: the
    // way is a path's own copy); the answer comes later, on the GUI thread.
    virtual void confirmOverwrite(qsizetype files, bool path, std::function<void(bool)> answer) = 0;

    // Measures a run or proposal card's face: height, heights per theme, metrics.
    virtual void measure(Card& card) = 0;

    // The places a new card keeps clear on a deck: those of cards still being dealt on
    // the open one; none on a stored deck.
    virtual QList<QRectF> reservedPlaces(const QUuid& projectID) const
    {
        Q_UNUSED(projectID);
        return {};
    }
    // A card about to be put on a deck for the person arrives from `from` (world points)
    // when that deck is open; nothing otherwise.
    virtual void arriving(const QUuid& projectID, const QUuid& cardID, QPointF from)
    {
        Q_UNUSED(projectID);
        Q_UNUSED(cardID);
        Q_UNUSED(from);
    }
};

} // namespace qh
