/*
 * Shows one file's diff in a rounded panel, or a sentence in its place: reading, failed, cleared,
 * or nothing to show. setText splits the text into toned lines from the first hunk on. Painting
 * draws only the exposed lines, each with a tint by tone. Selection is an anchor and a cursor Spot
 * (line, column), set by mouse and Shift-arrows and copied as text. Wide lines scroll sideways by
 * wheel through m_scroll, which painting, spotAt and xOf all subtract. While the text is unknown,
 * the view joins the detail's DetailMotion so its spinner turns.
 */
#include "BuildUI/DiffView.h"

#include "BuildUI/DetailMotion.h"
#include "BuildUI/DiffReader.h"
#include "Design/Brand/Brand.h"
#include "Design/Paint/SmoothRect.h"
#include "Design/Theme/InstalledFaces.h"
#include "Faces/StepIcon.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

namespace qh {

namespace {

constexpr qreal diffPadX = 8;
constexpr qreal diffPadY = 6;
constexpr int diffMessagePad = 10;

QFont diffFont()
{
    QFont font = InstalledFaces::shared().codeFont();
    font.setPointSizeF(11);
    font.setWeight(QFont::Normal);
    return font;
}

QFont diffMessageFont()
{
    return Brand::text(12, FontWeight::Regular, false);
}

QColor diffFaded(QColor color, double opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

} // namespace

DiffView::DiffView(const DeckTheme& theme, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::IBeamCursor);
}

QList<DiffView::Line> DiffView::linesOf(const QString& text)
{
    QList<Line> out;
    qsizetype at = 0;
    bool inHunks = false;
    // Lines past maxLines are dropped. `<=` lets a last line without a line feed still be read.
    while (at <= text.size() && out.size() < maxLines) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), at);
        if (end < 0) {
            if (at == text.size())
                break; // the line feed that ends the text starts no line
            end = text.size();
        }
        QString line = text.mid(at, end - at);
        at = end + 1;
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Header lines before the first "@@" are skipped, so "--- a/x" and "+++ b/x" aren't
        // coloured as removed or added. For "--- a/x\n+++ b/x\n@@ -1 +1 @@\n-a\n+b\n", the result
        // is three lines: Hunk, Removed, Added.
        if (!inHunks) {
            if (!line.startsWith(QLatin1String("@@")))
                continue;
            inHunks = true;
        }
        Tone tone = Tone::Other;
        if (line.startsWith(QLatin1Char('+')))
            tone = Tone::Added;
        else if (line.startsWith(QLatin1Char('-')))
            tone = Tone::Removed;
        else if (line.startsWith(QLatin1String("@@")))
            tone = Tone::Hunk;
        out.append({ line, tone });
    }
    return out;
}

bool DiffView::isSentence(const QString& text)
{
    // The reader's sentences are shown as messages, never parsed as diffs.
    return text == DiffReader::failedText() || text == DiffReader::clearedText();
}

void DiffView::setText(const std::optional<QString>& text)
{
    // The same text arriving again keeps the scroll and the selection.
    if (text == m_text)
        return;
    m_text = text;
    m_lines = text && !isSentence(*text) ? linesOf(*text) : QList<Line>();
    // -1 marks the cached width as stale, to be measured again by contentWidth.
    m_widest = -1;
    m_scroll = 0;
    m_anchor = m_cursor = {};
    // The spinner's membership follows the new text: it joins while the text is unknown and leaves
    // once one arrives.
    setMoving();
    updateGeometry();
    update();
}

void DiffView::setMoving()
{
    // Only the reading spinner moves, and only while it shows.
    if (DetailMotion* motion = DetailMotion::of(this))
        motion->setMoving(this, isVisible() && !m_text);
}

void DiffView::showEvent(QShowEvent*)
{
    setMoving();
}

void DiffView::hideEvent(QHideEvent*)
{
    if (DetailMotion* motion = DetailMotion::of(this))
        motion->setMoving(this, false);
}

QString DiffView::selectedText() const
{
    const Spot from = std::min(m_anchor, m_cursor);
    const Spot to = std::max(m_anchor, m_cursor);
    if (from == to || m_lines.isEmpty())
        return {};
    QStringList out;
    for (int i = from.line; i <= to.line && i < m_lines.size(); ++i) {
        const QString& text = m_lines.at(i).text;
        const int start = i == from.line ? from.column : 0;
        const int end = i == to.line ? to.column : int(text.size());
        out.append(text.mid(start, end - start));
    }
    return out.join(QLatin1Char('\n'));
}

void DiffView::selectAll()
{
    if (m_lines.isEmpty())
        return;
    m_anchor = {};
    m_cursor = { int(m_lines.size()) - 1, int(m_lines.last().text.size()) };
    update();
}

DiffView::Spot DiffView::spotAt(QPointF point) const
{
    if (m_lines.isEmpty())
        return {};
    // A point in the top padding maps to the very start; one below the last line maps to its end.
    if (point.y() < diffPadY)
        return {};
    const int line = int((point.y() - diffPadY) / lineHeight);
    if (line >= m_lines.size())
        return { int(m_lines.size()) - 1, int(m_lines.last().text.size()) };
    // The character boundary nearest the point, found by halving: advances only grow.
    const QString& text = m_lines.at(line).text;
    const QFontMetricsF metrics(diffFont());
    const qreal x = point.x() + m_scroll - diffPadX;
    int low = 0;
    int high = int(text.size());
    while (low < high) {
        const int mid = (low + high) / 2;
        const qreal left = metrics.horizontalAdvance(text.left(mid));
        const qreal right = metrics.horizontalAdvance(text.left(mid + 1));
        // Picks the boundary whose midpoint lies right of x. For "ab" with advances 0, 7 and 14
        // and x at 10, the first step compares 10 with 10.5 and sets high to 1, and the next
        // compares it with 3.5 and sets low to 1, so the result is column 1.
        if (x < (left + right) / 2)
            high = mid;
        else
            low = mid + 1;
    }
    return { line, low };
}

qreal DiffView::xOf(const Spot& spot) const
{
    const QString& text = m_lines.at(spot.line).text;
    // The reverse of spotAt's horizontal mapping, with the same padding and scroll.
    return diffPadX - m_scroll + QFontMetricsF(diffFont()).horizontalAdvance(text.left(spot.column));
}

void DiffView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_lines.isEmpty())
        return QWidget::mousePressEvent(event);
    setFocus(Qt::MouseFocusReason);
    m_cursor = spotAt(event->position());
    // Shift keeps the old anchor, so a Shift-click extends the selection.
    if (!event->modifiers().testFlag(Qt::ShiftModifier))
        m_anchor = m_cursor;
    m_dragging = true;
    update();
    event->accept();
}

void DiffView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return QWidget::mouseMoveEvent(event);
    const Spot spot = spotAt(event->position());
    // Repaints only when the drag crosses into another character.
    if (spot != m_cursor) {
        m_cursor = spot;
        update();
    }
}

void DiffView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
    QWidget::mouseReleaseEvent(event);
}

void DiffView::keyPressEvent(QKeyEvent* event)
{
    // Copy and select-all are handled even with no lines; an empty selection leaves the clipboard
    // untouched.
    if (event->matches(QKeySequence::Copy)) {
        const QString text = selectedText();
        if (!text.isEmpty())
            QGuiApplication::clipboard()->setText(text);
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    if (m_lines.isEmpty())
        return QWidget::keyPressEvent(event);
    // Shift and the arrows move the selection's end by a character or a line.
    const auto length = [this](int line) { return int(m_lines.at(line).text.size()); };
    Spot next = m_cursor;
    if (event->matches(QKeySequence::SelectNextChar)) {
        if (next.column < length(next.line))
            ++next.column;
        else if (next.line + 1 < m_lines.size())
            next = { next.line + 1, 0 };
    } else if (event->matches(QKeySequence::SelectPreviousChar)) {
        if (next.column > 0)
            --next.column;
        else if (next.line > 0)
            next = { next.line - 1, length(next.line - 1) };
    } else if (event->matches(QKeySequence::SelectNextLine)) {
        // Moving down from the last line goes to its end, and moving up from the first goes to its
        // start. The column is clamped to the target line's length.
        next = next.line + 1 < m_lines.size()
            ? Spot { next.line + 1, std::min(next.column, length(next.line + 1)) }
            : Spot { next.line, length(next.line) };
    } else if (event->matches(QKeySequence::SelectPreviousLine)) {
        next = next.line > 0 ? Spot { next.line - 1, std::min(next.column, length(next.line - 1)) }
                             : Spot { 0, 0 };
    } else if (event->key() == Qt::Key_Escape && m_anchor != m_cursor) {
        m_anchor = m_cursor;
        update();
        return;
    } else {
        return QWidget::keyPressEvent(event);
    }
    m_cursor = next;
    update();
}

// An empty result means the diff lines are painted; otherwise the sentence is shown instead.
QString DiffView::message() const
{
    if (!m_text)
        return QStringLiteral("Reading the change\u2026");
    if (isSentence(*m_text))
        return *m_text;
    if (m_lines.isEmpty())
        return QStringLiteral("A binary file, or no line changes to show.");
    return {};
}

int DiffView::heightForWidth(int width) const
{
    const QString words = message();
    if (!words.isEmpty()) {
        const QFontMetricsF metrics(diffMessageFont());
        // While reading, the spinner takes 16 points beside the sentence, so less width is left
        // for wrapping.
        const qreal indent = m_text ? 0 : 16;
        const QRectF box = metrics.boundingRect(
            QRectF(0, 0, std::max<qreal>(20, width - 2 * diffMessagePad - indent), 10000), Qt::TextWordWrap,
            words);
        return int(std::ceil(box.height())) + 2 * diffMessagePad;
    }
    // Padding above and below plus one fixed height per line. For 3 lines, that is 3 × lineHeight
    // + 12, rounded up.
    return int(std::ceil(m_lines.size() * lineHeight + 2 * diffPadY));
}

QSize DiffView::sizeHint() const
{
    return { 400, heightForWidth(400) };
}

int DiffView::contentWidth() const
{
    // Measured once per text and kept until setText marks it stale.
    if (m_widest < 0) {
        const QFontMetricsF metrics(diffFont());
        qreal widest = 0;
        for (const Line& line : m_lines)
            widest = std::max(widest, metrics.horizontalAdvance(line.text));
        m_widest = int(std::ceil(widest + 2 * diffPadX));
    }
    return m_widest;
}

void DiffView::wheelEvent(QWheelEvent* event)
{
    const int room = std::max(0, contentWidth() - width());
    QPoint delta = event->pixelDelta();
    // Without pixel deltas, a 120-step wheel notch becomes 30 pixels.
    if (delta.isNull())
        delta = event->angleDelta() / 4;
    // A vertical wheel with Shift scrolls sideways.
    const int sideways
        = delta.x() != 0 ? delta.x() : (event->modifiers() & Qt::ShiftModifier ? delta.y() : 0);
    if (sideways == 0 || room == 0) {
        // Ignored events go on to the parent, so plain vertical scrolling moves the surrounding
        // card.
        event->ignore();
        return;
    }
    // A positive delta moves the view towards the left edge. The scroll stays between 0 and the
    // overflow.
    m_scroll = std::clamp(m_scroll - sideways, 0, room);
    update();
    event->accept();
}

void DiffView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF panel = rect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(diffFaded(m_theme.ink, m_theme.isDark ? 0.07 : 0.035));
    painter.drawPath(SmoothRect::path(panel, 8));

    const QString words = message();
    if (!words.isEmpty()) {
        QRectF box = panel.adjusted(diffMessagePad, diffMessagePad, -diffMessagePad, -diffMessagePad);
        if (!m_text) {
            // The spinner turns on the detail's clock; it stands still without one.
            const DetailMotion* motion = DetailMotion::of(this);
            const QRectF frame(box.left(), box.top() + 1, 12, 12);
            StepIcon::paintSpinner(
                painter, frame, m_theme, motion ? motion->seconds() : 0, !motion || motion->reduceMotion());
            box.setLeft(box.left() + 16);
        }
        painter.setFont(diffMessageFont());
        painter.setPen(m_theme.muted);
        painter.drawText(box, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, words);
        return;
    }

    // The clip keeps tinted bands and scrolled text inside the rounded corners.
    painter.setClipPath(SmoothRect::path(panel, 8));
    painter.setFont(diffFont());
    const QFontMetricsF metrics(painter.font());
    // The baseline that centres the font's height within each fixed line height.
    const qreal ascent = metrics.ascent() + (lineHeight - metrics.height()) / 2;
    const QColor hunk = m_theme.isDark ? Brand::copperHi : Brand::copperDeep;
    const QColor other = diffFaded(m_theme.ink, 0.7);
    // Only the rows that meet the exposed rectangle are painted; the last is clamped to the final
    // line.
    const int first = std::max(0, int((event->rect().top() - diffPadY) / lineHeight));
    const int last = std::min(int(m_lines.size()) - 1, int((event->rect().bottom() - diffPadY) / lineHeight));
    const Spot from = std::min(m_anchor, m_cursor);
    const Spot to = std::max(m_anchor, m_cursor);
    QColor wash = Brand::copper;
    wash.setAlphaF(0.3f);
    for (int i = first; i <= last; ++i) {
        const Line& line = m_lines.at(i);
        const QRectF band(0, diffPadY + i * lineHeight, width(), lineHeight);
        QColor ink = other;
        switch (line.tone) {
        case Tone::Added:
            ink = m_theme.gain();
            painter.fillRect(band, diffFaded(ink, 0.08));
            break;
        case Tone::Removed:
            ink = m_theme.problem();
            painter.fillRect(band, diffFaded(ink, 0.07));
            break;
        case Tone::Hunk:
            ink = hunk;
            break;
        case Tone::Other:
            break;
        }
        // The wash runs from the selection's start column to its end column. Middle lines are
        // covered in full.
        if (from != to && i >= from.line && i <= to.line) {
            const qreal left = i == from.line ? xOf(from) : diffPadX - m_scroll;
            // A selected line break shows as a little room past the line's end.
            const qreal right = i == to.line ? xOf(to) : xOf({ i, int(line.text.size()) }) + 4;
            painter.fillRect(QRectF(left, band.top(), right - left, lineHeight), wash);
        }
        painter.setPen(ink);
        // Text starts at the padding minus the scroll, so scrolled text slides under the clip.
        painter.drawText(QPointF(diffPadX - m_scroll, band.top() + ascent), line.text);
    }
}

} // namespace qh
