#include "Controls/ThoughtField.h"

#include "Controls/OverlayScroller.h"
#include "Controls/PlainText.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFontMetricsF>
#include <QInputMethod>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace qh {

ThoughtField::ThoughtField(QWidget* parent)
    : QPlainTextEdit(parent)
    , m_placeholderColor(palette().color(QPalette::PlaceholderText))
    , m_caretColor(palette().color(QPalette::Text))
    , m_scroller(new OverlayScroller(this, QColor()))
{
    // Text starts at the very edge of the field, as in a chat input.
    document()->setDocumentMargin(0);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setBackgroundVisible(false);
    viewport()->setAutoFillBackground(false);
    QPalette clear = palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    setPalette(clear);
    // The field draws its own wider caret; Qt's stays invisible.
    setCursorWidth(0);
    // The room above the first line lies outside the viewport and is part of the field.
    setCursor(Qt::IBeamCursor);
    m_scroller->setColor(scrollerColor(color()));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        followContents();
        if (!m_settingText)
            Q_EMIT textEdited(text());
    });
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &ThoughtField::restartBlink);
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &ThoughtField::keepScrollInContent);
    connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, &ThoughtField::keepScrollInContent);
    followFont();
}

QString ThoughtField::text() const
{
    return PlainText::of(*document());
}

void ThoughtField::setText(const QString& text)
{
    // Compared with the raw text: toPlainText() turns no-break spaces into spaces, and
    // the text would be replaced, and the cursor reset, on every update.
    if (text == this->text())
        return;
    m_settingText = true;
    setPlainText(text);
    moveCursor(QTextCursor::End);
    m_settingText = false;
}

void ThoughtField::setPlaceholder(const QString& placeholder)
{
    m_placeholder = placeholder;
    setAccessibleName(placeholder);
    viewport()->update();
}

QColor ThoughtField::scrollerColor(QColor text)
{
    text.setAlphaF(text.alphaF() * 0.35f);
    return text;
}

QColor ThoughtField::color() const
{
    return palette().color(QPalette::Text);
}

void ThoughtField::setColor(const QColor& color)
{
    QPalette inked = palette();
    inked.setColor(QPalette::Text, color);
    setPalette(inked);
    m_scroller->setColor(scrollerColor(color));
}

void ThoughtField::setPlaceholderColor(const QColor& color)
{
    m_placeholderColor = color;
    viewport()->update();
}

void ThoughtField::setCaretColor(const QColor& color)
{
    m_caretColor = color;
    repaintCaret();
}

void ThoughtField::setMaxLines(int lines)
{
    m_maxLines = std::max(1, lines);
    followContents();
}

void ThoughtField::requestFocus()
{
    QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
}

int ThoughtField::firstLineAllowance() const
{
    const QFontMetricsF metrics(font());
    return int(std::max(0.0, std::ceil(metrics.capHeight() - metrics.ascent()))) + 3;
}

qreal ThoughtField::lineHeight() const
{
    // The height the text layout gives a line of this font, leading included.
    QTextLayout probe(QStringLiteral(" "), font());
    probe.beginLayout();
    QTextLine line = probe.createLine();
    line.setLeadingIncluded(true);
    line.setLineWidth(1000);
    probe.endLayout();
    return line.height();
}

qreal ThoughtField::contentHeight(int width, qreal limit) const
{
    qreal height = 0;
    // At the width the field has now, the document's own layout is at hand.
    const bool live = width == viewport()->width() && width > 0;
    auto* layout = document()->documentLayout();
    for (QTextBlock block = document()->begin(); block.isValid() && height <= limit; block = block.next()) {
        if (live) {
            height += layout->blockBoundingRect(block).height();
            continue;
        }
        QTextLayout lines(block.text(), font());
        lines.setTextOption(document()->defaultTextOption());
        lines.beginLayout();
        for (QTextLine line = lines.createLine(); line.isValid(); line = lines.createLine()) {
            line.setLeadingIncluded(true);
            line.setLineWidth(std::max(width, 1));
            height += line.height();
        }
        lines.endLayout();
    }
    return height;
}

int ThoughtField::heightForWidth(int width) const
{
    const qreal e = firstLineAllowance();
    const qreal l = lineHeight();
    const qreal cap = e + l * m_maxLines;
    qreal content = e + contentHeight(width, cap);
    if (document()->isEmpty())
        content = std::max(content, e + l);
    return int(std::ceil(std::min(cap, content)));
}

QSize ThoughtField::sizeHint() const
{
    return { naturalWidth, heightForWidth(naturalWidth) };
}

QSize ThoughtField::minimumSizeHint() const
{
    return { 0, heightForWidth(width()) };
}

void ThoughtField::followContents()
{
    const int fitting = heightForWidth(width());
    if (fitting != m_fittingHeight) {
        m_fittingHeight = fitting;
        updateGeometry();
    }
    viewport()->update();
}

void ThoughtField::keepScrollInContent()
{
    // Lines wrap at the width, so there is nothing to scroll across.
    horizontalScrollBar()->setRange(0, 0);
    // The field scrolls a line at a time. Qt wants a pixel to spare below the last line
    // before it counts it as shown, so text that fits exactly would scroll by a line, and
    // the end of longer text would leave an empty line; count the lines that fit.
    const qreal shown = viewport()->height();
    if (shown <= 0)
        return;
    auto* layout = document()->documentLayout();
    int fitting = 0;
    qreal used = 0;
    for (QTextBlock block = document()->lastBlock(); block.isValid(); block = block.previous()) {
        layout->blockBoundingRect(block); // lays the block out when it is not yet
        const QTextLayout* lines = block.layout();
        for (int i = lines->lineCount() - 1; i >= 0; --i) {
            used += lines->lineAt(i).height();
            if (used > shown)
                break;
            ++fitting;
        }
        if (used > shown)
            break;
    }
    const int hidden = std::max(0, document()->lineCount() - fitting);
    if (verticalScrollBar()->maximum() > hidden)
        verticalScrollBar()->setRange(0, hidden);
}

void ThoughtField::followFont()
{
    setViewportMargins(0, firstLineAllowance(), 0, 0);
    followContents();
}

bool ThoughtField::listensForCancel() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&ThoughtField::cancelled));
}

ThoughtField::Return ThoughtField::returnKind(const QKeyEvent& event)
{
    if (event.key() != Qt::Key_Return && event.key() != Qt::Key_Enter)
        return Return::Other;
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::NoModifier)
        return Return::Submit;
    if (modifiers == Qt::AltModifier || modifiers == Qt::ShiftModifier)
        return Return::LineFeed;
    return Return::Other;
}

bool ThoughtField::event(QEvent* event)
{
    // The field's own keys come before the window's shortcuts for the same keys.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (returnKind(*key) != Return::Other || (key->key() == Qt::Key_Escape && listensForCancel())) {
            event->accept();
            return true;
        }
        // With no edit of its own to take back, undo and redo go to the window: the deck's.
        if ((key->matches(QKeySequence::Undo) && !document()->isUndoAvailable())
            || (key->matches(QKeySequence::Redo) && !document()->isRedoAvailable())) {
            event->ignore();
            return true;
        }
    }
    return QPlainTextEdit::event(event);
}

void ThoughtField::keyPressEvent(QKeyEvent* event)
{
    const Return kind = returnKind(*event);
    if (kind != Return::Other && composing()) {
        commitComposition();
        event->accept();
        return;
    }
    if (kind == Return::Submit) {
        event->accept();
        const QString written = text();
        Q_EMIT submitted(written);
        return;
    }
    if (kind == Return::LineFeed) {
        // Qt's own Shift+Return would insert a line separator (U+2028), not a line feed.
        event->accept();
        insertLineFeed();
        return;
    }
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && listensForCancel()) {
        event->accept();
        Q_EMIT cancelled();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void ThoughtField::insertLineFeed()
{
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    cursor.insertText(QStringLiteral("\n"));
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}

bool ThoughtField::composing() const
{
    return !m_composition.isEmpty();
}

void ThoughtField::commitComposition()
{
    // The input method commits what it holds; when none answers (or it has no such
    // request), the field commits the composed text itself and has the method start
    // afresh.
    QGuiApplication::inputMethod()->commit();
    if (!composing())
        return;
    QInputMethodEvent commit;
    commit.setCommitString(m_composition);
    inputMethodEvent(&commit);
    QGuiApplication::inputMethod()->reset();
}

void ThoughtField::inputMethodEvent(QInputMethodEvent* event)
{
    QPlainTextEdit::inputMethodEvent(event);
    m_composition = event->preeditString();
    viewport()->update();
}

void ThoughtField::paintEvent(QPaintEvent* event)
{
    QPlainTextEdit::paintEvent(event);
    QPainter painter(viewport());
    const QFontMetricsF metrics(font());
    if (document()->isEmpty() && !composing() && !m_placeholder.isEmpty()) {
        const QPointF origin = contentOffset();
        const qreal baseline = origin.y() + metrics.ascent();
        const QRectF box(origin.x() + placeholderIndent, baseline - metrics.ascent(),
            std::max(0.0, viewport()->width() - origin.x() - placeholderIndent), viewport()->height());
        painter.setFont(font());
        painter.setPen(m_placeholderColor);
        painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_placeholder);
    }
    m_paintedCaret = QRectF();
    if (m_caretShown && hasFocus() && !isReadOnly()) {
        m_paintedCaret = caretInViewport();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(m_paintedCaret, m_caretColor);
    }
}

QRectF ThoughtField::caretInViewport() const
{
    const QRect insertion = cursorRect();
    const QFontMetricsF metrics(font());
    const qreal baseline = insertion.top() + metrics.ascent();
    const qreal top = baseline - metrics.capHeight() - 2;
    const qreal bottom = baseline + 0.7 * std::abs(metrics.descent());
    return { qreal(insertion.left()), top, std::max(qreal(insertion.width()), 2.5), bottom - top };
}

QRectF ThoughtField::caretRect() const
{
    return caretInViewport().translated(viewport()->pos());
}

void ThoughtField::repaintCaret()
{
    // The caret is wider and taller than Qt's: its old and new places are repainted
    // with room to spare on either side, so that it leaves no traces.
    const auto widened = [](const QRectF& r) { return r.adjusted(-3, -1, 3, 1).toAlignedRect(); };
    if (!m_paintedCaret.isNull())
        viewport()->update(widened(m_paintedCaret));
    viewport()->update(widened(caretInViewport()));
}

void ThoughtField::restartBlink()
{
    m_caretShown = hasFocus();
    const int flash = QApplication::cursorFlashTime();
    if (m_caretShown && flash > 0)
        m_blink.start(flash / 2, this);
    else
        m_blink.stop();
    repaintCaret();
}

void ThoughtField::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_blink.timerId()) {
        QPlainTextEdit::timerEvent(event);
        return;
    }
    m_caretShown = !m_caretShown;
    repaintCaret();
}

void ThoughtField::focusInEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusInEvent(event);
    restartBlink();
    reportFocus(true);
}

void ThoughtField::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    restartBlink();
    // Another window or a popup menu taking the keyboard for a while does not end the
    // editing: the field is still its window's focus.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    reportFocus(false);
    Q_EMIT editingFinished();
}

void ThoughtField::reportFocus(bool focused)
{
    if (focused == m_reportedFocus)
        return;
    m_reportedFocus = focused;
    QTimer::singleShot(0, this, [this, focused] { Q_EMIT focusChanged(focused); });
}

void ThoughtField::showEvent(QShowEvent* event)
{
    QPlainTextEdit::showEvent(event);
    // Shown by the program, not a window coming back from being minimised.
    if (m_focusOnShow && !event->spontaneous())
        QTimer::singleShot(focusDelay, this, [this] {
            if (isVisible())
                setFocus(Qt::OtherFocusReason);
        });
}

void ThoughtField::changeEvent(QEvent* event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        followFont();
}

void ThoughtField::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    // Qt sets the same scroll range again when it has not changed, without a signal.
    keepScrollInContent();
    followContents();
}

} // namespace qh
