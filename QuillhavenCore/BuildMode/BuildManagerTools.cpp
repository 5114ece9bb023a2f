// BuildManager's members for the services behind a running agent's tools: a shown page,
// evidence and the question the run waits on, each on the live run and its stored card.

#include "BuildMode/BuildManager.h"

namespace qh {

// Puts page on a live run's card: it updates the live run, signals the change, stores the page and
// announces the folder. first is true only when the run had no page before, and it is passed on to
// write.
void BuildManager::showPage(const QString& page, const QUuid& cardID)
{
    // A card with no live run is ignored; nothing is stored.
    const auto found = m_live.find(cardID);
    if (found == m_live.end())
        return;
    LiveBuild& build = found->second;
    const bool first = !build.run.preview;
    build.run.preview = page;
    changed(cardID);
    write(build.projectID, cardID, false, first, false, [page](Card& card) {
        if (card.build)
            card.build.value().preview = page;
    });
    Q_EMIT folderChanged(build.run.folder);
}

// Appends evidence to the live run's list and saves that whole list on the stored card. done
// receives true only when the save succeeded.
void BuildManager::attach(const BuildEvidence& evidence, const QUuid& cardID, const QUuid& projectID,
    std::function<void(bool attached)> done)
{
    // Any earlier project save error is cleared before this attempt.
    setProjectSaveError(std::nullopt);
    const auto found = m_live.find(cardID);
    // A card with no live run, or whose live run belongs to another project, is refused at once.
    if (found == m_live.end() || found->second.projectID != projectID) {
        done(false);
        return;
    }
    withProject(projectID,
        [evidence, cardID, projectID, done = std::move(done)](
            BuildManager& manager, const std::optional<Project>& deck) {
            const Card* card = deck ? deck->cards.find(cardID) : nullptr;
            const auto live = manager.m_live.find(cardID);
            // The live run is looked up again inside the callback, because it may have ended while
            // the project was being fetched.
            if (!card || !card->build || live == manager.m_live.end()) {
                done(false);
                return;
            }
            // The live list is the record: the stored card's may lag behind it.
            QList<BuildEvidence> list = live->second.run.evidence.value_or(QList<BuildEvidence>());
            list.append(evidence);
            manager.changeProject(
                projectID,
                [cardID, list](Project& changing) {
                    changing.cards.update(cardID, [&list](Card& stored) {
                        if (stored.build)
                            stored.build.value().evidence = list;
                    });
                },
                [cardID, list, done](BuildManager& manager, bool saved) {
                    if (!saved) {
                        done(false);
                        return;
                    }
                    // The run may have ended meanwhile; the live build is looked up again.
                    const auto still = manager.m_live.find(cardID);
                    if (still != manager.m_live.end()) {
                        still->second.run.evidence = list;
                        manager.changed(cardID);
                    }
                    done(true);
                });
        });
}

// A question sets the live activity to the waiting text, and no question clears it. changed fires
// only when the activity really differs. The stored card is written even when no live run exists.
void BuildManager::setQuestion(
    const std::optional<BuildQuestion>& question, const QUuid& cardID, const QUuid& projectID)
{
    const auto found = m_live.find(cardID);
    if (found != m_live.end()) {
        const std::optional<QString> activity
            = question ? std::optional<QString>(QStringLiteral("Waiting for your answer")) : std::nullopt;
        if (found->second.activity != activity) {
            found->second.activity = activity;
            changed(cardID);
        }
    }
    write(projectID, cardID, false, true, false, [question](Card& card) {
        if (card.build)
            card.build.value().question = question;
    });
}

} // namespace qh
