/*
 * Lists one row per builder from Preferences::builders() under a header and keeps their marks
 * current. refresh asks the lookup which agent builds for the deck's own setting and whether each
 * program was found, and it reruns whenever the lookup changes or the project does. A tap on an
 * installed agent stores it as the person's choice, and also as the deck's if the deck has one of
 * its own; a tap on a missing one asks for build settings; either way done runs. Rows are painted
 * by hand in the paper theme.
 */
#include "Composer/AgentPicker.h"

#include "App/BuildAgentLookup.h"
#include "App/Preferences.h"
#include "Controls/SoftText.h"
#include "Design/Brand/Brand.h"
#include "Design/Paint/ToolSymbol.h"
#include "Dock/DockRowStyle.h"
#include "Model/Project.h"
#include "Session/OpenDeck.h"
#include "Session/SessionEdits.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace qh {

AgentPicker::AgentPicker(BuildAgentLookup& lookup, OpenDeck& session, const DeckTheme& theme,
    std::function<void()> openBuildSettings, std::function<void()> done, QWidget* parent)
    : QWidget(parent)
    , m_lookup(lookup)
    , m_session(session)
    , m_theme(paperTheme(theme))
    , m_openBuildSettings(std::move(openBuildSettings))
    , m_done(std::move(done))
{
    setFixedWidth(width);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(10, 10, 10, 10);
    stack->setSpacing(4);
    QFont header = Brand::text(10.5, FontWeight::Bold, false);
    header.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
    auto* title = new SoftText(QStringLiteral("WHO BUILDS"), header, m_theme.muted, SoftText::Lines::One);
    title->setContentsMargins(10, 0, 10, 4);
    stack->addWidget(title);
    for (const AgentKind agent : Preferences::builders()) {
        auto* row = new Row(agent, m_theme, this);
        // Each row reports its own click; the captured row pointer tells tapped which one.
        connect(row, &QAbstractButton::clicked, this, [this, row] { tapped(row); });
        stack->addWidget(row);
        m_rows.append(row);
    }
    connect(&lookup, &BuildAgentLookup::changed, this, &AgentPicker::refresh);
    // The deck's own buildAgent decides which row is marked, so a project change reruns refresh.
    session.onProjectChanged(this, [this](Motion) { refresh(); });
    refresh();
}

DeckTheme AgentPicker::paperTheme(const DeckTheme& theme)
{
    // The composer's theme is the starting card's, cream on dark, while the popover's
    // paper follows the deck's surroundings: the rows take the inks of that paper.
    if (theme.isDark == theme.surroundIsDark())
        return theme;
    // Otherwise the same theme id is made again with the surroundings' darkness.
    return DeckTheme::make(theme.id, theme.surroundIsDark());
}

QString AgentPicker::subtitle(bool known, bool installed)
{
    // Until the lookup knows, the row reads "Looking…", whatever installed says.
    if (!known)
        return QStringLiteral("Looking…");
    return installed ? QStringLiteral("Uses the account you're signed in with")
                     : QStringLiteral("Not installed — set up in Settings");
}

void AgentPicker::refresh()
{
    const auto own = m_session.project().buildAgent;
    const BuildAgentLookup::Builder builder = m_lookup.builderFor(own);
    for (Row* row : m_rows) {
        const BuildAgentLookup::Presence presence = m_lookup.presence(row->agent());
        // A row counts as installed when the lookup found a path for its program.
        row->setState(builder.agent == row->agent(), presence.known, presence.path.has_value());
    }
}

void AgentPicker::tapped(Row* row)
{
    // Nothing is decided about a program still being looked for.
    if (!row->known())
        return;
    const AgentKind agent = row->agent();
    if (row->installed()) {
        // The person's choice is stored for every installed tap, whether or not the deck has its
        // own agent.
        m_lookup.prefs().setBuildAgentChoice(agent);
        // A deck with an agent of its own takes the new one quietly; the others follow
        // the person's choice.
        if (m_session.project().buildAgent)
            m_session.edits().setBuildAgent(agent);
    } else if (m_openBuildSettings) {
        m_openBuildSettings();
    }
    // done runs after a choice or a settings request alike; a tap on an unknown row returns before
    // it.
    if (m_done)
        m_done();
}

AgentPicker::Row::Row(AgentKind agent, const DeckTheme& theme, QWidget* parent)
    : HoverButton(parent)
    , m_agent(agent)
    , m_theme(theme)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(agentDisplayName(agent));
}

void AgentPicker::Row::setState(bool marked, bool known, bool installed)
{
    // Unchanged state skips the accessibility update and the repaint.
    if (marked == m_marked && known == m_known && installed == m_installed)
        return;
    m_marked = marked;
    m_known = known;
    m_installed = installed;
    setAccessibleDescription(subtitleText());
    update();
}

QSize AgentPicker::Row::sizeHint() const
{
    const QFontMetricsF name(m_look.name);
    const QFontMetricsF sub(m_look.subtitle);
    const qreal height = m_look.pad.height() * 2 + name.height() + 2 + sub.height();
    // Height is two pads, the name line, 2 and the subtitle line, rounded up; width is the
    // picker's less 20, its 10 px margins on each side.
    return { AgentPicker::width - 20, int(std::ceil(height)) };
}

void AgentPicker::Row::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    DockRowStyle { m_theme }.paint(painter, QRectF(rect()), isDown(), hovered());
    const QFontMetricsF name(m_look.name);
    const QFontMetricsF sub(m_look.subtitle);
    if (m_marked) {
        // The check is centred in the mark column and set 2 below the top pad.
        const qreal side = ToolSymbol::side(10);
        ToolSymbol::paint(painter, QStringLiteral("checkmark"),
            QRectF(m_look.pad.width() + (m_look.mark - side) / 2, m_look.pad.height() + 2, side, side), 10,
            Brand::copper, 1.6);
    }
    // Text starts after the pad, mark column and gap whether or not a row is marked, so the names
    // line up.
    const qreal left = m_look.pad.width() + m_look.mark + m_look.gap;
    const qreal textWidth = width() - left - m_look.pad.width();
    painter.setFont(m_look.name);
    painter.setPen(m_theme.ink);
    painter.drawText(QRectF(left, m_look.pad.height(), textWidth, name.height()),
        Qt::AlignLeft | Qt::AlignVCenter, agentDisplayName(m_agent));
    painter.setFont(m_look.subtitle);
    painter.setPen(m_theme.muted);
    painter.drawText(QRectF(left, m_look.pad.height() + name.height() + 2, textWidth, sub.height()),
        Qt::AlignLeft | Qt::AlignVCenter, subtitleText());
}

} // namespace qh
