/*
 * Holds one inner editor at a time: a ThoughtField when lines() is true, otherwise an EntryLine.
 * makeEditor() replaces it, carrying over text and focus. Both kinds relay their edits and submits
 * as this widget's textEdited and submitted. The widget itself paints the well and, while the text
 * is empty, the placeholder behind the editor. editorRect() and heightForWidth() share the same
 * inner width and top padding, so the editor fits the height the widget reports.
 */
#include "Controls/SoftTextField.h"

#include "Controls/EntryLine.h"
#include "Controls/PaperLayers.h"
#include "Controls/ThoughtField.h"
#include "Design/Brand/Brand.h"
#include "Design/Theme/FontSpec.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace qh {

namespace {

// QLineEdit keeps its text 2 pixels in from its sides and 1 from its top and bottom;
// the field places it so that the text itself starts at the padding.
constexpr int lineMarginX = 2, lineMarginY = 1;
constexpr qreal fieldRoom = FocusWell::glowRoom;

} // namespace

SoftTextField::SoftTextField(const QString& placeholder, const DeckTheme& theme, QWidget* parent)
    : QWidget(parent)
    , m_placeholder(placeholder)
    , m_theme(theme)
    , m_well(this, wellRadius)
{
    // The height is fixed by heightForWidth(); only the width stretches.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::IBeamCursor);
    setAccessibleName(placeholder);
    // The editor is built here, so m_editor exists before any other member function runs.
    makeEditor();
}

QFont SoftTextField::textFont() const
{
    // The monospaced face is 12.5 points regular, against 13 points medium for the brand text.
    if (m_mono)
        return FontSpec { FontSpec::Family::system(FontDesign::Monospaced), 12.5, FontWeight::Regular, false }
            .font();
    return Brand::text(13, FontWeight::Medium, false);
}

void SoftTextField::makeEditor()
{
    // Text and focus are read before the old editor is deleted so the new one can take them over;
    // the first call starts empty.
    const QString kept = m_editor ? text() : QString();
    const bool hadFocus = m_editor && m_editor->hasFocus();
    delete m_editor;
    m_line = nullptr;
    m_lines = nullptr;
    if (lines()) {
        m_lines = new ThoughtField(this);
        m_lines->setFocusOnShow(false);
        // The thought field is limited to verticalLines lines.
        m_lines->setMaxLines(verticalLines);
        m_lines->setText(kept);
        connect(m_lines, &ThoughtField::textEdited, this, [this](const QString& now) {
            // A repaint on every edit shows or hides the placeholder.
            update();
            Q_EMIT textEdited(now);
        });
        connect(m_lines, &ThoughtField::submitted, this, &SoftTextField::submitted);
        m_editor = m_lines;
    } else {
        m_line = new EntryLine(this);
        m_line->setEchoMode(m_secure ? QLineEdit::Password : QLineEdit::Normal);
        m_line->setText(kept);
        // Only QLineEdit's textEdited is relayed, because it reports the person's edits;
        // textChanged fires for any change and is used only to repaint.
        connect(m_line, &QLineEdit::textEdited, this, &SoftTextField::textEdited);
        connect(m_line, &QLineEdit::textChanged, this, [this] { update(); });
        connect(m_line, &QLineEdit::returnPressed, this, &SoftTextField::submitted);
        m_editor = m_line;
    }
    m_editor->setAccessibleName(m_placeholder);
    m_editor->installEventFilter(this);
    setFocusProxy(m_editor);
    styleEditor();
    // A newly built editor is placed here, since no resize event follows a rebuild.
    m_editor->setGeometry(editorRect(width()).toAlignedRect());
    m_editor->show();
    if (hadFocus)
        m_editor->setFocus();
    // The two editor kinds can differ in height.
    updateGeometry();
}

void SoftTextField::styleEditor()
{
    QPalette palette = m_editor->palette();
    palette.setColor(QPalette::Text, m_theme.ink);
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Window, Qt::transparent);
    m_editor->setPalette(palette);
    m_editor->setFont(textFont());
    if (m_lines) {
        m_lines->setColor(m_theme.ink);
        m_lines->setCaretColor(m_theme.ink);
    }
}

QString SoftTextField::text() const
{
    return m_lines ? m_lines->text() : m_line->text();
}

void SoftTextField::setText(const QString& text)
{
    if (text == this->text())
        return;
    if (m_lines) {
        m_lines->setText(text);
    } else {
        m_line->setText(text);
        // A field the person is not writing in shows the start of its text.
        if (!m_line->hasFocus())
            m_line->setCursorPosition(0);
    }
    update();
}

void SoftTextField::setPlaceholder(const QString& placeholder)
{
    m_placeholder = placeholder;
    setAccessibleName(placeholder);
    m_editor->setAccessibleName(placeholder);
    update();
}

void SoftTextField::setTheme(const DeckTheme& theme)
{
    if (theme == m_theme)
        return;
    m_theme = theme;
    styleEditor();
    update();
}

void SoftTextField::setSecure(bool secure)
{
    if (secure == m_secure)
        return;
    // In the vertical axis, makeEditor() runs again so its choice is made with the new m_secure.
    // Otherwise the existing line editor only switches its echo mode.
    const bool rebuild = m_axis == Qt::Vertical;
    m_secure = secure;
    if (rebuild)
        makeEditor();
    else
        m_line->setEchoMode(secure ? QLineEdit::Password : QLineEdit::Normal);
}

void SoftTextField::setMono(bool mono)
{
    if (mono == m_mono)
        return;
    m_mono = mono;
    styleEditor();
    updateGeometry();
    // The monospaced font has different metrics, so the editor is placed again.
    m_editor->setGeometry(editorRect(width()).toAlignedRect());
    update();
}

void SoftTextField::setAxis(Qt::Orientation axis)
{
    if (axis == m_axis)
        return;
    m_axis = axis;
    // A secure field keeps its editor when the axis changes.
    if (!m_secure)
        makeEditor();
}

QRectF SoftTextField::wellRect() const
{
    return QRectF(rect()).adjusted(fieldRoom, fieldRoom, -fieldRoom, -fieldRoom);
}

qreal SoftTextField::topPadding() const
{
    // A thought field already keeps a little room above its first line.
    return lines() ? std::max(0.0, padY - m_lines->firstLineAllowance()) : padY;
}

int SoftTextField::editorHeight(int innerWidth) const
{
    if (m_lines)
        return m_lines->heightForWidth(innerWidth);
    // A line editor is one font line tall plus its 1-pixel margins above and below.
    return int(std::ceil(QFontMetricsF(textFont()).height())) + 2 * lineMarginY;
}

QRectF SoftTextField::editorRect(int width) const
{
    // The text width is the full width minus the glow room and padding on both sides, never below
    // 0.
    const qreal inner = std::max(0.0, width - 2 * fieldRoom - 2 * padX);
    QRectF box(fieldRoom + padX, fieldRoom + topPadding(), inner, editorHeight(int(inner)));
    if (m_line)
        box.adjust(-lineMarginX, -lineMarginY, lineMarginX, -lineMarginY);
    return box;
}

int SoftTextField::heightForWidth(int width) const
{
    const qreal inner = std::max(0.0, width - 2 * fieldRoom - 2 * padX);
    qreal text = editorHeight(int(inner));
    if (m_line)
        text -= 2 * lineMarginY;
    return int(std::ceil(2 * fieldRoom + topPadding() + text + padY));
}

QSize SoftTextField::sizeHint() const
{
    const int width
        = int(std::ceil(2 * fieldRoom + 2 * padX + QFontMetricsF(textFont()).averageCharWidth() * 24));
    return { width, heightForWidth(width) };
}

QSize SoftTextField::minimumSizeHint() const
{
    const int width
        = int(std::ceil(2 * fieldRoom + 2 * padX + QFontMetricsF(textFont()).averageCharWidth() * 4));
    // The minimum height is taken at the current width, or at the hinted width before the widget
    // has been laid out.
    return { width, heightForWidth(this->width() > 0 ? this->width() : sizeHint().width()) };
}

void SoftTextField::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_editor->setGeometry(editorRect(width()).toAlignedRect());
}

bool SoftTextField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editor) {
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            m_well.setFocused(m_editor->hasFocus());
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool SoftTextField::event(QEvent* event)
{
    // A thought field inside asks for a new layout when it grows or shrinks by a line.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        m_editor->setGeometry(editorRect(width()).toAlignedRect());
    }
    return QWidget::event(event);
}

void SoftTextField::mousePressEvent(QMouseEvent* event)
{
    // A click on the padding of the well focuses the text.
    m_editor->setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

void SoftTextField::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    m_well.paint(painter, wellRect(), m_theme);
    // The placeholder shows only while the text is empty and a placeholder has been set.
    if (!text().isEmpty() || m_placeholder.isEmpty())
        return;
    // Behind the editor, where its first line of text would start, on one line.
    const QFont font = textFont();
    const QFontMetricsF metrics(font);
    const qreal x = fieldRoom + padX;
    qreal top = fieldRoom + topPadding();
    if (m_lines)
        top += m_lines->firstLineAllowance();
    const QRectF line(x, top, wellRect().right() - padX - x, metrics.height());
    painter.setFont(font);
    painter.setPen(PaperLayers::faded(m_theme.muted, 0.85));
    // The placeholder is kept to one line within the well's padding, elided at its end.
    painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        metrics.elidedText(m_placeholder, Qt::ElideRight, line.width()));
}

} // namespace qh
