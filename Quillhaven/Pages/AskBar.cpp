/*
 * Paints the bottom bar of a preview pane in two states: a prompt with a Cancel hit area, or a
 * picked element with an embedded line edit and a round send button. All geometry is the class
 * constants times scale(); placeParts positions the field and heightFor reports the height. Clicks
 * and keys from the field are turned into the bar's signals.
 */
#include "Pages/AskBar.h"

#include "Design/Brand/Brand.h"
#include "Design/Theme/InstalledFaces.h"
#include "Pages/PaneSymbol.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace qh {

namespace {

// Pure white at the given opacity, for text and the inactive send button.
QColor askWhite(double opacity)
{
    QColor colour = Qt::white;
    colour.setAlphaF(opacity);
    return colour;
}

QFont askMono(qreal size)
{
    QFont font = InstalledFaces::shared().codeFont();
    // Pixel size rounded to the nearest whole pixel and never below 1.
    font.setPixelSize(std::max(1, qRound(size)));
    return font;
}

} // namespace

AskBar::AskBar(QWidget* parent)
    : PaneBand(QColor(42, 29, 22), 0.94, parent)
    , m_field(new QLineEdit(this))
{
    m_field->setFrame(false);
    m_field->setPlaceholderText(placeholder());
    m_field->setAccessibleName(placeholder());
    QPalette palette = m_field->palette();
    // A transparent base lets the band's fill show through the field.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, Qt::white);
    palette.setColor(QPalette::PlaceholderText, askWhite(0.45));
    m_field->setPalette(palette);
    // The filter intercepts Escape and Return before the line edit handles them.
    m_field->installEventFilter(this);
    // Each edit repaints the bar so the send button's colour follows the text.
    connect(m_field, &QLineEdit::textChanged, this, qOverload<>(&QWidget::update));
    m_field->hide();
}

void AskBar::setPicked(const std::optional<PagePreviews::Element>& picked)
{
    if (m_picked == picked)
        return;
    // The height changes only between no element and some element; switching from one element to
    // another keeps the same rows.
    const bool rows = m_picked.has_value() != picked.has_value();
    m_picked = picked;
    m_field->setVisible(m_picked.has_value());
    placeParts();
    if (rows)
        Q_EMIT heightChanged();
    update();
}

QString AskBar::request() const
{
    return m_field->text();
}

void AskBar::setRequest(const QString& text)
{
    m_field->setText(text);
}

bool AskBar::canSend() const
{
    QString text = m_field->text();
    // Only spaces and tabs are trimmed: "  \t" leaves nothing and gives false, while a lone
    // newline or other whitespace still counts as text.
    while (!text.isEmpty() && (text.front() == u' ' || text.front() == u'\t'))
        text.remove(0, 1);
    while (!text.isEmpty() && (text.back() == u' ' || text.back() == u'\t'))
        text.chop(1);
    return !text.isEmpty();
}

int AskBar::heightFor(int) const
{
    // The width is ignored. At scale 1 this is 16 + 14 = 30 without a pick, or 16 + 5 + 22 + 14 =
    // 57 with one; at scale 2, 114.
    const qreal rows = m_picked ? firstRow + 5 + secondRow : firstRow;
    return int(std::ceil((rows + 2 * padY) * scale()));
}

QRectF AskBar::cancelArea() const
{
    // When an element is picked there is no Cancel, and the null rectangle contains no point.
    if (m_picked)
        return {};
    const QFontMetricsF metrics(Brand::text(11 * scale(), FontWeight::Semibold, false));
    const qreal w = metrics.horizontalAdvance(QStringLiteral("Cancel"));
    // Right-aligned in the first row, exactly as wide as the word.
    return QRectF(width() - padX * scale() - w, padY * scale(), w, firstRow * scale());
}

QRectF AskBar::sendArea() const
{
    if (!m_picked)
        return {};
    const qreal side = 20 * scale();
    // A 20-unit circle centred vertically in the second row: at scale 1, top = (7 + 16 + 5) + (22
    // - 20) / 2 = 29.
    const qreal top = (padY + firstRow + 5) * scale() + (secondRow * scale() - side) / 2;
    return QRectF(width() - padX * scale() - side, top, side, side);
}

void AskBar::placeParts()
{
    m_field->setFont(Brand::text(12.5 * scale(), FontWeight::Regular, false));
    const qreal top = (padY + firstRow + 5) * scale();
    // The field spans the second row, stopping 6 units short of the send button when it is shown.
    const qreal right = sendArea().isNull() ? width() - padX * scale() : sendArea().left() - 6 * scale();
    m_field->setGeometry(
        QRectF(padX * scale(), top, std::max(1.0, right - padX * scale()), secondRow * scale())
            .toAlignedRect());
}

bool AskBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Escape is consumed here so the line edit never sees it.
        if (key == Qt::Key_Escape) {
            Q_EMIT escapePressed();
            return true;
        }
        // Return sends and goes no further: a line edit passes it on, and the table under
        // the pane would open its focused card with it.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Q_EMIT sendPressed();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AskBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The two areas are never both non-empty, so a press hits at most one of them.
    if (cancelArea().contains(event->position()))
        Q_EMIT cancelPressed();
    else if (sendArea().contains(event->position()) && canSend())
        Q_EMIT sendPressed();
}

void AskBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintFill(painter);
    const qreal s = scale();
    const QRectF row(padX * s, padY * s, width() - 2 * padX * s, firstRow * s);
    if (!m_picked) {
        const qreal symbol = 10 * s * 1.05;
        PaneSymbol::paint(painter, QStringLiteral("scope"),
            QRectF(row.left(), row.top(), symbol, row.height()), 10 * s, Brand::copperHi, 1.6);
        painter.setPen(Qt::white);
        painter.setFont(Brand::text(11.5 * s, FontWeight::Semibold, false));
        // The prompt is elided to stop 10 units short of Cancel.
        const QRectF text(row.left() + symbol + 6 * s, row.top(),
            cancelArea().left() - row.left() - symbol - 10 * s, row.height());
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetricsF(painter.font()).elidedText(prompt(), Qt::ElideRight, text.width()));
        painter.setPen(askWhite(0.7));
        painter.setFont(Brand::text(11 * s, FontWeight::Semibold, false));
        painter.drawText(cancelArea(), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Cancel"));
        return;
    }
    const qreal symbol = 9.5 * s * 1.05;
    PaneSymbol::paint(painter, QStringLiteral("scope"), QRectF(row.left(), row.top(), symbol, row.height()),
        9.5 * s, Brand::copperHi, 1.6);
    const QFont nameFont = Brand::text(11 * s, FontWeight::Semibold, false);
    const QFont selectorFont = askMono(9.5 * s);
    const qreal left = row.left() + symbol + 5 * s;
    const qreal room = row.right() - left;
    const QString name = m_picked->name();
    // The name takes at most 60% of the room; the selector gets what is left.
    const qreal nameWidth = std::min(QFontMetricsF(nameFont).horizontalAdvance(name), room * 0.6);
    painter.setPen(Qt::white);
    painter.setFont(nameFont);
    painter.drawText(QRectF(left, row.top(), nameWidth, row.height()), Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetricsF(nameFont).elidedText(name, Qt::ElideRight, nameWidth));
    const qreal selectorLeft = left + nameWidth + 4 * s;
    const qreal selectorWidth = std::max(0.0, row.right() - selectorLeft);
    painter.setPen(askWhite(0.55));
    painter.setFont(selectorFont);
    painter.drawText(QRectF(selectorLeft, row.top(), selectorWidth, row.height()),
        Qt::AlignRight | Qt::AlignVCenter,
        QFontMetricsF(selectorFont).elidedText(m_picked->selector, Qt::ElideLeft, selectorWidth));
    const QRectF send = sendArea();
    painter.setPen(Qt::NoPen);
    // The circle turns copper as soon as the field has any text, before canSend's trimming.
    painter.setBrush(m_field->text().isEmpty() ? askWhite(0.2) : QColor(Brand::copper));
    painter.drawEllipse(send);
    PaneSymbol::paint(painter, QStringLiteral("arrow.up"), send, 10 * s, Qt::white, 1.6);
}

} // namespace qh
