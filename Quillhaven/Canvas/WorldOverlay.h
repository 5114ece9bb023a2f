#pragma once

#include <QFont>
#include <QRectF>
#include <QWidget>

namespace qh {

// A live widget laid over the table at a thing's place: the draft card, the editor of
// the starting thought, a card's own-door field. The table keeps it at the screen
// rectangle of worldRect() and hands it the camera's scale, which it applies to its
// fonts and metrics through scaled(). A height of 0 lets the widget's own size hint
// decide its height.
class WorldOverlay : public QWidget {
    Q_OBJECT

public:
    explicit WorldOverlay(QWidget* parent = nullptr);

    virtual QRectF worldRect() const = 0;

    double cameraScale() const { return m_scale; }
    // Called by the table whenever the camera's scale changes.
    void setCameraScale(double scale);

    // A length or a font of the unscaled design at the camera's scale.
    qreal scaled(qreal points) const { return points * m_scale; }
    QFont scaled(QFont font) const;

protected:
    // The scale changed: apply it to fonts and metrics.
    virtual void cameraScaleChanged() { }

private:
    double m_scale = 1;
};

} // namespace qh
