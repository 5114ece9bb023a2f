/*
 * A widget that wraps a ThoughtField editor in a rounded well, with a row below it holding a hint,
 * an optional alternate button and a round send button. Edits, submission, cancel and focus
 * changes from the field are turned into this widget's signals and repaints. Send and the
 * alternate button clear the text and emit the trimmed entry. Layout comes from constant margins
 * passed through s(), and the same geometry functions drive painting, clicks and tooltips, so all
 * three agree on where each button is.
 */
#include "Faces/AddDoorField.h"

#include "Controls/HelpTip.h"
#include "Controls/ThoughtField.h"
#include "Design/Brand/Brand.h"
#include "Design/Paint/MarkPath.h"
#include "Design/Paint/SmoothRect.h"
#include "Design/Theme/ScaledFont.h"
#include "Faces/FaceSymbol.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>

namespace qh {

namespace {

// Margins around the field and the row beneath it; heightForWidth, resizeEvent, painting and the
// button rectangles all use these.
constexpr qreal doorFieldTop = 9;
constexpr qreal doorFieldBottom = 7;
constexpr qreal doorFieldSide = 10;
constexpr qreal doorFieldGap = 7; // between the field and the hint row
constexpr qreal sendSize = 20;

} // namespace

AddDoorField::AddDoorField(
    const DeckTheme& theme, const QString& placeholder, std::optional<QColor> accent, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_accent(std::move(accent))
    , m_field(new ThoughtField(this))
{
    // The door font made italic; m_fieldFont keeps it unscaled, so setScale always scales from
    // this font and never from one it already scaled.
    FontSpec font = theme.door;
    font.italic = true;
    m_fieldFont = font.font();
    m_field->setFont(m_fieldFont);
    m_field->setColor(theme.ink);
    m_field->setPlaceholder(placeholder);
    m_field->setPlaceholderColor(theme.muted);
    m_field->setCaretColor(this->accent());
    m_field->setMaxLines(10);
    connect(m_field, &ThoughtField::textEdited, this, [this](const QString& text) {
        Q_EMIT draftChanged(text);
        // The field may have gained or lost a line, so the layout is asked to query heightForWidth
        // again.
        updateGeometry();
        update();
    });
    connect(m_field, &ThoughtField::submitted, this, [this](const QString&) { send(); });
    // Escape in the field passes straight through as this widget's cancelled signal.
    connect(m_field, &ThoughtField::cancelled, this, &AddDoorField::cancelled);
    connect(m_field, &ThoughtField::focusChanged, this, [this](bool focused) {
        m_focused = focused;
        update();
    });
    setAttribute(Qt::WA_TranslucentBackground);
}

void AddDoorField::setScale(double scale)
{
    // Zero or negative scales are ignored, and an unchanged scale skips the relayout.
    if (scale <= 0 || scale == m_scale)
        return;
    m_scale = scale;
    m_field->setFont(scaledFont(m_fieldFont, scale));
    updateGeometry();
    // Called with null to move and resize the field for the new font without a real resize event;
    // resizeEvent checks for null before passing the event on.
    resizeEvent(nullptr);
    update();
}

void AddDoorField::setDraft(const QString& draft)
{
    // Unlike setText, this emits no draftChanged, so restoring a draft is not reported as an edit.
    m_field->setText(draft);
    update();
}

void AddDoorField::setAlternate(std::optional<Alternate> alternate)
{
    m_alternate = std::move(alternate);
    update();
}

QString AddDoorField::text() const
{
    return m_field->text();
}

void AddDoorField::setText(const QString& text)
{
    m_field->setText(text);
    Q_EMIT draftChanged(text);
    update();
}

QString AddDoorField::trimmed() const
{
    return text().trimmed();
}

QString AddDoorField::hint() const
{
    return canSend() ? QStringLiteral("\u23CE to go  \u00B7  Alt \u23CE new line")
                     : QStringLiteral("esc to close");
}

QColor AddDoorField::accent() const
{
    return m_accent.value_or(m_theme.ink);
}

void AddDoorField::send()
{
    const QString entry = trimmed();
    // Blank or whitespace-only text closes the field instead of committing an empty entry.
    if (entry.isEmpty()) {
        Q_EMIT cancelled();
        return;
    }
    // Clearing emits draftChanged with an empty text before committed, so listeners already see an
    // empty draft when the entry arrives.
    setText(QString());
    Q_EMIT committed(entry);
}

void AddDoorField::sendAlternate()
{
    if (!showsAlternate())
        return;
    // Unlike send, an empty entry is still passed on to alternateChosen.
    const QString entry = trimmed();
    setText(QString());
    Q_EMIT alternateChosen(entry);
}

QFont AddDoorField::hintFont() const
{
    return scaledFont(Brand::text(10.5, FontWeight::Medium, false), m_scale);
}

QFont AddDoorField::alternateFont() const
{
    return scaledFont(Brand::text(11, FontWeight::Semibold, false), m_scale);
}

qreal AddDoorField::rowHeight() const
{
    // The row is tall enough for both the send circle and one line of hint text.
    return std::max<qreal>(s(sendSize), QFontMetricsF(hintFont()).height());
}

int AddDoorField::heightForWidth(int width) const
{
    // At least 1, so the field is never asked for its height at a zero or negative width.
    const int fieldWidth = std::max(1, width - int(2 * s(doorFieldSide)));
    return int(std::ceil(s(doorFieldTop) + m_field->heightForWidth(fieldWidth) + s(doorFieldGap) + rowHeight()
        + s(doorFieldBottom)));
}

QSize AddDoorField::sizeHint() const
{
    // Before the widget has a width, 280 serves as the starting width.
    const int width = this->width() > 0 ? this->width() : 280;
    return { width, heightForWidth(width) };
}

QRectF AddDoorField::sendButton() const
{
    // The send circle sits against the right margin, centred vertically in the bottom row.
    return { width() - s(doorFieldSide) - s(sendSize),
        height() - s(doorFieldBottom) - rowHeight() + (rowHeight() - s(sendSize)) / 2, s(sendSize),
        s(sendSize) };
}

QRectF AddDoorField::alternateButton() const
{
    if (!showsAlternate())
        return {};
    const QFontMetricsF metrics(alternateFont());
    const QSizeF size(metrics.horizontalAdvance(m_alternate->label) + s(14), metrics.height() + s(5));
    const QRectF send = sendButton();
    // Placed to the left of the send button with a gap and centred on the same line; the label's
    // width plus padding sets its width.
    return { send.left() - s(8) - size.width(), send.center().y() - size.height() / 2, size.width(),
        size.height() };
}

QString AddDoorField::helpAt(QPointF point) const
{
    if (sendButton().contains(point))
        return QStringLiteral("Go through this door  (\u23CE)");
    if (showsAlternate() && alternateButton().contains(point))
        return m_alternate->help;
    return {};
}

void AddDoorField::resizeEvent(QResizeEvent* event)
{
    if (event)
        QWidget::resizeEvent(event);
    const int fieldWidth = std::max(1, width() - int(2 * s(doorFieldSide)));
    m_field->setGeometry(
        int(s(doorFieldSide)), int(s(doorFieldTop)), fieldWidth, m_field->heightForWidth(fieldWidth));
}

void AddDoorField::mousePressEvent(QMouseEvent* event)
{
    const QPointF point = event->position();
    // A click on the send circle while canSend is false falls through to focusing the field, like
    // any other click in the well.
    if (canSend() && sendButton().contains(point))
        send();
    else if (showsAlternate() && alternateButton().contains(point))
        sendAlternate();
    else
        m_field->setFocus();
    event->accept();
}

bool AddDoorField::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = helpAt(help->pos());
        // Every tooltip event is consumed here, even one with empty text over no button, so the
        // base class never shows a tooltip of its own.
        HelpTip::answer(*help, text, this);
        return true;
    }
    return QWidget::event(event);
}

void AddDoorField::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF well = rect();
    // Background first, then the rim, whose accent is stronger while the field has focus.
    painter.fillPath(SmoothRect::path(well, s(7)), m_theme.hover);
    painter.setPen(MarkPath::pen(MarkPath::faded(accent(), m_focused ? 0.55 : 0.3), s(1)));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(SmoothRect::rimPath(well, s(7), s(1)));

    // The same top edge sendButton uses, so the hint text and the buttons share one line.
    const qreal rowTop = height() - s(doorFieldBottom) - rowHeight();
    painter.setFont(hintFont());
    painter.setPen(m_theme.muted);
    painter.drawText(QRectF(s(doorFieldSide), rowTop, width() - 2 * s(doorFieldSide), rowHeight()),
        Qt::AlignLeft | Qt::AlignVCenter, hint());

    if (showsAlternate()) {
        const QRectF button = alternateButton();
        painter.setPen(Qt::NoPen);
        painter.setBrush(MarkPath::faded(m_theme.ink, 0.08));
        painter.drawRoundedRect(button, button.height() / 2, button.height() / 2);
        painter.setFont(alternateFont());
        painter.setPen(MarkPath::faded(m_theme.ink, 0.8));
        painter.drawText(button, Qt::AlignCenter, m_alternate->label);
    }
    const QRectF send = sendButton();
    painter.setPen(Qt::NoPen);
    // The circle takes the accent only when canSend is true; otherwise it gets a faint wash of
    // ink.
    painter.setBrush(canSend() ? accent() : MarkPath::faded(m_theme.ink, 0.08));
    painter.drawEllipse(send);
    // The arrow contrasts with the accent fill, night on dark themes and cream on light ones, and
    // is muted on the faint circle.
    const QColor arrow = canSend() ? (m_theme.isDark ? Brand::night : Brand::cream) : m_theme.muted;
    FaceSymbol::paint(painter, FaceSymbol::ArrowUp, send, s(9.5), arrow, s(1.5));
}

} // namespace qh
