/*
 * Gives build mode its way into decks. Each call goes to the open session when it holds the deck,
 * so unsaved edits are kept and saved by the session. Otherwise it loads and saves the stored deck
 * synchronously on this thread, each store call inside a `ThreadGuard` waiver. Failures reach the
 * person as notices on the open deck. It also raises the window for attention and asks, without
 * blocking, before a build's files replace the person's.
 */
#include "App/BuildDecks.h"

#include "App/AppModel.h"
#include "Session/HeightMeasurer.h"
#include "Session/ProjectSession.h"
#include "Store/ProjectStore.h"
#include "Support/ThreadGuard.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

namespace qh {

namespace {

// Build mode's deck changes are kept only once they are on disk, as the session's
// durable changes are.
using Durable = ThreadGuard::Allowed;

} // namespace

// Every deck read and write checks this first, so an open deck is never overwritten from the store
// behind its session's back.
ProjectSession* BuildDecks::sessionOn(const QUuid& projectID) const
{
    ProjectSession* session = m_app.session();
    return session && session->project().id == projectID ? session : nullptr;
}

// For the open deck this is the session's copy, unsaved edits included. Without a library it is
// none.
std::optional<Project> BuildDecks::project(const QUuid& projectID)
{
    if (ProjectSession* session = sessionOn(projectID))
        return session->project();
    ProjectStore* store = m_app.store();
    if (!store)
        return std::nullopt;
    const Durable waiting(ThreadGuard::Waiver::DurableChange);
    return store->load(projectID);
}

// Expects an open library; both callers return earlier without one. The project list is refreshed
// from the store whether or not the save worked.
Expected<void, QString> BuildDecks::saveStored(const Project& deck)
{
    ProjectStore* store = m_app.store();
    const Durable waiting(ThreadGuard::Waiver::DurableChange);
    const Expected<void, StoreError> saved = store->save(deck);
    m_app.setSummaries(store->summaries());
    if (!saved)
        return Unexpected(saved.error().description());
    return {};
}

void BuildDecks::write(const QUuid& projectID, const QUuid& cardID, bool remeasure, bool sync,
    const std::function<void(Card&)>& change)
{
    // The open deck takes the change through the session. `sync` makes the session save before
    // returning instead of later.
    if (ProjectSession* session = sessionOn(projectID)) {
        session->applyBuild(cardID, remeasure, change);
        if (sync) {
            const Durable waiting(ThreadGuard::Waiver::DurableChange);
            session->flushSaveNow();
        }
        return;
    }
    if (!m_app.store())
        return;
    std::optional<Project> deck = project(projectID);
    // A deck or card removed while the build ran drops the result silently.
    if (!deck || !deck->cards.contains(cardID))
        return;
    deck->cards.update(cardID, [&](Card& card) {
        change(card);
        if (remeasure)
            measure(card);
    });
    deck->updatedAt = QDateTime::currentDateTimeUtc();
    if (const Expected<void, QString> saved = saveStored(*deck); !saved)
        notify(QStringLiteral("A build in “") + deck->name
                + QStringLiteral("” finished, but its card couldn't be saved. ") + saved.error(),
            std::chrono::seconds(14), std::nullopt, {});
}

// For the open deck the change is all or nothing: a failed save puts the previous deck back. A
// stored deck keeps no earlier copy, and its failed save is reported but not undone.
Expected<void, QString> BuildDecks::changeProject(
    const QUuid& projectID, const std::function<void(Project&)>& change)
{
    if (ProjectSession* session = sessionOn(projectID)) {
        // A discarded session refuses every change and reports its save error.
        if (session->isDiscarded())
            return Unexpected(session->saveError().value_or(QStringLiteral("The deck could not be saved.")));
        const Project previous = session->project();
        session->changeWithoutUndo(change);
        const Durable waiting(ThreadGuard::Waiver::DurableChange);
        if (session->flushSaveNow())
            return {};
        const QString reason = session->saveError().value_or(QStringLiteral("The deck could not be saved."));
        // The rollback is saved too. The first failure's reason is then set back so that it is the
        // error shown.
        session->replaceDeck(previous);
        session->flushSaveNow();
        session->setSaveError(reason);
        notify(QStringLiteral("The canvas change couldn't be saved and was not applied. ") + reason,
            std::chrono::seconds(5), std::nullopt, {});
        return Unexpected(reason);
    }
    if (!m_app.store()) {
        const QString reason = QStringLiteral("The library is unavailable.");
        notify(reason, std::chrono::seconds(5), std::nullopt, {});
        return Unexpected(reason);
    }
    std::optional<Project> deck = project(projectID);
    if (!deck)
        return Unexpected(QStringLiteral("The deck is unavailable."));
    change(*deck);
    deck->updatedAt = QDateTime::currentDateTimeUtc();
    const Expected<void, QString> saved = saveStored(*deck);
    if (!saved)
        notify(QStringLiteral("The deck couldn't be saved: ") + saved.error(), std::chrono::seconds(5),
            std::nullopt, {});
    return saved;
}

// One deck per listed summary, in the list's order; decks that fail to load are left out. The open
// deck comes as its session holds it.
QList<Project> BuildDecks::allProjects()
{
    QList<Project> decks;
    for (const ProjectSummary& summary : m_app.summaries())
        if (std::optional<Project> deck = project(summary.id))
            decks.append(std::move(*deck));
    return decks;
}

Expected<void, QString> BuildDecks::clearSnapshotReferences()
{
    const Durable waiting(ThreadGuard::Waiver::DurableChange);
    // The stored decks first: when one can't be rewritten the open deck stays as it is.
    if (ProjectStore* store = m_app.store())
        if (const Expected<void, StoreError> cleared = store->clearBuildSnapshots(); !cleared)
            return Unexpected(cleared.error().description());
    if (ProjectSession* session = m_app.session()) {
        // Not the person's change, so no undo step; the session's own failure notice
        // stands when the save fails, since the snapshots are gone either way.
        session->changeWithoutUndo([](Project& deck) { deck = deck.clearingBuildSnapshotHistory(); });
        // The result is success even when this save fails, because the stored decks are already
        // cleared.
        session->flushSaveNow();
    }
    return {};
}

std::optional<QUuid> BuildDecks::openProjectID() const
{
    if (ProjectSession* session = m_app.session())
        return session->project().id;
    return std::nullopt;
}

// With no deck open the notice is dropped.
void BuildDecks::notify(const QString& text, std::chrono::seconds shown,
    const std::optional<QString>& actionTitle, std::function<void()> action)
{
    if (ProjectSession* session = m_app.session())
        session->notify(text, actionTitle, double(shown.count()), std::move(action));
}

void BuildDecks::buildFinished(const QUuid& cardID)
{
    if (ProjectSession* session = m_app.session())
        session->buildFinished(cardID);
}

bool BuildDecks::keptWay(const QUuid& cardID, const QString& real, const std::optional<QString>& before,
    const std::optional<QString>& after, const QList<FileChange>& changes)
{
    ProjectSession* session = m_app.session();
    return session && session->keptWay(cardID, real, before, after, changes);
}

void BuildDecks::open(const QUuid& projectID, const std::optional<QUuid>& focus)
{
    m_app.open(projectID, focus);
}

void BuildDecks::requestAttention(Attention attention)
{
    // Only when no window of the application is active. The first visible top-level window is
    // alerted: until activated, or else for a second.
    if (QApplication::activeWindow())
        return;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible()) {
            // No duration: the alert stays until the window is activated.
            QApplication::alert(window, attention == Attention::UntilActivated ? 0 : 1000);
            return;
        }
}

void BuildDecks::confirmOverwrite(qsizetype files, bool path, std::function<void(bool)> answer)
{
    // Example: `files` 1 with `path` gives "this path's version of the file"; `files` 3 without it
    // gives "this way's version of the 3 files".
    const QString way = path ? QStringLiteral("path") : QStringLiteral("way");
    QWidget* window = QApplication::activeWindow();
    auto* box
        = new QMessageBox(QMessageBox::Warning, QStringLiteral("Your folder has changed in the same files"),
            QStringLiteral("Your folder has changed in the same files"), QMessageBox::NoButton, window);
    box->setInformativeText(QStringLiteral("Since this ") + way
        + QStringLiteral(" split off, your folder changed some of the same files. Use this ") + way
        + QStringLiteral("'s version of the ")
        + (files == 1 ? QStringLiteral("file") : QStringLiteral("%1 files").arg(files))
        + QStringLiteral(
            " it changed? Your folder's other files stay as they are, and you can undo it from the "
            "card."));
    QPushButton* use = box->addButton(QStringLiteral("Use Its Files"), QMessageBox::AcceptRole);
    box->addButton(QMessageBox::Cancel);
    box->setDefaultButton(use);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The GUI thread doesn't wait: the answer comes when the box closes.
    QObject::connect(box, &QMessageBox::finished, box,
        [box, use, answer = std::move(answer)](int) { answer(box->clickedButton() == use); });
    box->open();
}

void BuildDecks::measure(Card& card)
{
    const CardHeights heights = m_app.heightMeasurer()->measure(card, false);
    card.height = heights.height;
    card.themeHeights = heights.themeHeights;
    // The metrics are stamped so the stored heights say which measurements they came from.
    card.metrics = Card::currentMetrics;
}

} // namespace qh
