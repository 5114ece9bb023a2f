#pragma once

#include "BuildMode/LiveBuild.h"
#include "Model/BuildQuestion.h"
#include "Model/BuildStep.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

namespace qh {

// What the live builds show while they last: every queued or running run, the steps each
// has taken, the question each waits on and the page each previews, all keyed by the
// build card. A setter signals only when the value really changes; `publish` sets every
// field from the runs as the build manager holds them.
class BuildState final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Queued and running builds, earliest started first.
    const QList<LiveBuild>& runs() const { return m_runs; }
    const QHash<QUuid, QList<BuildStep>>& steps() const { return m_steps; }
    const QHash<QUuid, BuildQuestion>& questions() const { return m_questions; }
    const QHash<QUuid, QString>& previews() const { return m_previews; }

    // The live build of that card, or none.
    const LiveBuild* run(const QUuid& cardID) const;

    // Only the build controller calls these: it alone holds this object other than const.
    void publish(const QList<LiveBuild>& runs);
    void setRuns(QList<LiveBuild> value);
    void setSteps(QHash<QUuid, QList<BuildStep>> value);
    void setQuestions(QHash<QUuid, BuildQuestion> value);
    void setPreviews(QHash<QUuid, QString> value);

Q_SIGNALS:
    void runsChanged();
    void stepsChanged();
    void questionsChanged();
    void previewsChanged();

private:
    QList<LiveBuild> m_runs;
    QHash<QUuid, QList<BuildStep>> m_steps;
    QHash<QUuid, BuildQuestion> m_questions;
    QHash<QUuid, QString> m_previews;
};

} // namespace qh
