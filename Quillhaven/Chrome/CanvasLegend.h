#pragma once

#include "Design/Paint/PaintCache.h"
#include "Design/Theme/DeckTheme.h"

#include <QAbstractButton>

namespace qh {

// A small key over the table that says what its colours, glow, fading, copper marks and
// symbols mean. Its header folds it to one line and unfolds it; the folded state is the
// person's setting, read from and written through the functions it is given, so it lasts
// across launches. A click on the header is the only click it takes.
class CanvasLegend : public QAbstractButton {
    Q_OBJECT

public:
    CanvasLegend(const DeckTheme& theme, std::function<bool()> minimized,
        std::function<void(bool)> setMinimized, QWidget* parent = nullptr);

    void setTheme(const DeckTheme& theme);
    bool isMinimized() const { return m_minimized(); }
    // Re-reads the folded state after the setting changed.
    void follow();

    // The captions of the rows, top to bottom.
    static const QStringList& captions();
    // The three capsules' colours of the first row: the branches taken round-robin.
    static QList<QColor> capsuleColours(const DeckTheme& theme);
    // The panel's fill: the table on dark surroundings, the brand paper on light.
    static QColor panelFill(const DeckTheme& theme);
    // Where the header lies, the only part that takes clicks.
    QRectF headerRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr qreal radius = 10;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void paintLegend(QPainter& painter) const;
    void paintSymbol(QPainter& painter, int row, const QRectF& frame) const;

    DeckTheme m_theme;
    PaintCache m_picture;
    std::function<bool()> m_minimized;
    std::function<void(bool)> m_setMinimized;
};

} // namespace qh
