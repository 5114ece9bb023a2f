/*
 * Sends the build manager's reads and writes of a deck to the open session when it holds that
 * deck, and otherwise to a per-deck queue served through the app model's store. `take` chooses the
 * route. `runStored`, `applyStored` and `storedSaved` form a loop for a stored deck: one batch is
 * loaded, applied and saved while `busy` is set, then the flag is cleared and `runStored` picks up
 * the steps that arrived meanwhile. The worker's answers pass through a guard on `m_life`, so they
 * are dropped once this object is gone. The remaining methods hand their work to the attention
 * object or to the open session.
 */
#include "BuildSide/BuildDeckAccess.h"

#include "App/AppModel.h"
#include "BuildSide/BuildAttention.h"
#include "BuildSide/BuildSideKey.h"
#include "Session/HeightMeasurer.h"
#include "Session/ProjectSession.h"

#include <QPointer>

namespace qh {

// Only the single session the app model holds counts; for any other project this yields null, so
// that deck's steps go to the store.
ProjectSession* BuildDeckAccess::sessionOn(const QUuid& projectID) const
{
    ProjectSession* session = m_app.session();
    return session && session->project().id == projectID ? session : nullptr;
}

void BuildDeckAccess::project(const QUuid& projectID, Loaded then)
{
    // A step is told apart by which callable is set: `read` first, then `cardChange`, else it is a
    // whole-deck `change`.
    Step step;
    step.read = std::move(then);
    take(projectID, std::move(step));
}

void BuildDeckAccess::write(
    const QUuid& projectID, const QUuid& cardID, bool remeasure, bool sync, std::function<void(Card&)> change)
{
    Step step;
    step.cardID = cardID;
    step.remeasure = remeasure;
    step.sync = sync;
    step.cardChange = std::move(change);
    take(projectID, std::move(step));
}

void BuildDeckAccess::changeProject(const QUuid& projectID, std::function<void(Project&)> change, Saved then)
{
    Step step;
    step.change = std::move(change);
    step.saved = std::move(then);
    take(projectID, std::move(step));
}

void BuildDeckAccess::take(const QUuid& projectID, Step step)
{
    // Behind steps already waiting on the stored deck, so the order holds.
    if (ProjectSession* session = sessionOn(projectID); session && !m_stored.contains(projectID)) {
        onSession(*session, std::move(step));
        return;
    }
    // This queues even when the session already holds the deck, as long as a stored batch is still
    // pending. Once that batch ends, `runStored` hands the queue over to the session.
    m_stored[projectID].waiting.append(std::move(step));
    runStored(projectID);
}

// A step with neither `read` nor `cardChange` is taken as a deck change, and both its `change` and
// its `saved` are called.
void BuildDeckAccess::onSession(ProjectSession& session, Step step)
{
    if (step.read) {
        step.read(session.project());
        return;
    }
    if (step.cardChange) {
        BuildSideKey::writes(session).applyBuild(step.cardID, step.remeasure, step.cardChange);
        // The empty callback means the save's outcome is not reported back to the step.
        if (step.sync)
            session.saveNowThen({});
        return;
    }
    const QString couldNot = QStringLiteral("The deck could not be saved.");
    // A discarded session is not asked to save. The caller hears the session's last save error, or
    // the generic text when there is none.
    if (session.isDiscarded()) {
        step.saved(Unexpected(session.saveError().value_or(couldNot)));
        return;
    }
    // The session may be gone when the save answers. The pointer then reads null, the generic
    // reason is used, and no notice is shown.
    QPointer<ProjectSession> held(&session);
    BuildSideKey::writes(session).changeDeckAndSave(
        std::nullopt, step.change, [held, couldNot, saved = std::move(step.saved)](bool kept) {
            if (kept) {
                saved({});
                return;
            }
            const QString reason = held ? held->saveError().value_or(couldNot) : couldNot;
            if (held)
                held->notify(
                    QStringLiteral("The canvas change couldn't be saved and was not applied. ") + reason,
                    std::nullopt, 5);
            saved(Unexpected(reason));
        });
}

void BuildDeckAccess::runStored(const QUuid& projectID)
{
    const auto found = m_stored.find(projectID);
    // While `busy` is set, a batch is loading or saving, and new steps collect in `waiting`. The
    // idle step in `applyStored` or the end of `storedSaved` calls back here to take them.
    if (found == m_stored.end() || found->busy)
        return;
    // Removing the empty entry lets the next `take` go straight to the session again.
    if (found->waiting.isEmpty()) {
        m_stored.erase(found);
        return;
    }
    // Emptying `waiting` here means that steps arriving during the load form the next batch, not
    // this one.
    QList<Step> steps = std::exchange(found->waiting, {});
    // The session may have opened the deck meanwhile: it holds the deck from now on.
    if (ProjectSession* session = sessionOn(projectID)) {
        m_stored.erase(found);
        for (Step& step : steps)
            onSession(*session, std::move(step));
        return;
    }
    // Without a store, `applyStored` gets no deck. Reads receive nothing and changes with a
    // `saved` callback hear "The library is unavailable." The entry is already erased, so the
    // follow-up `runStored` returns at once.
    if (!m_app.store()) {
        m_stored.erase(found);
        applyStored(projectID, std::nullopt, std::move(steps));
        return;
    }
    // Marked `busy` before the load, so a `take` made while it runs only queues its step.
    found->busy = true;
    QPointer<QObject> life(&m_life);
    m_app.loadDeck(
        projectID, [this, life, projectID, steps = std::move(steps)](std::optional<Project> deck) mutable {
            if (life)
                applyStored(projectID, std::move(deck), std::move(steps));
        });
}

void BuildDeckAccess::applyStored(const QUuid& projectID, std::optional<Project> deck, QList<Step> steps)
{
    // Clears `busy` and tries the next batch; used on every path that does not save.
    const auto idle = [this, projectID] {
        if (const auto found = m_stored.find(projectID); found != m_stored.end())
            found->busy = false;
        runStored(projectID);
    };
    if (ProjectSession* session = sessionOn(projectID)) {
        // Opened while it loaded: the session's deck is the one to change.
        for (Step& step : steps)
            onSession(*session, std::move(step));
        idle();
        return;
    }
    // Only card or deck changes count as changed; a batch of reads alone is never saved.
    bool changed = false;
    QList<Step> saving;
    for (Step& step : steps) {
        if (step.read) {
            step.read(deck);
        } else if (!deck) {
            // The load failed. The store check tells a missing library apart from a deck it could
            // not give. Card writes carry no `saved`, so nobody hears of them.
            if (step.saved)
                step.saved(Unexpected(m_app.store() ? QStringLiteral("The deck is unavailable.")
                                                    : QStringLiteral("The library is unavailable.")));
        } else if (step.cardChange) {
            // A card that is no longer in the deck is skipped. It counts as no change, so it
            // causes no save.
            if (!deck->cards.contains(step.cardID))
                continue;
            // Remeasuring inside the update keeps the stored height in step with the changed
            // content.
            deck->cards.update(step.cardID, [&](Card& card) {
                step.cardChange(card);
                if (step.remeasure)
                    measure(card);
            });
            changed = true;
            // `saving` keeps the steps to tell once the save answers; `storedSaved` also uses it
            // to choose the notice.
            saving.append(std::move(step));
        } else {
            step.change(*deck);
            changed = true;
            saving.append(std::move(step));
        }
    }
    if (!changed) {
        idle();
        return;
    }
    // Stamped by the session clock, as the open deck's writes are.
    deck->updatedAt = m_app.clock().now();
    // The deck's name goes into the callback for the failure notice.
    QPointer<QObject> life(&m_life);
    m_app.saveDeck(*deck,
        [this, life, projectID, name = deck->name, saving = std::move(saving)](std::optional<QString> error) {
            if (life)
                storedSaved(projectID, name, error, saving);
        });
}

void BuildDeckAccess::storedSaved(const QUuid& projectID, const QString& name,
    const std::optional<QString>& error, const QList<Step>& changes)
{
    // If the batch holds any card change, the build wording is shown for 14 seconds; otherwise the
    // deck wording is shown for 5. For example, a failed batch with one card write and one deck
    // change gets the build wording.
    if (error) {
        const bool cards = std::any_of(
            changes.begin(), changes.end(), [](const Step& step) { return bool(step.cardChange); });
        if (cards)
            notify(QStringLiteral("A build in “") + name
                    + QStringLiteral("” finished, but its card couldn't be saved. ") + *error,
                std::chrono::seconds(14), std::nullopt, {});
        else
            notify(QStringLiteral("The deck couldn't be saved: ") + *error, std::chrono::seconds(5),
                std::nullopt, {});
    }
    // Each step that has a `saved` callback hears the same outcome, whether success or the error
    // text.
    for (const Step& step : changes)
        if (step.saved) {
            if (error)
                step.saved(Unexpected(*error));
            else
                step.saved({});
        }
    // The entry may already have been erased; in that case `runStored` just returns.
    if (const auto found = m_stored.find(projectID); found != m_stored.end())
        found->busy = false;
    runStored(projectID);
}

void BuildDeckAccess::allProjects(std::function<void(QList<Project>)> then)
{
    QPointer<QObject> life(&m_life);
    // The open deck is not read from the store: the session holds it as it stands, and a
    // copy read only to be replaced would cost this thread its destruction.
    const std::optional<QUuid> open = openProjectID();
    m_app.loadDecks(open, [this, life, open, then = std::move(then)](QList<Project> decks) mutable {
        if (!life)
            return;
        if (open != openProjectID()) {
            // Another deck was opened meanwhile, so the one left out is no longer held:
            // read them again.
            allProjects(std::move(then));
            return;
        }
        // Where the list holds the open deck, the session's in-memory copy takes its place.
        if (ProjectSession* session = m_app.session())
            for (Project& deck : decks)
                if (deck.id == session->project().id)
                    deck = session->project();
        then(std::move(decks));
    });
}

void BuildDeckAccess::clearSnapshotReferences(Saved then)
{
    QPointer<QObject> life(&m_life);
    // The stored decks first: when one can't be rewritten the open deck stays as it is.
    m_app.clearBuildSnapshots([this, life, then = std::move(then)](std::optional<QString> error) {
        if (error) {
            then(Unexpected(*error));
            return;
        }
        // If this object is gone, the open deck is left as it is, yet `then` still hears success.
        if (ProjectSession* session = life ? m_app.session() : nullptr) {
            // Not the person's change, so no undo step; the session's own failure notice
            // stands when the save fails, since the snapshots are gone either way.
            BuildSideKey::writes(*session).changeDeckWithoutUndo(
                [](Project& deck) { deck = deck.clearingBuildSnapshotHistory(); });
            session->saveNowThen({});
        }
        then({});
    });
}

std::optional<QUuid> BuildDeckAccess::openProjectID() const
{
    if (ProjectSession* session = m_app.session())
        return session->project().id;
    return std::nullopt;
}

void BuildDeckAccess::notify(const QString& text, std::chrono::seconds shown,
    const std::optional<QString>& actionTitle, std::function<void()> action)
{
    m_attention.notify(text, shown, actionTitle, std::move(action));
}

void BuildDeckAccess::buildFinished(const QUuid& cardID)
{
    m_attention.buildFinished(cardID);
}

void BuildDeckAccess::keptWay(const QUuid& cardID, const QString& real, const std::optional<QString>& before,
    const std::optional<QString>& after, const QList<FileChange>& changes, std::function<void(bool)> then)
{
    // Kept ways go only to the open session; with none, the answer is false.
    ProjectSession* session = m_app.session();
    if (!session) {
        then(false);
        return;
    }
    BuildSideKey::writes(*session).keptWay(cardID, real, before, after, changes, std::move(then));
}

void BuildDeckAccess::open(const QUuid& projectID, const std::optional<QUuid>& focus)
{
    m_attention.open(projectID, focus);
}

void BuildDeckAccess::requestAttention(Attention attention)
{
    m_attention.requestAttention(attention);
}

void BuildDeckAccess::confirmOverwrite(qsizetype files, bool path, std::function<void(bool)> answer)
{
    m_attention.confirmOverwrite(files, path, std::move(answer));
}

// The pending slots of the session's dealing; the list is empty when that deck isn't open.
QList<QRectF> BuildDeckAccess::reservedPlaces(const QUuid& projectID) const
{
    QList<QRectF> places;
    if (const ProjectSession* session = sessionOn(projectID))
        for (const PendingSlot& slot : session->dealing().pending())
            places.append(slot.rect);
    return places;
}

void BuildDeckAccess::arriving(const QUuid& projectID, const QUuid& cardID, QPointF from)
{
    // Ignored when the deck isn't the open one.
    if (ProjectSession* session = sessionOn(projectID))
        session->markArrived(cardID, from);
}

void BuildDeckAccess::measure(Card& card)
{
    // Height, theme heights and the metrics stamp are written from one measurement, with the stamp
    // set to `Card::currentMetrics`.
    const CardHeights heights = m_app.heightMeasurer()->measure(card, false);
    card.height = heights.height;
    card.themeHeights = heights.themeHeights;
    card.metrics = Card::currentMetrics;
}

} // namespace qh
