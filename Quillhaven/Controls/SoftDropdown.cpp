/*
 * A raised tile shows the current choice and a chevron, and a click toggles a popover list beneath
 * it. open() builds a fresh scrolling column of SoftMenuRow widgets from m_options each time. Each
 * row reports its index to choose(), which stores the value, emits chosen() and closes. The
 * popover's closed signal clears m_popover and m_list, and isOpen() depends on that. Sizing and
 * painting share the padding constants and the shadow room around the tile.
 */
#include "Controls/SoftDropdown.h"

#include "Controls/PaperPopover.h"
#include "Controls/RaisedTile.h"
#include "Controls/SoftMenuRow.h"
#include "Design/Brand/Brand.h"
#include "Design/Paint/SoftSymbol.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace qh {

namespace {

constexpr qreal textSize = 12.5;
constexpr qreal chevronSize = 8.5;
// across is the padding left and right of the content, down is the padding above and below, and
// dropdownApart is the gap between the text and the chevron.
constexpr qreal across = 11, down = 6, dropdownApart = 8;
constexpr qreal tileRadius = 8;
// Room around the tile for its drop shadow.
const QMargins tileShadowRoom { 2, 2, 2, 4 };

QFont textFont()
{
    return Brand::text(textSize, FontWeight::Semibold, false);
}

} // namespace

SoftDropdown::SoftDropdown(const SoftOptions& options, const DeckTheme& theme, qreal listWidth,
    const std::optional<QString>& label, QWidget* parent)
    : SoftPressButton(parent)
    , m_options(options)
    , m_theme(theme)
    , m_listWidth(listWidth)
    , m_label(label)
{
    // Takes the width the layout offers; the height stays at the hint.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    // A click while the list is open closes it; otherwise the click opens it.
    connect(this, &QAbstractButton::clicked, this, [this] { isOpen() ? close() : open(); });
}

void SoftDropdown::setOptions(const SoftOptions& options)
{
    if (options == m_options)
        return;
    // Closes first, because each row holds an index into the old options and choose() would read
    // that index in the new list.
    close();
    m_options = options;
    updateGeometry();
    update();
}

void SoftDropdown::setLabel(const std::optional<QString>& label)
{
    if (label == m_label)
        return;
    m_label = label;
    updateGeometry();
    update();
}

SoftDropdown::~SoftDropdown()
{
    // Closed here, while the dropdown is whole, rather than among the children.
    if (m_popover) {
        // Disconnected first, so the closed handler cannot run on a dropdown that is being
        // destroyed.
        m_popover->disconnect(this);
        delete m_popover;
    }
}

void SoftDropdown::setSelection(const QVariant& value)
{
    m_selection = value;
    updateGeometry();
    update();
}

void SoftDropdown::setTheme(const DeckTheme& theme)
{
    m_theme = theme;
    update();
}

QString SoftDropdown::currentText() const
{
    if (m_label)
        return *m_label;
    // The first option whose value equals the selection gives the text.
    for (const SoftOption& option : m_options) {
        if (option.value == m_selection)
            return option.title;
    }
    return QStringLiteral("Choose");
}

QSize SoftDropdown::sizeHint() const
{
    const QFontMetricsF metrics(textFont());
    const QSizeF chevron = SoftSymbol::size(SoftSymbol::ChevronDown, chevronSize);
    // For example, a 70-point text and an 8-point chevron give 11 + 70 + 8 + 8 + 11 = 108, before
    // the shadow room.
    const qreal width
        = across + metrics.horizontalAdvance(currentText()) + dropdownApart + chevron.width() + across;
    const qreal height = down + std::max(metrics.height(), chevron.height()) + down;
    return QSize(int(std::ceil(width)), int(std::ceil(height))).grownBy(tileShadowRoom);
}

QSize SoftDropdown::minimumSizeHint() const
{
    const QSizeF chevron = SoftSymbol::size(SoftSymbol::ChevronDown, chevronSize);
    // At the minimum width only an ellipsis fits beside the chevron.
    const qreal ellipsis = QFontMetricsF(textFont()).horizontalAdvance(QStringLiteral("…"));
    return { int(std::ceil(across + ellipsis + dropdownApart + chevron.width() + across))
            + tileShadowRoom.left() + tileShadowRoom.right(),
        sizeHint().height() };
}

void SoftDropdown::paintContent(QPainter& painter, const QRectF& rect)
{
    // The tile takes the rect less the shadow room; the shadow paints in that room.
    const QRectF tile = rect.marginsRemoved(tileShadowRoom.toMarginsF());
    RaisedTile(m_theme, tileRadius, hovered() ? m_theme.cardUser : m_theme.card, false).paint(painter, tile);

    const QRectF inner = tile.adjusted(across, down, -across, -down);
    const QSizeF chevron = SoftSymbol::size(SoftSymbol::ChevronDown, chevronSize);
    const QFont font = textFont();
    const QFontMetricsF metrics(font);
    // Clamped at zero, so a very narrow control elides the text to nothing instead of using a
    // negative width.
    const qreal textWidth = std::max<qreal>(0, inner.width() - dropdownApart - chevron.width());
    const QString shown = metrics.elidedText(currentText(), Qt::ElideRight, textWidth);
    painter.setFont(font);
    painter.setPen(m_theme.ink);
    painter.drawText(QRectF(inner.left(), inner.top(), textWidth, inner.height()),
        Qt::AlignLeft | Qt::AlignVCenter, shown);
    // The chevron follows right after the text as shown, not at the right edge.
    const qreal chevronLeft = inner.left() + metrics.horizontalAdvance(shown) + dropdownApart;
    SoftSymbol::paint(painter, SoftSymbol::ChevronDown,
        QRectF(QPointF(chevronLeft, inner.center().y() - chevron.height() / 2), chevron), chevronSize,
        m_theme.muted);
}

QList<SoftMenuRow*> SoftDropdown::rows() const
{
    // Only the column's direct children are rows; the rows' own children are not searched.
    return m_list ? m_list->widget()->findChildren<SoftMenuRow*>(Qt::FindDirectChildrenOnly)
                  : QList<SoftMenuRow*>();
}

QWidget* SoftDropdown::buildList()
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(listInset, listInset, listInset, listInset);
    layout->setSpacing(rowSpacing);
    for (int i = 0; i < m_options.size(); ++i) {
        const SoftOption& option = m_options[i];
        // A row is marked as current when its value equals the selection at the time the list is
        // built.
        auto* row = new SoftMenuRow(option.title, option.note, option.value == m_selection, m_theme, column);
        // Captures the index, not the value, so choose() reads the option from m_options.
        connect(row, &QAbstractButton::clicked, this, [this, i] { choose(i); });
        layout->addWidget(row);
    }

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidgetResizable(true);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(column);

    // As tall as the rows at the list's width, up to the limit; beyond it the rows are
    // laid out beside the scroll bar.
    const int width = int(std::round(m_listWidth));
    // Measured at the list's width, so rows that wrap get their true height.
    int height
        = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
    // Above the limit the list is cut to 420 points and its scroll bar is set to the top.
    if (height > maxListHeight) {
        height = maxListHeight;
        scroll->verticalScrollBar()->setValue(0);
    }
    scroll->setFixedSize(width, height);
    m_list = scroll;
    return scroll;
}

void SoftDropdown::open()
{
    if (isOpen())
        return;
    m_popover = new PaperPopover(m_theme, this);
    // The popover deletes itself on close; QPointer turns m_popover null once it is gone.
    m_popover->setAttribute(Qt::WA_DeleteOnClose);
    m_popover->setContent(buildList());
    // This handler makes isOpen() false and drops the list, so rows() returns nothing until the
    // next opening.
    connect(m_popover, &PaperPopover::closed, this, [this] {
        if (m_popover)
            m_popover->deleteLater();
        m_popover = nullptr;
        m_list = nullptr;
    });
    // Pops up along the dropdown's bottom edge.
    m_popover->popup(this, Qt::BottomEdge);
}

void SoftDropdown::close()
{
    if (m_popover)
        m_popover->close();
}

void SoftDropdown::choose(int index)
{
    // The geometry is updated because the new choice's title can change the width hint.
    m_selection = m_options[index].value;
    updateGeometry();
    update();
    Q_EMIT chosen(m_selection);
    // Closes after the emit, so a slot connected to chosen() still sees the list open.
    close();
}

} // namespace qh
