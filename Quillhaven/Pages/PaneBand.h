#pragma once

#include <QColor>
#include <QWidget>

class QPainter;

namespace qh {

// A band along the foot of a preview pane's page (the page's problems, the ask about an
// element): a colour the page shows through a little, drawn at the pane's scale. The
// pane places each band by the height it asks for at a width.
class PaneBand : public QWidget {
    Q_OBJECT

public:
    // The room at the band's sides, at a scale of 1.
    static constexpr qreal padX = 10;

    void setScale(qreal scale);
    qreal scale() const { return m_scale; }
    // The band's height at a width.
    virtual int heightFor(int width) const = 0;

Q_SIGNALS:
    void heightChanged();

protected:
    PaneBand(const QColor& colour, qreal opacity, QWidget* parent);

    // Lays the band's own parts out again, at a new size or scale.
    virtual void placeParts() { }
    void paintFill(QPainter& painter) const;
    void resizeEvent(QResizeEvent* event) override;

private:
    QColor m_fill;
    qreal m_scale = 1;
};

} // namespace qh
