#pragma once

#include "Design/Theme/DeckTheme.h"

#include <QAbstractButton>

namespace qh {

// A chip under the composer's field: a small glyph, a line of text and a downward
// chevron, 6 apart, all in the theme's muted ink; the whole row takes the click.
// Subclasses say what the glyph is and what the text reads.
class ComposerChip : public QAbstractButton {
    Q_OBJECT

public:
    ComposerChip(const DeckTheme& theme, QWidget* parent = nullptr);

    // The chip's words as they are drawn.
    virtual QString label() const = 0;

    void setTheme(const DeckTheme& theme);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr qreal spacing = 6;
    static constexpr qreal glyphSide = 11;

protected:
    virtual void paintGlyph(QPainter& painter, const QRectF& box) const = 0;
    void paintEvent(QPaintEvent* event) override;
    // Asks for a new size and a repaint after the words changed.
    void refresh();

    DeckTheme m_theme;
};

} // namespace qh
