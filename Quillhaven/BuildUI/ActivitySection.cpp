/*
 * Builds "What it did" from a run's steps. `BuildActivity` groups the steps into facts and an
 * optional plan, `facts` filters them, and the constructor fills one column through `addFact`,
 * `addPlan`, `addStep` and `addStepBox`. Which facts and which step show open comes from the
 * `State` passed in. A click on a row only emits `stateChanged` with a toggled copy of that
 * `State`; the widget never rearranges its own rows, so what shows open always follows the `State`
 * it was built with.
 */
#include "BuildUI/ActivitySection.h"

#include "BuildUI/ActivityRow.h"
#include "BuildUI/BuildDetailPlan.h"
#include "BuildUI/BuildDetailWords.h"
#include "BuildUI/DetailLine.h"
#include "BuildUI/DetailText.h"
#include "BuildUI/DetailWell.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace qh {

namespace {

// The indent of step rows under a fact, used for each row's indent and for the margin of an opened
// step's box.
constexpr qreal activityStepIndent = 22;

// Running outranks failed: a step that is both gets the Running state.
BuildStep activityIconStep(BuildStep::Kind kind, bool running, bool failed)
{
    BuildStep step;
    step.kind = kind;
    step.state = running ? BuildStep::State::Running
        : failed         ? BuildStep::State::Failed
                         : BuildStep::State::Ok;
    return step;
}

// A box on the well, 28 points in, 4 below.
QVBoxLayout* activityBox(QVBoxLayout* column, const DeckTheme& theme, QWidget* parent)
{
    auto* well = new DetailWell(theme, parent);
    auto* holder = new QHBoxLayout;
    holder->setContentsMargins(28, 0, 0, 4);
    holder->addWidget(well);
    column->addLayout(holder);
    return well->column();
}

} // namespace

QList<BuildActivity::Fact> ActivitySection::facts(
    const BuildActivity& activity, const BuildRun& run, bool active)
{
    // Edit facts are dropped only when the run is not active and recorded changes. A finished run
    // with 3 changes loses its edits, while an active run or a run with no changes keeps them.
    QList<BuildActivity::Fact> kept;
    for (const BuildActivity::Fact& fact : activity.facts)
        if (fact.kind != BuildStep::Kind::Edit || active || run.changes.isEmpty())
            kept.append(fact);
    return kept;
}

bool ActivitySection::shows(const BuildRun& run, bool active)
{
    const BuildActivity activity(run.steps);
    // Gives the same answer as the constructor's test for hiding, without building any widgets.
    return !facts(activity, run, active).isEmpty() || (activity.plan && !activity.plan->isEmpty());
}

bool ActivitySection::expandable(const BuildActivity::Fact& fact)
{
    // A fact opens when it names several files, has several unnamed steps, or has failures and is
    // not itself a problem. Otherwise it opens only if its first step has more to show.
    if (fact.names.size() > 1)
        return true;
    if (fact.names.isEmpty() && fact.steps.size() > 1)
        return true;
    if (!fact.failures.isEmpty() && fact.kind != BuildStep::Kind::Problem)
        return true;
    if (fact.steps.isEmpty())
        return false;
    return BuildDetailPlan::hasMore(fact.steps.first());
}

ActivitySection::ActivitySection(const BuildRun& run, bool active, const State& state, const DeckTheme& theme,
    const QColor& accent, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_theme(theme)
    , m_accent(accent)
{
    const BuildActivity activity(run.steps);
    const QList<BuildActivity::Fact> kept = facts(activity, run, active);
    const bool plan = activity.plan && !activity.plan->isEmpty();
    // With nothing to list the section hides itself and adds no children.
    if (kept.isEmpty() && !plan) {
        setVisible(false);
        return;
    }
    auto* section = DetailText::section(this, QStringLiteral("What it did"), theme);
    auto* column = new QVBoxLayout;
    column->setSpacing(1);
    section->addLayout(column);
    // Problems and questions come first, then the plan, then the remaining facts in their kept
    // order.
    const auto first = [](const BuildActivity::Fact& fact) {
        return fact.kind == BuildStep::Kind::Problem || fact.kind == BuildStep::Kind::Ask;
    };
    for (const BuildActivity::Fact& fact : kept)
        if (first(fact))
            addFact(column, fact);
    if (plan)
        addPlan(column, *activity.plan);
    for (const BuildActivity::Fact& fact : kept)
        if (!first(fact))
            addFact(column, fact);
}

void ActivitySection::addFact(QVBoxLayout* column, const BuildActivity::Fact& fact)
{
    const bool problem = fact.kind == BuildStep::Kind::Problem;
    const bool opens = expandable(fact);
    // A fact counts as open only if it can open, so a leftover id in `openFacts` for a fact that
    // no longer expands leaves it closed.
    const bool open = opens && m_state.openFacts.contains(fact.id);
    ActivityRow::Look look;
    look.icon = activityIconStep(fact.kind, fact.isRunning(), problem);
    look.title = fact.title;
    look.font = DetailText::body(m_theme, 13, problem ? std::optional(FontWeight::Semibold) : std::nullopt);
    look.color = problem ? m_theme.problem() : DetailText::faded(m_theme.ink, 0.88);
    // An Edit fact with 2 failures gets "· 2 didn't apply", and other kinds get "· N failed".
    // Problem facts never get a note.
    if (!problem && !fact.failures.isEmpty())
        look.note = QStringLiteral("\u00B7 ") + QString::number(fact.failures.size())
            + (fact.kind == BuildStep::Kind::Edit ? QStringLiteral(" didn't apply")
                                                  : QStringLiteral(" failed"));
    look.opens = opens;
    look.open = open;
    auto* row = new ActivityRow(look, m_theme, m_accent, this);
    row->setObjectName(QStringLiteral("fact-") + fact.id);
    const QString id = fact.id;
    if (opens)
        connect(row, &QAbstractButton::clicked, this, [this, id] {
            State next = m_state;
            // `remove` returns false when the id is absent, so one click toggles the id in or out.
            if (!next.openFacts.remove(id))
                next.openFacts.insert(id);
            Q_EMIT stateChanged(next);
        });
    column->addWidget(row);
    if (open) {
        addFactDetail(column, fact);
    } else if (fact.kind == BuildStep::Kind::Command && fact.steps.size() >= 2) {
        for (const BuildStep& failed : fact.failures)
            addStep(column, failed);
    }
}

void ActivitySection::addFactDetail(QVBoxLayout* column, const BuildActivity::Fact& fact)
{
    // Edit and Read facts that name files show the names as a list instead of step boxes.
    const bool files
        = (fact.kind == BuildStep::Kind::Edit || fact.kind == BuildStep::Kind::Read) && !fact.names.isEmpty();
    if (files) {
        // A single name is left out when the fact has failures; the failed steps follow in either
        // case.
        if (!(fact.names.size() == 1 && !fact.failures.isEmpty()))
            activityBox(column, m_theme, this)
                ->addWidget(DetailText::plain(QStringList(fact.names).join(QLatin1Char('\n')),
                    DetailText::mono(11.5), DetailText::faded(m_theme.ink, 0.8), this, true));
        for (const BuildStep& failed : fact.failures)
            addStep(column, failed);
        return;
    }
    // A single step shows its box directly, without a row of its own.
    if (fact.steps.size() == 1) {
        addStepBox(column, fact.steps.first());
        return;
    }
    for (const BuildStep& step : fact.steps)
        addStep(column, step);
}

void ActivitySection::addPlan(QVBoxLayout* column, const QList<PlanItem>& plan)
{
    auto* block = new QVBoxLayout;
    block->setContentsMargins(6, 4, 6, 4);
    block->setSpacing(4);
    qsizetype done = 0;
    for (const PlanItem& item : plan)
        done += item.done ? 1 : 0;
    ActivityRow::Look look;
    look.icon = activityIconStep(BuildStep::Kind::Plan, false, false);
    look.title = QStringLiteral("Its plan");
    look.font = DetailText::body(m_theme, 13);
    look.color = DetailText::faded(m_theme.ink, 0.88);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* title = new ActivityRow(look, m_theme, m_accent, this);
    title->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Fixed to its text plus 40 so the "done" count sits right after the words instead of at the
    // far end.
    title->setFixedWidth(int(QFontMetricsF(look.font).horizontalAdvance(look.title)) + 40);
    header->addWidget(title);
    header->addWidget(DetailText::plain(QStringLiteral("\u00B7 ") + QString::number(done)
            + QStringLiteral(" of ") + QString::number(plan.size()) + QStringLiteral(" done"),
        DetailText::brand(11.5, FontWeight::Medium), m_theme.muted, this));
    header->addStretch(1);
    block->addLayout(header);
    auto* items = new QVBoxLayout;
    items->setContentsMargins(28, 0, 0, 0);
    items->setSpacing(3);
    for (const PlanItem& item : plan) {
        // Done items get a filled check in the accent colour, the active item a dotted circle, and
        // the rest a plain circle.
        const QString mark = item.done ? QStringLiteral("checkmark.circle.fill")
            : item.active              ? QStringLiteral("circle.dotted")
                                       : QStringLiteral("circle");
        items->addWidget(new DetailLine(mark, item.done ? m_accent : m_theme.muted, item.text,
            DetailText::brand(12.5, FontWeight::Regular),
            item.done ? m_theme.body : DetailText::faded(m_theme.ink, 0.85), this));
    }
    block->addLayout(items);
    column->addLayout(block);
}

void ActivitySection::addStep(QVBoxLayout* column, const BuildStep& step)
{
    const bool opens = BuildDetailPlan::hasMore(step);
    // Only one step in the whole section can be open at a time.
    const bool open = opens && m_state.openStep == step.id;
    ActivityRow::Look look;
    look.icon = activityIconStep(
        step.kind, step.state == BuildStep::State::Running, step.state == BuildStep::State::Failed);
    look.title = step.title;
    look.font = DetailText::body(m_theme, 12.5);
    look.color
        = step.state == BuildStep::State::Failed ? m_theme.problem() : DetailText::faded(m_theme.ink, 0.8);
    look.opens = opens;
    look.open = open;
    look.indent = activityStepIndent;
    auto* row = new ActivityRow(look, m_theme, m_accent, this);
    row->setObjectName(QStringLiteral("step-") + step.id);
    const QString id = step.id;
    if (opens)
        connect(row, &QAbstractButton::clicked, this, [this, id] {
            State next = m_state;
            // Clicking the open step closes it; clicking another opens that one and closes the
            // first.
            next.openStep = next.openStep == id ? std::nullopt : std::optional<QString>(id);
            Q_EMIT stateChanged(next);
        });
    column->addWidget(row);
    if (open) {
        auto* indented = new QVBoxLayout;
        indented->setContentsMargins(int(activityStepIndent), 0, 0, 0);
        addStepBox(indented, step);
        column->addLayout(indented);
    }
}

void ActivitySection::addStepBox(QVBoxLayout* column, const BuildStep& step)
{
    // Detail is skipped when the title already ends with it, so the same words are not shown
    // twice.
    const bool detail = step.detail && !step.detail->isEmpty() && !step.title.endsWith(*step.detail);
    const bool output = step.output && !step.output->isEmpty();
    // With neither detail nor output, no box is added.
    if (!detail && !output)
        return;
    QVBoxLayout* inner = activityBox(column, m_theme, this);
    if (detail) {
        // Helper and Ask details are prose and use the body font; others are mono.
        const bool words = step.kind == BuildStep::Kind::Helper || step.kind == BuildStep::Kind::Ask;
        // Detail keeps its first 30 lines and output its last 40, where the end of a command's
        // output usually matters most.
        inner->addWidget(DetailText::plain(BuildDetailWords::firstLines(*step.detail, 30),
            words ? DetailText::body(m_theme, 13) : DetailText::mono(11.5),
            DetailText::faded(m_theme.ink, 0.8), this, true));
    }
    if (output)
        inner->addWidget(
            DetailText::plain(BuildDetailWords::lastLines(*step.output, 40), DetailText::mono(11),
                step.state == BuildStep::State::Failed ? DetailText::faded(m_theme.problem(), 0.9)
                                                       : m_theme.muted,
                this, true));
}

} // namespace qh
