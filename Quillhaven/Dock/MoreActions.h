#pragma once

#include "Design/Theme/DeckTheme.h"
#include "Dock/ContextStrip.h"
#include "Dock/MoreActionsStyle.h"

#include <QWidget>

#include <functional>

namespace qh {

// The rows under the strip's More: every action of the focused card under "THIS CARD",
// then four gesture tips that only inform. An action row runs its action and then
// closes the popover; a row without an action is disabled and does nothing.
class MoreActions final : public QWidget {
    Q_OBJECT

public:
    struct Row {
        QString title;
        std::optional<QString> key;
        bool on = false;
        std::function<void()> run;
    };

    MoreActions(const QList<ContextStrip::CardAction>& actions, const DeckTheme& theme,
        const MoreActionsStyle& style, std::function<void()> dismiss, QWidget* parent = nullptr);

    void setActions(const QList<ContextStrip::CardAction>& actions);
    const QList<Row>& rows() const { return m_rows; }
    // Where row i lies; the heading and the separator lie outside every row.
    QRectF rowRect(int i) const;

    // The action rows followed by the gesture tips.
    static QList<Row> rowsFor(const QList<ContextStrip::CardAction>& actions);
    static QColor titleColor(const Row& row, const DeckTheme& theme);

    QSize sizeHint() const override;

    static constexpr int width = 270;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int rowAt(QPointF point) const;
    qreal rowHeight() const;
    qreal headingHeight() const;

    DeckTheme m_theme;
    MoreActionsStyle m_style;
    std::function<void()> m_dismiss;
    QList<Row> m_rows;
    qsizetype m_actionCount = 0;
    int m_hover = -1;
    int m_pressed = -1;
};

} // namespace qh
