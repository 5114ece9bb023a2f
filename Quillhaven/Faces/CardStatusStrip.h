#pragma once

#include "Design/Theme/DeckTheme.h"
#include "Faces/FaceData.h"
#include "Faces/FaceLayout.h"

#include <QWidget>

namespace qh {

// The strip of a card's marks and warnings as a widget of its own, for the open card: the
// card's mark (kept, "Decided", "Ground rule", "Set aside"), its scope, and for a card
// whose context changed the "Review" warning, which takes clicks. It is laid out and
// painted by the face's own strip code, at the widget's width, so both read alike.
class CardStatusStrip final : public QWidget {
    Q_OBJECT

public:
    static constexpr int stripHeight = 16;

    explicit CardStatusStrip(const DeckTheme& theme, QWidget* parent = nullptr);

    void setData(const FaceData& data);
    const FaceData& data() const { return m_data; }
    // Nothing to show: no mark, no scope, nothing to review.
    bool isEmpty() const;
    // The strip as laid out at the widget's width.
    FaceLayout::Strip strip() const;

    QSize sizeHint() const override;

Q_SIGNALS:
    // "Review" was clicked.
    void reviewRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool overReview(QPointF point) const;

    DeckTheme m_theme;
    FaceData m_data;
    bool m_pressedReview = false;
};

} // namespace qh
