#pragma once

#include "AgentTools/BuildActivity.h"
#include "Design/Theme/DeckTheme.h"
#include "Model/BuildRun.h"

#include <QSet>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace qh {

// "What it did": the run's steps grouped into facts, the agent's plan with its progress,
// and, under an opened fact, the steps behind it; an opened step shows its detail and
// output. Problems and questions come first, then the plan, then the rest. A finished
// run that recorded changed files leaves its edits to the list of changes.
class ActivitySection final : public QWidget {
    Q_OBJECT

public:
    struct State {
        QSet<QString> openFacts;
        std::optional<QString> openStep;
        bool operator==(const State&) const = default;
    };

    // The facts the section lists, in order, and whether it shows at all.
    static QList<BuildActivity::Fact> facts(const BuildActivity& activity, const BuildRun& run, bool active);
    static bool shows(const BuildRun& run, bool active);
    // Whether a fact's row opens.
    static bool expandable(const BuildActivity::Fact& fact);

    ActivitySection(const BuildRun& run, bool active, const State& state, const DeckTheme& theme,
        const QColor& accent, QWidget* parent = nullptr);

Q_SIGNALS:
    void stateChanged(const State& state);

private:
    void addFact(QVBoxLayout* column, const BuildActivity::Fact& fact);
    void addFactDetail(QVBoxLayout* column, const BuildActivity::Fact& fact);
    void addPlan(QVBoxLayout* column, const QList<PlanItem>& plan);
    void addStep(QVBoxLayout* column, const BuildStep& step);
    void addStepBox(QVBoxLayout* column, const BuildStep& step);

    State m_state;
    DeckTheme m_theme;
    QColor m_accent;
};

} // namespace qh
