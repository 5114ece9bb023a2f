#pragma once

#include "Controls/ContentSlot.h"
#include "Design/Theme/DeckTheme.h"

#include <QImage>
#include <QMargins>
#include <QWidget>

namespace qh {

// A piece of card paper behind a block of content: the card fill, a sheen from light at
// the top to shade at the bottom, the grain, an edge line inside the outline, and a
// contact and an ambient shadow. The paper is exactly as large as the content (no
// inset: callers inset their content themselves); around it the widget keeps a clear
// margin that the shadows fall into, so it lays out as the content plus
// shadowMargins(). The painted paper is kept as an image until the size, scale,
// radius or theme changes.
class PaperPanel : public QWidget {
    Q_OBJECT

public:
    PaperPanel(const DeckTheme& theme, qreal radius, QWidget* content = nullptr, QWidget* parent = nullptr);

    const DeckTheme& theme() const { return m_theme; }
    void setTheme(const DeckTheme& theme);
    qreal radius() const { return m_radius; }

    // The content, laid out over the whole paper; the panel takes ownership and
    // deletes an earlier content.
    QWidget* content() const { return m_slot.content(); }
    void setContent(QWidget* content) { m_slot.setContent(content); }

    // Where the paper lies in the widget.
    QRect paperRect() const;

    // The clear room around the paper for the shadows: where the ambient shadow (blur
    // 14, 8 down) has faded below a grey level.
    static QMargins shadowMargins();

    // Draws the paper with its shadows around `paper` (the shadows fall outside it).
    static void paint(QPainter& painter, const QRectF& paper, const DeckTheme& theme, qreal radius);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DeckTheme m_theme;
    qreal m_radius;
    ContentSlot m_slot;
    QImage m_kept; // the painted paper and shadows at the widget's size and scale
};

} // namespace qh
