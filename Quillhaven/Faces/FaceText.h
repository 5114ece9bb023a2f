#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointF>
#include <QString>
#include <QTextLayout>

#include <memory>

class QPainter;

namespace qh {

// One text of a face broken into lines once for a width, so that measuring and painting
// read the same lines. Lines stand `lineSpacing` apart (none above the first or below the
// last). With a line limit the last line kept is elided. A copy shares the lines.
class FaceText {
public:
    struct Options {
        qreal lineSpacing = 0;
        int maxLines = 0; // 0: as many as the text needs
        bool wrap = true; // false: one line, elided at the width
    };

    FaceText();
    // `formats`: stretches in other fonts (strong or emphasised words), by position in
    // the text.
    FaceText(const QString& text, const QFont& font, qreal width, Options options,
        const QList<QTextLayout::FormatRange>& formats = {});
    FaceText(const QString& text, const QFont& font, qreal width);

    const QString& text() const;
    const QFont& font() const;
    qreal height() const;
    // The widest line.
    qreal naturalWidth() const;
    qreal firstAscent() const;
    int lineCount() const;
    bool isEmpty() const;

    // Paints with the top-left corner at topLeft. The first `visible` characters
    // (grapheme clusters) show in colour; the rest are laid out but transparent.
    void paint(QPainter& painter, QPointF topLeft, const QColor& color) const;
    void paint(QPainter& painter, QPointF topLeft, const QColor& color, int visible) const;

    // Counting in user-perceived characters.
    static int graphemeCount(const QString& text);
    // The offset in code units after the first `count` grapheme clusters.
    static int graphemeOffset(const QString& text, int count);

private:
    struct Data;
    std::shared_ptr<const Data> d;
};

} // namespace qh
