/*
 * Keeps a column of RunRow widgets in step with BuildState::runs(). A muted heading sits at index
 * 0. On each runsChanged signal, follow matches rows to builds by id, updates or creates rows,
 * retires the rest and reorders the layout to the published order. The static heading helpers let
 * other build views label their sections the same way.
 */
#include "BuildUI/RunList.h"

#include "BuildSide/BuildState.h"
#include "BuildUI/RunTick.h"
#include "Design/Brand/Brand.h"

#include <QLabel>
#include <QVBoxLayout>

namespace qh {

RunList::RunList(const BuildState& builds, const DeckTheme& theme, RunTick& tick, RunRow::Actions actions,
    std::function<void()> done, QWidget* parent)
    : QWidget(parent)
    , m_builds(builds)
    , m_theme(theme)
    , m_tick(tick)
    , m_actions(std::move(actions))
    , m_done(std::move(done))
    , m_column(new QVBoxLayout(this))
    , m_heading(heading(QStringLiteral("WORKING NOW"), theme, this))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(spacing);
    m_column->addWidget(m_heading);
    // The first follow fills the list from runs already published; later ones come from the
    // signal.
    connect(&builds, &BuildState::runsChanged, this, &RunList::follow);
    follow();
}

QFont RunList::headingFont()
{
    QFont font = Brand::text(10.5, FontWeight::Bold, false);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
    return font;
}

QLabel* RunList::heading(const QString& text, const DeckTheme& theme, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(headingFont());
    colourHeading(label, theme);
    return label;
}

void RunList::colourHeading(QLabel* heading, const DeckTheme& theme)
{
    QPalette palette = heading->palette();
    palette.setColor(QPalette::WindowText, theme.muted);
    heading->setPalette(palette);
}

void RunList::setTheme(const DeckTheme& theme)
{
    m_theme = theme;
    colourHeading(m_heading, theme);
    for (RunRow* row : std::as_const(m_rows))
        row->setTheme(theme);
}

void RunList::follow()
{
    const QList<LiveBuild>& live = m_builds.runs();
    QList<RunRow*> kept;
    kept.reserve(live.size());
    // A change in count already calls for a relayout; a new row or a changed order also sets it
    // below.
    bool changed = live.size() != m_rows.size();
    for (const LiveBuild& build : live) {
        const auto found = std::find_if(
            m_rows.cbegin(), m_rows.cend(), [&](const RunRow* row) { return row->id() == build.id; });
        RunRow* row = nullptr;
        if (found != m_rows.cend()) {
            row = *found;
            row->setBuild(build);
        } else {
            row = new RunRow(build, m_theme, m_tick, m_actions, m_done, this);
            changed = true;
        }
        kept.append(row);
    }
    // Rows whose build is no longer live leave the shared tick, both clock and pulse, so it stops
    // calling back into them before deleteLater frees them.
    for (RunRow* row : std::as_const(m_rows)) {
        if (!kept.contains(row)) {
            row->hide();
            row->deleteLater();
            m_tick.leave(row);
            m_tick.leavePulse(row);
        }
    }
    if (kept != m_rows)
        changed = true;
    m_rows = kept;
    if (!changed)
        return;
    // Index 0 is the heading, so row at goes to at + 1. Taking each row out and inserting it again
    // puts the layout in the order of runs(), and show makes newly created rows visible.
    for (int at = 0; at < m_rows.size(); ++at) {
        m_column->removeWidget(m_rows[at]);
        m_column->insertWidget(at + 1, m_rows[at]);
        m_rows[at]->show();
    }
    Q_EMIT rowsChanged();
}

} // namespace qh
