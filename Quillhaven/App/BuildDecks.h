#pragma once

#include "BuildMode/BuildDeck.h"

namespace qh {

class AppModel;

// The build manager's way into decks and to the person: the open session when it holds
// the deck, else the library store, saved at once; heights from the app's measurer.
class BuildDecks final : public BuildDeck {
public:
    explicit BuildDecks(AppModel& app)
        : m_app(app)
    {
    }

    std::optional<Project> project(const QUuid& projectID) override;
    void write(const QUuid& projectID, const QUuid& cardID, bool remeasure, bool sync,
        const std::function<void(Card&)>& change) override;
    Expected<void, QString> changeProject(
        const QUuid& projectID, const std::function<void(Project&)>& change) override;
    QList<Project> allProjects() override;
    Expected<void, QString> clearSnapshotReferences() override;
    std::optional<QUuid> openProjectID() const override;
    void notify(const QString& text, std::chrono::seconds shown, const std::optional<QString>& actionTitle,
        std::function<void()> action) override;
    void buildFinished(const QUuid& cardID) override;
    bool keptWay(const QUuid& cardID, const QString& real, const std::optional<QString>& before,
        const std::optional<QString>& after, const QList<FileChange>& changes) override;
    void open(const QUuid& projectID, const std::optional<QUuid>& focus) override;
    void requestAttention(Attention attention) override;
    void confirmOverwrite(qsizetype files, bool path, std::function<void(bool)> answer) override;
    void measure(Card& card) override;

private:
    // The open session when it holds that deck.
    class ProjectSession* sessionOn(const QUuid& projectID) const;
    // Saves a stored deck, the library's summaries refreshed either way.
    Expected<void, QString> saveStored(const Project& deck);

    AppModel& m_app;
};

} // namespace qh
