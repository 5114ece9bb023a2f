#pragma once

#include "Dealing/DealerProfile.h"
#include "Dealing/Schemas.h"
#include "Model/ContextOperation.h"
#include "Model/Project.h"
#include "Providers/AIRequest.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace qh::Prompts {

// The core rules every model is given.
const QString& core();
// The system text of a lens: the core rules, then the lens under its name in capitals.
QString system(const DealerProfile& profile);
// The system text of the default lens.
QString system();

const QString& webInstructions();
const QString& researchPass();

// The request with web search on, 600 more tokens and the web instructions appended.
AIRequest withWeb(AIRequest request);

// How a back end without structured output describes the schema in the prompt.
QString jsonFallback(const QString& schemaJson);
// The tokens every budget sets aside for that description.
int providerOverhead(const QJsonObject& schema);

// The text without the source documents and excerpts that the context supplied.
QString withoutSuppliedDocuments(const QString& text);

// The task texts of the dealing operations; the request builders put them after the
// compiled context.
QString dealTask(int count);
QString exploreTask(const QString& followUp, const QStringList& otherFollowUps);
QString anotherDirectionTask();
// Current follow-ups are listed only when they are to be replaced.
QString doorsTask(
    const QStringList& currentFollowUps, const QStringList& exploredTitles, bool writtenByPerson);
QString elaborateTask(bool writtenByPerson);
QString synthesisTask(int count);
// The five angles a synthesis card can take, in order.
const QStringList& synthesisKickers();

// Appended once after the excerpts of linked pages.
const QString& linkedPageInstructions();

// The opening deal for a thought typed without a deck: no compiled context and no
// receipt; the thought and its ground rules stand under their own headers.
AIRequest deal(const QString& thought, const QString& constraints, int count, const DealerProfile& profile);

// A request whose user text is the context compiled for the step followed by the task,
// with the receipt of that context and the pages its material links.
AIRequest contextRequest(const Project& project, ContextOperation operation,
    const std::optional<QUuid>& cardID, const QList<QUuid>& cardIDs, const QString& instruction,
    const QString& task, const QString& schemaName, const QJsonObject& schema, int maxTokens, int budget,
    const DealerProfile& profile, double temperature, const std::optional<QUuid>& doorID);

// The requests of the dealing operations. Those about one card or door give nothing
// when the project has no such card or door.
AIRequest deal(const Project& project, int count, const DealerProfile& profile);
std::optional<AIRequest> explore(
    const Project& project, const QUuid& cardID, const QUuid& doorID, const DealerProfile& profile);
AIRequest anotherDirection(const Project& project, const DealerProfile& profile);
std::optional<AIRequest> doorsForCard(
    const Project& project, const QUuid& cardID, bool replacing, const DealerProfile& profile);
std::optional<AIRequest> elaborate(const Project& project, const QUuid& cardID, const DealerProfile& profile);
AIRequest synthesize(
    const Project& project, const QList<QUuid>& cardIDs, int count, const DealerProfile& profile);

// The request for a bridge between the candidates' branches (schema "bridge"); the task
// lists each candidate's branch and the pairs already bridged.
AIRequest bridge(const Project& project, const QList<Card>& candidates, const DealerProfile& profile);
QString bridgeTask(const Project& project, const QList<Card>& candidates);

// Token estimate of a text: UTF-8 bytes divided by 3, rounded up, at least 1.
int estimatedTokens(const QString& text);

} // namespace qh::Prompts
