// The services behind a running agent's tools: a shown page, evidence and the question
// the run waits on, each on the live run and its stored card.

#include "BuildMode/BuildManager.h"

namespace qh {

void BuildManager::showPage(const QString& page, const QUuid& cardID)
{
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

bool BuildManager::attach(const BuildEvidence& evidence, const QUuid& cardID, const QUuid& projectID)
{
    setProjectSaveError(std::nullopt);
    const auto found = m_live.find(cardID);
    if (found == m_live.end() || found->second.projectID != projectID)
        return false;
    const std::optional<Project> deck = project(projectID);
    const Card* card = deck ? deck->cards.find(cardID) : nullptr;
    if (!card || !card->build)
        return false;
    // The live list is the record: the stored card's may lag behind it.
    QList<BuildEvidence> list = found->second.run.evidence.value_or(QList<BuildEvidence>());
    list.append(evidence);
    if (!changeProject(projectID, [cardID, list](Project& changing) {
            changing.cards.update(cardID, [&list](Card& stored) {
                if (stored.build)
                    stored.build.value().evidence = list;
            });
        }))
        return false;
    // The deck may have been changed meanwhile; the live build is looked up again.
    const auto still = m_live.find(cardID);
    if (still != m_live.end()) {
        still->second.run.evidence = list;
        changed(cardID);
    }
    return true;
}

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
