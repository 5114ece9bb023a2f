#pragma once

#include <QGraphicsEffect>

namespace qh {

// Draws a widget and its children faded and scaled about their centre: the look of a
// live card coming onto the table or leaving it. At full opacity and scale it draws
// the widget untouched.
class FadeScaleEffect final : public QGraphicsEffect {
    Q_OBJECT

public:
    explicit FadeScaleEffect(QObject* parent = nullptr);

    qreal opacity() const { return m_opacity; }
    qreal scale() const { return m_scale; }
    void setLook(qreal opacity, qreal scale);

protected:
    void draw(QPainter* painter) override;

private:
    qreal m_opacity = 1;
    qreal m_scale = 1;
};

} // namespace qh
