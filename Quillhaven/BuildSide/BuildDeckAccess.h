#pragma once

#include "BuildMode/BuildDeck.h"

#include <QHash>
#include <QObject>

namespace qh {

class AppModel;
class BuildAttention;

// The build manager's way into decks: the open session when it holds the deck, else the
// library store, through the app model's worker; heights from the app's measurer. The
// steps on one stored deck run in order: each batch waiting is loaded once, applied, and
// saved once, before the next batch is loaded. What the builds tell or ask the person
// is passed on to `attention`.
class BuildDeckAccess final : public BuildDeck {
public:
    BuildDeckAccess(AppModel& app, BuildAttention& attention)
        : m_app(app)
        , m_attention(attention)
    {
    }

    void project(const QUuid& projectID, Loaded then) override;
    void write(const QUuid& projectID, const QUuid& cardID, bool remeasure, bool sync,
        std::function<void(Card&)> change) override;
    void changeProject(const QUuid& projectID, std::function<void(Project&)> change, Saved then) override;
    void allProjects(std::function<void(QList<Project>)> then) override;
    void clearSnapshotReferences(Saved then) override;
    std::optional<QUuid> openProjectID() const override;
    void notify(const QString& text, std::chrono::seconds shown, const std::optional<QString>& actionTitle,
        std::function<void()> action) override;
    void buildFinished(const QUuid& cardID) override;
    void keptWay(const QUuid& cardID, const QString& real, const std::optional<QString>& before,
        const std::optional<QString>& after, const QList<FileChange>& changes,
        std::function<void(bool)> then) override;
    void open(const QUuid& projectID, const std::optional<QUuid>& focus) override;
    void requestAttention(Attention attention) override;
    void confirmOverwrite(qsizetype files, bool path, std::function<void(bool)> answer) override;
    void measure(Card& card) override;
    QList<QRectF> reservedPlaces(const QUuid& projectID) const override;
    void arriving(const QUuid& projectID, const QUuid& cardID, QPointF from) override;

private:
    // One step on a deck: a read, a change of one card, or a change of the whole deck.
    struct Step {
        Loaded read;
        QUuid cardID;
        bool remeasure = false;
        bool sync = false;
        std::function<void(Card&)> cardChange;
        std::function<void(Project&)> change;
        Saved saved; // told how the change's save went
    };
    // The steps waiting on one stored deck, and whether a batch is on its way.
    struct Stored {
        QList<Step> waiting;
        bool busy = false;
    };

    // The open session when it holds that deck.
    class ProjectSession* sessionOn(const QUuid& projectID) const;
    // Takes the step on the session when it holds the deck, else queues it for the store.
    void take(const QUuid& projectID, Step step);
    void onSession(ProjectSession& session, Step step);
    // Loads the next batch of a stored deck's steps, when none is on its way.
    void runStored(const QUuid& projectID);
    void applyStored(const QUuid& projectID, std::optional<Project> deck, QList<Step> steps);
    void storedSaved(const QUuid& projectID, const QString& name, const std::optional<QString>& error,
        const QList<Step>& changes);

    AppModel& m_app;
    BuildAttention& m_attention;
    QHash<QUuid, Stored> m_stored;
    // Answers from the library's worker reach this object only while it lives.
    QObject m_life;
};

} // namespace qh
