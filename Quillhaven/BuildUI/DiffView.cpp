#include "BuildUI/DiffView.h"

#include "BuildUI/DiffReader.h"
#include "Design/Brand/Brand.h"
#include "Design/Paint/SmoothRect.h"

#include <QFontDatabase>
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
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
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
}

QList<DiffView::Line> DiffView::linesOf(const QString& text)
{
    QList<Line> out;
    qsizetype at = 0;
    bool inHunks = false;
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
    return text == DiffReader::failedText() || text == DiffReader::clearedText();
}

void DiffView::setText(const std::optional<QString>& text)
{
    if (text == m_text)
        return;
    m_text = text;
    m_lines = text && !isSentence(*text) ? linesOf(*text) : QList<Line>();
    m_widest = -1;
    m_scroll = 0;
    updateGeometry();
    update();
}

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
        const qreal indent = m_text ? 0 : 16;
        const QRectF box = metrics.boundingRect(
            QRectF(0, 0, std::max<qreal>(20, width - 2 * diffMessagePad - indent), 10000), Qt::TextWordWrap,
            words);
        return int(std::ceil(box.height())) + 2 * diffMessagePad;
    }
    return int(std::ceil(m_lines.size() * lineHeight + 2 * diffPadY));
}

QSize DiffView::sizeHint() const
{
    return { 400, heightForWidth(400) };
}

int DiffView::contentWidth() const
{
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
    if (delta.isNull())
        delta = event->angleDelta() / 4;
    const int sideways
        = delta.x() != 0 ? delta.x() : (event->modifiers() & Qt::ShiftModifier ? delta.y() : 0);
    if (sideways == 0 || room == 0) {
        event->ignore();
        return;
    }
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
            // A still ring where the spinner turns: the read is short.
            const QRectF ring(box.left(), box.top() + 2, 10, 10);
            painter.setPen(QPen(m_theme.muted, 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawArc(ring, 90 * 16, 270 * 16);
            box.setLeft(box.left() + 16);
        }
        painter.setFont(diffMessageFont());
        painter.setPen(m_theme.muted);
        painter.drawText(box, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, words);
        return;
    }

    painter.setClipPath(SmoothRect::path(panel, 8));
    painter.setFont(diffFont());
    const QFontMetricsF metrics(painter.font());
    const qreal ascent = metrics.ascent() + (lineHeight - metrics.height()) / 2;
    const QColor hunk = m_theme.isDark ? Brand::copperHi : Brand::copperDeep;
    const QColor other = diffFaded(m_theme.ink, 0.7);
    const int first = std::max(0, int((event->rect().top() - diffPadY) / lineHeight));
    const int last = std::min(int(m_lines.size()) - 1, int((event->rect().bottom() - diffPadY) / lineHeight));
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
        painter.setPen(ink);
        painter.drawText(QPointF(diffPadX - m_scroll, band.top() + ascent), line.text);
    }
}

} // namespace qh
