/*
 * Lays out and paints a card's face when the table is zoomed out. The constructor does all the
 * layout at once: it shrinks the title's font in steps until the title fits its line limit. It
 * then places an optional status line, either a build's progress or the body's first sentence with
 * its Markdown styling kept, and a row of up to five door marks, adding up a natural height. paint
 * only draws those stored results, anchors the mark row to the bottom of the given or natural
 * height, whichever is larger, and clips to the given height.
 */
#include "Faces/CompactFace.h"

#include "Design/Brand/Brand.h"
#include "Design/Paint/ArchShape.h"
#include "Design/Paint/MarkPath.h"
#include "Markdown/MarkdownInline.h"

#include <QPainter>
#include <QRegularExpression>

namespace qh {

namespace {

constexpr qreal compactSide = 22;
constexpr qreal compactTop = 30;
constexpr qreal compactBottom = 22;

bool horizontalSpace(QChar c)
{
    // Newlines belong to neither class, so firstSentence trims only spaces and tabs.
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

// The body's first sentence as the full face shows it: Markdown's marks gone, strong
// words bold, emphasis italic, struck words struck.
std::pair<QString, QList<QTextLayout::FormatRange>> markedSentence(const QString& body, const FontSpec& base)
{
    using Mark = MarkdownInline::Mark;
    // Each styled run's range is recorded against the plain text at the length it has before the
    // run is appended.
    QString plain;
    QList<QTextLayout::FormatRange> formats;
    for (const MarkdownInline::Run& run : MarkdownInline::parse(body)) {
        if (run.marks & (Mark::Strong | Mark::Emphasis | Mark::Strike)) {
            FontSpec spec = base;
            if (run.marks & Mark::Strong)
                spec.weight = std::max(spec.weight, FontWeight::Bold);
            if (run.marks & Mark::Emphasis)
                spec.italic = true;
            QTextCharFormat format;
            QFont font = spec.font();
            font.setStrikeOut(run.marks.testFlag(Mark::Strike));
            format.setFont(font);
            formats.append({ int(plain.size()), int(run.text.size()), format });
        }
        plain += run.text;
    }
    const QString sentence = CompactFace::firstSentence(plain);
    // firstSentence may drop leading spaces, so the sentence can start after 0; an empty sentence
    // counts from 0.
    const int start = sentence.isEmpty() ? 0 : int(plain.indexOf(sentence));
    const int end = start + int(sentence.size());
    QList<QTextLayout::FormatRange> kept;
    for (QTextLayout::FormatRange range : std::as_const(formats)) {
        // Each range is clipped to the sentence and rebased to its start: a range over 5..15 with
        // the sentence at 0..10 becomes start 5, length 5. Ranges wholly outside are dropped.
        const int from = std::max(range.start, start);
        const int to = std::min(range.start + range.length, end);
        if (from >= to)
            continue;
        range.start = from - start;
        range.length = to - from;
        kept.append(range);
    }
    return { sentence, kept };
}

} // namespace

QString CompactFace::firstSentence(const QString& body)
{
    // The mark must be followed by white space or the end, so "3.14 is pi." matches only at the
    // final full stop. capturedEnd includes the following space, which is trimmed below.
    static const QRegularExpression end(QStringLiteral("[.!?](\\s|$)"));
    const QRegularExpressionMatch match = end.match(body);
    if (!match.hasMatch())
        return body;
    QString sentence = body.left(match.capturedEnd());
    qsizetype from = 0;
    qsizetype to = sentence.size();
    while (from < to && horizontalSpace(sentence.at(from)))
        ++from;
    while (to > from && horizontalSpace(sentence.at(to - 1)))
        --to;
    return sentence.mid(from, to - from);
}

CompactFace::CompactFace(const FaceData& data, const DeckTheme& theme, bool showSentence)
    : m_data(data)
    , m_theme(theme)
    , m_sentence(showSentence)
{
    const bool root = data.origin == CardOrigin::Root;
    const qreal width = std::max<qreal>(data.width - 2 * compactSide, 1);
    const qreal size = root ? (showSentence ? 31 : 40) : (showSentence ? 28 : 34);
    const int maxLines = showSentence ? 3 : 4;
    // The title shrinks to three quarters of its size before it is cut.
    for (qreal factor = 1; factor >= 0.75 - 1e-9; factor -= 0.05) {
        FontSpec spec = theme.title;
        spec.size = size * factor;
        m_title = FaceText(data.title, spec.font(), width, { 0, maxLines, true });
        m_titleSize = spec.size;
        FaceText whole(data.title, spec.font(), width);
        if (whole.lineCount() <= maxLines)
            break;
    }
    qreal y = compactTop;
    // Non-root titles start 40 or 56 points lower than the root's.
    m_titleTop = root ? y : y + (showSentence ? 40 : 56);
    y = m_titleTop + m_title.height();

    const bool working = data.build && !data.build->finished();
    if (working) {
        FontSpec spec = theme.bodyFont;
        spec.size = showSentence ? 19 : 24;
        spec.weight = FontWeight::Semibold;
        spec.italic = true;
        const QString words = data.build->status == BuildRun::Status::Queued
            ? QStringLiteral("Waiting\u2026")
            : QStringLiteral("Building\u2026");
        m_statusText = FaceText(words, spec.font(), width - 30, { 0, 1, false });
        m_status = Status::Working;
        y += 12;
        m_statusTop = y;
        // At least the height of the dot paint draws (11 × 1.6 or 11 × 2.2) is kept, even when the
        // text is shorter.
        y += std::max<qreal>(m_statusText.height(), 11 * (showSentence ? 1.6 : 2.2));
    } else if (showSentence && !data.body.isEmpty()) {
        FontSpec spec = theme.bodyFont;
        spec.size = 19;
        auto [sentence, formats] = markedSentence(data.body, spec);
        m_statusText = FaceText(sentence, spec.font(), width, { 2, 3, true }, formats);
        m_status = Status::Sentence;
        y += 10;
        m_statusTop = y;
        y += m_statusText.height();
    }
    y += 14;
    if (!data.doors.isEmpty()) {
        const QSizeF mark = showSentence ? QSizeF(17, 23) : QSizeF(22, 30);
        const qreal spacing = showSentence ? 12 : 16;
        // The marks are laid out from y = 0 and placed by paint; at the summary level x is 22, 51,
        // 80, … as each adds 17 + 12.
        for (int i = 0; i < std::min<qsizetype>(5, data.doors.size()); ++i)
            m_marks.append(QRectF(QPointF(compactSide + i * (mark.width() + spacing), 0), mark));
        m_markHeight = mark.height();
        y += m_markHeight;
    }
    m_natural = y + compactBottom;
}

void CompactFace::paint(QPainter& painter, qreal height) const
{
    painter.save();
    // IntersectClip keeps any clip the caller has already set.
    painter.setClipRect(QRectF(0, 0, m_data.width, height), Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool branched = m_data.branch >= 0;
    // A negative branch means none, and copper is used instead.
    const QColor branch = branched ? m_theme.branch(m_data.branch) : Brand::copper;
    const QColor titleInk = m_theme.id == ThemeID::Play && branched ? branch : m_theme.ink;
    m_title.paint(painter, QPointF(compactSide, m_titleTop), titleInk);
    if (m_status == Status::Working) {
        const qreal scale = m_sentence ? 1.6 : 2.2;
        const qreal dot = 11 * scale;
        const QRectF frame(
            compactSide, m_statusTop + (std::max(m_statusText.height(), dot) - dot) / 2, dot, dot);
        painter.setPen(Qt::NoPen);
        painter.setBrush(MarkPath::faded(Brand::copper, 0.28));
        painter.drawEllipse(MarkPath::centredSquare(frame, dot * 0.8));
        painter.setBrush(Brand::copper);
        painter.drawEllipse(MarkPath::centredSquare(frame, 6 * scale));
        m_statusText.paint(painter, QPointF(compactSide + dot + 10, m_statusTop),
            m_theme.isDark ? Brand::copperHi : Brand::copperDeep);
    } else if (m_status == Status::Sentence) {
        m_statusText.paint(painter, QPointF(compactSide, m_statusTop), m_theme.body);
    }
    if (!m_marks.isEmpty()) {
        // With a natural height of 200, a given height of 260 and marks 30 high, the row starts at
        // 208. A given height below the natural one keeps the layout's place and clips the row.
        const qreal rowTop = std::max(height, m_natural) - compactBottom - m_markHeight;
        for (int i = 0; i < m_marks.size(); ++i) {
            const QRectF mark = m_marks.at(i).translated(0, rowTop);
            const QPainterPath arch = ArchShape::path(mark);
            // m_marks never holds more entries than doors, so at(i) stays in range.
            if (m_data.doors.at(i).isExplored()) {
                painter.fillPath(arch, branch);
            } else {
                painter.setPen(MarkPath::pen(MarkPath::faded(branch, 0.85), 2.4));
                painter.setBrush(Qt::NoBrush);
                // The 1.2 inset is half the 2.4 pen, keeping the stroke inside the mark's
                // rectangle.
                painter.drawPath(ArchShape::path(mark.adjusted(1.2, 1.2, -1.2, -1.2)));
            }
        }
    }
    painter.restore();
}

} // namespace qh
