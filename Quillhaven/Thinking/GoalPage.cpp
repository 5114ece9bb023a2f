/*
 * Holds the form for a build agent's goal and, below it, the deck's current goal with its runs.
 * Every control writes its value straight into the sheet's shared State, and the constructor reads
 * the controls back from that State. A page rebuilt by the sheet therefore shows what was entered
 * before. follow() derives the enabled state of the start button and the repair toggle from that
 * State. refresh() calls follow() and then rebuilds the current-goal section from the project's
 * goal and the cards whose build run belongs to it. Each GoalRunRow in that section closes the
 * panel and opens its card when clicked.
 */
#include "Thinking/GoalPage.h"

#include "Controls/Hairline.h"
#include "Controls/SoftButton.h"
#include "Controls/SoftStepper.h"
#include "Controls/SoftText.h"
#include "Controls/SoftTextEditor.h"
#include "Controls/SoftTextField.h"
#include "Controls/SoftToggle.h"
#include "Design/Brand/Brand.h"
#include "Design/Paint/SmoothRect.h"
#include "Model/BuildRunSummary.h"
#include "Model/Project.h"
#include "Session/DealingState.h"
#include "Session/OpenDeck.h"
#include "Session/OpenDeckPointer.h"
#include "Session/SessionOverlays.h"
#include "Session/SessionThinking.h"
#include "Thinking/HarnessSheet.h"
#include "Thinking/PageHelpers.h"
#include "Thinking/PageParts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace qh {

namespace {

// A run toward the goal: its title and status word on a canvas strip; choosing it opens it.
class GoalRunRow : public QAbstractButton {
public:
    GoalRunRow(const QString& title, const QString& status, const DeckTheme& theme)
        : m_status(status)
        , m_theme(theme)
    {
        setText(title);
        setFont(Brand::text(13, FontWeight::Regular, false));
        setCursor(Qt::PointingHandCursor);
        // The row is one line of its font plus 24 pixels, which matches the 12-pixel inset on
        // every side that paintEvent uses for its text.
        setFixedHeight(int(QFontMetricsF(font()).height() + 24));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The row's background is a rounded shape of radius 8 in the theme's canvas colour, filled
        // over the whole row.
        painter.fillPath(SmoothRect::path(QRectF(rect()), 8), m_theme.canvas);
        painter.setFont(font());
        // The status and the title share the same inset rectangle: the status is drawn
        // right-aligned in the muted colour, then the title left-aligned in ink.
        const QRectF inner = QRectF(rect()).adjusted(12, 12, -12, -12);
        painter.setPen(m_theme.muted);
        painter.drawText(inner, Qt::AlignRight | Qt::AlignVCenter, m_status);
        painter.setPen(m_theme.ink);
        painter.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    QString m_status;
    DeckTheme m_theme;
};

} // namespace

// Minutes and steps are created in the body rather than in the initialiser list, so their members
// start as nullptr until then.
GoalPage::GoalPage(HarnessSheet& sheet, QWidget* parent)
    : HarnessPage(sheet, parent)
    , m_instruction(new SoftTextEditor(sheet.theme(), 90))
    , m_criteria(new SoftTextEditor(sheet.theme(), 100))
    , m_attempts(new SoftStepper(
          [](int n) {
              // Labels the attempts stepper, for example 1 gives "Up to 1 attempt" and 3 gives "Up
              // to 3 attempts"; the stepper runs from 1 to 5 in steps of 1.
              return QStringLiteral("Up to ") + QString::number(n)
                  + (n == 1 ? QStringLiteral(" attempt") : QStringLiteral(" attempts"));
          },
          1, 5, 1, sheet.theme()))
    , m_repair(new SoftToggle(QStringLiteral("Allow another attempt to repair failed checks"), sheet.theme()))
    , m_cost(new SoftTextField(QStringLiteral("Optional spending limit in USD"), sheet.theme()))
    , m_start(new SoftButton(SoftButton::Kind::Primary, QStringLiteral("Start goal"), sheet.theme()))
    , m_current(new QVBoxLayout)
{
    const DeckTheme& theme = sheet.theme();
    HarnessSheet::State& state = sheet.state();
    auto* column = PageParts::column(this,
        QStringLiteral("Give the agent an outcome and clear success criteria. It "
                       "works from this path, records evidence, and stops at your "
                       "limits or when it needs your decision."),
        theme);
    // The editors take their text from State, so switching pages and back keeps what was typed.
    m_instruction->setText(state.goalInstruction);
    m_instruction->setFixedHeight(90);
    column->addWidget(
        PageParts::captioned(QStringLiteral("What should be accomplished?"), m_instruction, theme));
    m_criteria->setText(state.goalCriteria);
    m_criteria->setFixedHeight(100);
    column->addWidget(
        PageParts::captioned(QStringLiteral("Success criteria, one per line"), m_criteria, theme));

    m_minutes = new SoftStepper(
        [](int n) { return QString::number(n) + QStringLiteral(" minutes"); }, 1, 60, 1, theme);
    m_minutes->setValue(state.goalMinutes);
    m_steps = new SoftStepper(
        [](int n) { return QString::number(n) + QStringLiteral(" steps"); }, 10, 300, 10, theme);
    m_steps->setValue(state.goalSteps);
    m_attempts->setValue(state.goalAttempts);
    const QFont stepperFont = Brand::text(12, FontWeight::Regular, false);
    for (SoftStepper* stepper : { m_minutes, m_steps, m_attempts })
        stepper->setLabelFont(stepperFont);
    m_minutes->setFixedWidth(165);
    m_steps->setFixedWidth(150);
    m_attempts->setFixedWidth(220);
    // Minutes and steps share one row; attempts stand on their own below.
    auto* limits = new QHBoxLayout;
    limits->setContentsMargins(0, 0, 0, 0);
    limits->setSpacing(28);
    limits->addWidget(m_minutes, 0, Qt::AlignVCenter);
    limits->addWidget(m_steps, 0, Qt::AlignVCenter);
    limits->addStretch();
    column->addLayout(limits);
    column->addWidget(m_attempts, 0, Qt::AlignLeft);
    m_repair->setChecked(state.repair);
    column->addWidget(m_repair, 0, Qt::AlignLeft);

    // The dollar limit only reaches Claude Code: the deck's agent, else the settings'.
    const std::optional<AgentKind> agent = sheet.session() && sheet.session()->project().buildAgent
        ? sheet.session()->project().buildAgent
        : sheet.settingsAgent();
    // When no agent is known the comparison is false, so the spending field stays hidden.
    m_cost->setAccessibleName(QStringLiteral("Spending limit in USD"));
    m_cost->setText(state.goalCost);
    m_cost->setVisible(agent == AgentKind::ClaudeCode);
    column->addWidget(m_cost);
    column->addWidget(
        PageParts::explanation(QStringLiteral("Finished means the agent stopped. Verified means "
                                              "independent checks covered your criteria and passed. "
                                              "Missing evidence stays unverified."),
            theme));
    column->addWidget(m_start, 0, Qt::AlignLeft);
    m_current->setContentsMargins(0, 0, 0, 0);
    m_current->setSpacing(18);
    column->addLayout(m_current);

    // Only the edits that follow() reads call it: the instruction, the criteria, the attempts and
    // the cost. Changes to minutes, steps and repair only store their value.
    connect(m_instruction, &SoftTextEditor::textEdited, this, [this](const QString& text) {
        m_sheet.state().goalInstruction = text;
        follow();
    });
    connect(m_criteria, &SoftTextEditor::textEdited, this, [this](const QString& text) {
        m_sheet.state().goalCriteria = text;
        follow();
    });
    connect(m_minutes, &SoftStepper::valueChanged, this, [this](int n) { m_sheet.state().goalMinutes = n; });
    connect(m_steps, &SoftStepper::valueChanged, this, [this](int n) { m_sheet.state().goalSteps = n; });
    connect(m_attempts, &SoftStepper::valueChanged, this, [this](int n) {
        m_sheet.state().goalAttempts = n;
        follow();
    });
    connect(m_repair, &QAbstractButton::toggled, this, [this](bool on) { m_sheet.state().repair = on; });
    connect(m_cost, &SoftTextField::textEdited, this, [this](const QString& text) {
        m_sheet.state().goalCost = text;
        follow();
    });
    // Does nothing without a session. Criteria are split into lines and the cost is parsed into a
    // dollar limit. Repair is sent only when attempts are at least 2, so a checked toggle with 1
    // attempt sends false.
    connect(m_start, &QAbstractButton::clicked, this, [this] {
        const HarnessSheet::State& s = m_sheet.state();
        if (OpenDeck* session = m_sheet.session())
            session->thinking().submitGoal(s.goalInstruction, PageHelpers::lines(s.goalCriteria),
                s.goalMinutes, s.goalSteps, s.goalAttempts, PageHelpers::dollarLimit(s.goalCost),
                s.repair && s.goalAttempts >= 2);
    });
}

void GoalPage::follow()
{
    const HarnessSheet::State& s = m_sheet.state();
    // Having no session counts as busy, which keeps Start disabled.
    const bool busy = !m_sheet.session() || m_sheet.session()->dealing().harnessBusy();
    // Under 2 attempts the toggle is disabled but keeps its checked state, which is why the start
    // handler checks the attempt count again.
    m_repair->setEnabled(s.goalAttempts >= 2);
    // Start needs all of these: a non-blank instruction, at least one criterion line, no harness
    // work running, a card on the sheet, and a cost that PageHelpers accepts.
    m_start->setEnabled(!s.goalInstruction.trimmed().isEmpty()
        && !PageHelpers::lines(s.goalCriteria).isEmpty() && !busy && m_sheet.card().has_value()
        && PageHelpers::dollarLimitAllowed(s.goalCost));
}

void GoalPage::refresh()
{
    follow();
    // The section is cleared on every refresh and rebuilt, so it stays empty when there is no
    // session or no goal.
    PageParts::clear(m_current);
    OpenDeck* session = m_sheet.session();
    if (!session || !session->project().goal)
        return;
    const DeckTheme& theme = m_sheet.theme();
    const HarnessGoal& goal = *session->project().goal;
    m_current->addWidget(new Hairline(theme.rule));
    m_current->addWidget(PageParts::section(QStringLiteral("Current goal"), theme));
    m_current->addWidget(new SoftText(goal.title, Brand::display(18), theme.ink));
    for (const QString& criterion : goal.acceptanceCriteria)
        m_current->addWidget(new SoftText(
            QStringLiteral("• ") + criterion, Brand::text(13, FontWeight::Regular, false), theme.ink));
    // The deck pointer is captured by the row handlers so a click after the deck has gone does
    // nothing.
    OpenDeckPointer deck(session);
    for (const Card& card : session->project().sortedCards()) {
        // Only cards whose build run names this goal's id are listed, in the project's sorted card
        // order.
        if (!card.build || !card.build->goal || card.build->goal->id != goal.id)
            continue;
        auto* row = new GoalRunRow(card.title, BuildRunSummary::outcomeLabel(*card.build), theme);
        const QUuid id = card.id;
        connect(row, &QAbstractButton::clicked, this, [deck, id] {
            if (!deck)
                return;
            // The harness panel is closed first and the card's overlay is opened after it.
            deck->thinking().showHarness(std::nullopt);
            deck->overlays().openCard(id);
        });
        m_current->addWidget(row);
    }
}

} // namespace qh
