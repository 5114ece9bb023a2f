/*
 * Places a section's kicker, paper panel and footer by hand, since their positions depend on
 * width. frames() computes all three rectangles and the total height from one width.
 * heightForWidth only reads that height, and resizeEvent applies the rectangles. Adding a row, or
 * a layout request from the panel's rows, recomputes the size hint and places the pieces again at
 * once. The rows sit in their own widget with a vertical layout, and that widget is wrapped by the
 * PaperPanel.
 */
#include "Controls/SoftSection.h"

#include "Controls/PaperPanel.h"
#include "Controls/SoftKicker.h"
#include "Controls/SoftRow.h"
#include "Controls/SoftText.h"
#include "Design/Brand/Brand.h"

#include <QVBoxLayout>

namespace qh {

namespace {

constexpr int kickerInset = 4;
constexpr int footerInset = 6;

// Asks a widget for its height at a width when it supports that, and otherwise uses its preferred
// height.
int heightAt(const QWidget* widget, int width)
{
    return widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
}

} // namespace

SoftSection::SoftSection(const std::optional<QString>& title, const DeckTheme& theme,
    const std::optional<QString>& footer, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_rows(new QWidget)
    , m_rowLayout(new QVBoxLayout(m_rows))
{
    // Four points of room above the first row and below the last, none between rows.
    m_rowLayout->setContentsMargins(0, 4, 0, 4);
    m_rowLayout->setSpacing(0);
    m_panel = new PaperPanel(theme, 14, m_rows, this);
    if (title)
        m_kicker = new SoftKicker(*title, theme, this);
    if (footer) {
        m_footer = new SoftText(
            *footer, Brand::text(11.5, FontWeight::Medium, false), theme.muted, SoftText::Lines::Wrap, this);
        m_footer->setLineSpacing(2);
    }
    // The kicker and the note lie over the panel's clear shadow margin.
    m_panel->lower();
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// resizeEvent is called directly because the section's width may not change, so no resize would
// otherwise arrive to place the grown panel.
void SoftSection::addRow(QWidget* row)
{
    m_rowLayout->addWidget(row);
    updateGeometry();
    resizeEvent(nullptr);
}

void SoftSection::setTheme(const DeckTheme& theme)
{
    m_theme = theme;
    m_panel->setTheme(theme);
    if (m_kicker)
        m_kicker->setTheme(theme);
    if (m_footer)
        m_footer->setColor(theme.muted);
    // Only SoftRows are re-themed; any other widget added as a row keeps its own colours.
    for (int i = 0; i < m_rowLayout->count(); ++i) {
        if (auto* row = qobject_cast<SoftRow*>(m_rowLayout->itemAt(i)->widget()))
            row->setTheme(theme);
    }
}

SoftSection::Frames SoftSection::frames(int width) const
{
    const QMargins room = PaperPanel::shadowMargins();
    const int paperWidth = std::max(0, width - room.left() - room.right());
    Frames f;
    int paperTop = room.top();
    if (m_kicker) {
        const QSize kicker = m_kicker->sizeHint();
        // The kicker's width is capped at the paper width less its inset, so a long title can't
        // spill past the paper.
        f.kicker = QRect(room.left() + kickerInset, 0, std::min(kicker.width(), paperWidth - kickerInset),
            kicker.height());
        // The paper starts 8 below the kicker but never above the shadow margin's top. Example: a
        // kicker 14 high gives a paper top of max(room.top(), 14 + 8) = 22 for small margins.
        paperTop = std::max(paperTop, f.kicker.bottom() + 1 + gap);
    }
    const int paperHeight = heightAt(m_rows, paperWidth);
    const QRect paper(room.left(), paperTop, paperWidth, paperHeight);
    // The panel's rectangle is the paper grown by the shadow margin, so its shadow has room on
    // every side.
    f.panel = paper.marginsAdded(room);
    f.height = f.panel.bottom() + 1;
    if (m_footer) {
        const int footerWidth = std::max(0, paperWidth - 2 * footerInset);
        // The footer starts 8 below the paper's bottom, which lies inside the panel's shadow
        // margin. It is inset 6 on each side and as tall as its wrapped text at that width.
        f.footer = QRect(room.left() + footerInset, paper.bottom() + 1 + gap, footerWidth,
            m_footer->heightForWidth(footerWidth));
        // The section ends at the lower of the panel's and the footer's bottoms.
        f.height = std::max(f.height, f.footer.bottom() + 1);
    }
    return f;
}

QRect SoftSection::paperRect() const
{
    // The panel reports the paper in its own coordinates; shifting by its position gives section
    // coordinates.
    return m_panel->paperRect().translated(m_panel->pos());
}

int SoftSection::heightForWidth(int width) const
{
    return frames(width).height;
}

QSize SoftSection::sizeHint() const
{
    const QMargins room = PaperPanel::shadowMargins();
    // The preferred width is the rows' preferred width plus the horizontal shadow margins, and the
    // height follows from that width.
    const int width = m_rows->sizeHint().width() + room.left() + room.right();
    return { width, heightForWidth(width) };
}

QSize SoftSection::minimumSizeHint() const
{
    const QMargins room = PaperPanel::shadowMargins();
    const int width = m_rows->minimumSizeHint().width() + room.left() + room.right();
    return { width, heightForWidth(width) };
}

bool SoftSection::event(QEvent* event)
{
    // The panel asks for a new size when its rows change while the section shows (rows
    // made again, a row that wraps differently): the section lays it out anew and asks
    // its own parent for the height that now takes.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        resizeEvent(nullptr);
    }
    return QWidget::event(event);
}

void SoftSection::resizeEvent(QResizeEvent*)
{
    // The event argument is ignored, so addRow and event() can call this with nullptr.
    const Frames f = frames(width());
    m_panel->setGeometry(f.panel);
    if (m_kicker)
        m_kicker->setGeometry(f.kicker);
    if (m_footer)
        m_footer->setGeometry(f.footer);
}

} // namespace qh
