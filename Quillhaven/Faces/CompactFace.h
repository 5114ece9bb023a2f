#pragma once

#include "Design/Theme/DeckTheme.h"
#include "Faces/FaceData.h"
#include "Faces/FaceText.h"

#include <QList>
#include <QRectF>

class QPainter;

namespace qh {

// The face of a card when the table is zoomed out: a large title, one status line (a
// build's working state, or the body's first sentence at the summary level) and up to
// five door marks at the bottom. No controls; what does not fit is cut off.
class CompactFace {
public:
    CompactFace() = default;
    // showSentence: the summary level; without it the title level.
    CompactFace(const FaceData& data, const DeckTheme& theme, bool showSentence);

    // The body up to the first full stop, exclamation or question mark followed by white
    // space or the end, without spaces and tabs at either end; the whole body when there
    // is none.
    static QString firstSentence(const QString& body);

    // The height the content needs; the card gives it at least its stored height.
    qreal naturalHeight() const { return m_natural; }
    // Paints into a face of the given height, clipped to it.
    void paint(QPainter& painter, qreal height) const;

    qreal titleSize() const { return m_titleSize; }
    // The status line as laid out: a build's state or the body's first sentence.
    const FaceText& statusText() const { return m_statusText; }
    const QList<QRectF>& marks() const { return m_marks; } // from the bottom of the content

private:
    FaceData m_data;
    DeckTheme m_theme;
    bool m_sentence = false;
    FaceText m_title;
    qreal m_titleSize = 0;
    qreal m_titleTop = 0;
    enum class Status { None, Working, Sentence } m_status = Status::None;
    FaceText m_statusText;
    qreal m_statusTop = 0;
    QList<QRectF> m_marks; // laid out from y = 0 of the mark row
    qreal m_markHeight = 0;
    qreal m_natural = 0;
};

} // namespace qh
