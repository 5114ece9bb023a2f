#pragma once

#include <QLayout>
#include <QList>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace qh {

// Lays its items out left to right in rows, starting a new row when the next item would
// pass the right edge. Every item keeps its size hint (never squeezed: an item wider
// than the row sits alone on it and runs past the edge); items hang from the top of
// their row; rows stand 8 pixels apart whatever the spacing between items. The gap
// after an item counts toward the next one's fit, and reaching the edge exactly does
// not wrap. Measured without a width the row is 500 wide.
class FlowRow : public QLayout {
public:
    static constexpr qreal rowGap = 8;
    static constexpr qreal unspecifiedWidth = 500;

    explicit FlowRow(qreal spacing, QWidget* parent = nullptr);
    ~FlowRow() override;

    // The whole width available (never the widest row's) and the rows' height.
    static QSizeF measure(const QList<QSizeF>& sizes, qreal spacing, std::optional<qreal> width);
    // Each item's rectangle inside bounds, in order.
    static QList<QRectF> arrange(const QList<QSizeF>& sizes, qreal spacing, const QRectF& bounds);

    qreal itemSpacing() const;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    QList<QSizeF> itemSizes() const;

    qreal m_spacing;
    QList<QLayoutItem*> m_items;
};

} // namespace qh
