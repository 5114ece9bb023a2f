#pragma once

#include "Controls/SoftOption.h"
#include "Design/Theme/DeckTheme.h"

#include <QWidget>

namespace qh {

class SpringAnimation;

// Every choice side by side in a groove; the chosen one sits on a raised tile. A click
// on a segment makes it the chosen one, sliding the tile over on a spring, and reports
// it with chosen(), also when it already was; a selection set from outside shows at
// once. The picker keeps its ideal size: each segment is as wide as its own title.
class SoftSegmented : public QWidget {
    Q_OBJECT

public:
    SoftSegmented(
        const SoftOptions& options, const DeckTheme& theme, bool compact, QWidget* parent = nullptr);
    ~SoftSegmented() override;

    const SoftOptions& options() const { return m_options; }
    QVariant selection() const { return m_selection; }
    // Shows `value` as chosen at once, without motion.
    void setSelection(const QVariant& value);
    void setTheme(const DeckTheme& theme);

    // The index of the segment showing the tile, or -1 when no option holds the selection.
    int chosenIndex() const;
    // The segments' rectangles, and the tile's where it is now (empty when none shows).
    QRect segmentRect(int index) const;
    QRectF markerRect() const;
    bool markerMoving() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int inset = 3;
    static constexpr int spacing = 2;

Q_SIGNALS:
    // A segment was clicked: its value.
    void chosen(const QVariant& value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class Segment;

    void build();
    void layOut();
    void clicked(int index);
    QFont fontFor(bool chosen) const;

    SoftOptions m_options;
    DeckTheme m_theme;
    bool m_compact;
    QVariant m_selection;
    QList<Segment*> m_segments;
    SpringAnimation* m_marker;
};

} // namespace qh
