/*
 * Lays out the build row's two items and keeps them in step with the deck and the agent lookup.
 * refresh() runs at construction, on every lookup change and on every project change. It
 * re-presents both items and records which form the agent item is in. agentClicked() reads that
 * form to open Settings, to open or close the picker popover, or to do nothing while the lookup is
 * still looking.
 */
#include "Composer/ComposerBuildRow.h"

#include "Composer/AgentPicker.h"
#include "Controls/PaperPopover.h"
#include "Design/Brand/Brand.h"
#include "Design/Brand/Chrome.h"
#include "Design/Paint/SoftSymbol.h"
#include "Design/Paint/ToolSymbol.h"
#include "Model/Project.h"
#include "Session/OpenDeck.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace qh {

namespace {

// A folder outline: a tab on the upper left over a rounded body.
void paintBuildRowFolder(QPainter& painter, const QRectF& box, const QColor& color)
{
    const qreal w = box.width();
    // The outline is 80% of the box's height, centred vertically, and spans the full width.
    const qreal h = box.height() * 0.8;
    const qreal top = box.center().y() - h / 2;
    QPainterPath path;
    // The path goes down the left side, across the bottom, up the right side to the shoulder at
    // 25%, then back to 48%, where the tab rises to 36% and runs along its top to 5% before
    // closing.
    path.moveTo(box.left(), top + h * 0.2);
    path.lineTo(box.left(), top + h);
    path.lineTo(box.left() + w, top + h);
    path.lineTo(box.left() + w, top + h * 0.25);
    path.lineTo(box.left() + w * 0.48, top + h * 0.25);
    path.lineTo(box.left() + w * 0.36, top);
    path.lineTo(box.left() + w * 0.05, top);
    path.closeSubpath();
    QPen pen(color, 1.3);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

} // namespace

ComposerBuildRow::Item::Item(const DeckTheme& theme, QWidget* parent)
    : QAbstractButton(parent)
    , m_theme(theme)
    , m_color(theme.muted)
{
    setCursor(Qt::PointingHandCursor);
    // Tab focus only, so a mouse click does not take the keyboard focus.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ComposerBuildRow::Item::present(Glyph glyph, const QString& text, const QColor& color, bool chevron)
{
    m_glyph = glyph;
    m_text = text;
    m_color = color;
    m_chevron = chevron;
    setAccessibleName(text);
    // The glyph, the text and the chevron all change the width, so the layout must ask again.
    updateGeometry();
    update();
}

void ComposerBuildRow::Item::setTheme(const DeckTheme& theme)
{
    m_theme = theme;
    update();
}

void ComposerBuildRow::Item::setSemibold(bool semibold)
{
    m_semibold = semibold;
    updateGeometry();
    update();
}

QSize ComposerBuildRow::Item::sizeHint() const
{
    // The widths must match paintEvent: the same font, the same glyph widths and the same fixed
    // 5-pixel gaps.
    QFont font = Chrome::small();
    if (m_semibold)
        font.setWeight(QFont::DemiBold);
    const QFontMetricsF metrics(font);
    qreal width = metrics.horizontalAdvance(m_text);
    if (m_glyph == Glyph::Folder)
        width += m_look.folder + m_look.glyphGap;
    else if (m_glyph == Glyph::Hammer)
        width += m_look.hammer.width() + 5;
    if (m_chevron)
        width += 5 + SoftSymbol::size(SoftSymbol::ChevronDown, m_look.chevronPoints).width();
    // The extra 1 matches the text rect's +1 in paintEvent. The height is the taller of the line
    // and the 11 folder square: a 14.2 line gives 15.
    return { int(std::ceil(width)) + 1, int(std::ceil(std::max<qreal>(metrics.height(), m_look.folder))) };
}

void ComposerBuildRow::Item::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal middle = height() / 2.0;
    qreal left = 0;
    if (m_glyph == Glyph::Folder) {
        paintBuildRowFolder(
            painter, QRectF(0, middle - m_look.folder / 2, m_look.folder, m_look.folder), m_color);
        // Text starts after the folder and its 6 gap; after the hammer it starts 5 past it; with
        // no glyph it starts at 0.
        left = m_look.folder + m_look.glyphGap;
    } else if (m_glyph == Glyph::Hammer) {
        ToolSymbol::paint(painter, QStringLiteral("hammer"),
            QRectF(0, middle - m_look.hammer.height() / 2, m_look.hammer.width(), m_look.hammer.height()),
            9.5, m_color, 1.2);
        left = m_look.hammer.width() + 5;
    }
    QFont font = Chrome::small();
    if (m_semibold)
        font.setWeight(QFont::DemiBold);
    const QFontMetricsF metrics(font);
    const qreal textWidth = metrics.horizontalAdvance(m_text);
    painter.setFont(font);
    painter.setPen(m_color);
    painter.drawText(QRectF(left, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, m_text);
    if (m_chevron) {
        const QSizeF chevron = SoftSymbol::size(SoftSymbol::ChevronDown, m_look.chevronPoints);
        // The chevron sits 5 after the text, centred on the same middle.
        SoftSymbol::paint(painter, SoftSymbol::ChevronDown,
            QRectF(QPointF(left + textWidth + 5, middle - chevron.height() / 2), chevron),
            m_look.chevronPoints, m_color);
    }
}

ComposerBuildRow::ComposerBuildRow(
    BuildAgentLookup& lookup, OpenDeck& session, const DeckTheme& theme, Actions actions, QWidget* parent)
    : QWidget(parent)
    , m_lookup(lookup)
    , m_session(session)
    , m_theme(theme)
    , m_actions(std::move(actions))
    , m_folder(new Item(theme, this))
    , m_agent(new Item(theme, this))
{
    auto* row = new QHBoxLayout(this);
    // No margins; the two items sit `spacing` (14) apart.
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    row->addWidget(m_folder);
    row->addWidget(m_agent);
    connect(m_folder, &QAbstractButton::clicked, this, [this] {
        // Either action may be empty; an empty one makes the click do nothing.
        if (m_actions.chooseFolder)
            m_actions.chooseFolder();
    });
    connect(m_agent, &QAbstractButton::clicked, this, &ComposerBuildRow::agentClicked);
    connect(&lookup, &BuildAgentLookup::changed, this, &ComposerBuildRow::refresh);
    // The Motion is ignored: every project change refreshes both items.
    session.onProjectChanged(this, [this](Motion) { refresh(); });
    // The first refresh gives the items their text and size before the row is shown.
    refresh();
}

QColor ComposerBuildRow::copper() const
{
    return m_theme.isDark ? Brand::copperHi : Brand::copperDeep;
}

void ComposerBuildRow::setTheme(const DeckTheme& theme)
{
    m_theme = theme;
    m_folder->setTheme(theme);
    m_agent->setTheme(theme);
    refresh();
}

void ComposerBuildRow::refresh()
{
    const Project& deck = m_session.project();
    // A set, non-empty workspace shows its last path component, so "/work/site" reads "in site",
    // with the full path as the tooltip.
    if (deck.workspace && !deck.workspace->isEmpty()) {
        m_folder->present(Item::Glyph::Folder, QStringLiteral("in ") + QFileInfo(*deck.workspace).fileName(),
            m_theme.muted, false);
        m_folder->setToolTip(*deck.workspace);
    } else {
        m_folder->present(Item::Glyph::Folder, QStringLiteral("Choose a folder…"), copper(), false);
        m_folder->setToolTip(folderTip());
    }
    // The deck's chosen agent goes to the lookup, and the builder's state picks one of the three
    // forms.
    const BuildAgentLookup::Builder builder = m_lookup.builderFor(deck.buildAgent);
    using State = BuildAgentLookup::Builder::State;
    switch (builder.state) {
    case State::Looking:
        m_form = AgentItem::Looking;
        m_agent->present(Item::Glyph::Hammer, QStringLiteral("Looking…"), m_theme.muted, false);
        // Disabled while looking, so no clicks arrive; agentClicked ignores the Looking form as
        // well.
        m_agent->setEnabled(false);
        break;
    case State::Ready:
        m_form = AgentItem::Button;
        m_agent->present(Item::Glyph::Hammer, QStringLiteral("with ") + agentDisplayName(*builder.agent),
            m_theme.muted, true);
        m_agent->setEnabled(true);
        break;
    case State::None:
    case State::Missing:
        m_form = AgentItem::SetUp;
        m_agent->present(Item::Glyph::None, setUpText(), copper(), false);
        m_agent->setEnabled(true);
        // Once no agent can build, an open picker closes rather than staying on screen.
        if (m_picker)
            m_picker->close();
        break;
    }
}

void ComposerBuildRow::agentClicked()
{
    if (m_form == AgentItem::SetUp) {
        if (m_actions.openBuildSettings)
            m_actions.openBuildSettings();
        return;
    }
    if (m_form != AgentItem::Button)
        return;
    // A click on the button while the picker is open closes it instead of opening a second one.
    if (m_picker) {
        m_picker->close();
        return;
    }
    auto* popover = new PaperPopover(m_theme, this);
    // With WA_DeleteOnClose the popover is deleted on close and m_picker turns null, so the next
    // click builds a fresh picker.
    popover->setAttribute(Qt::WA_DeleteOnClose);
    // `done` may fire after the popover is already gone; the guard skips close() then.
    const QPointer<PaperPopover> guard = popover;
    popover->setContent(new AgentPicker(m_lookup, m_session, m_theme, m_actions.openBuildSettings, [guard] {
        if (guard)
            guard->close();
    }));
    m_picker = popover;
    // The popover hangs off the agent item's bottom edge.
    popover->popup(m_agent, Qt::BottomEdge);
}

} // namespace qh
