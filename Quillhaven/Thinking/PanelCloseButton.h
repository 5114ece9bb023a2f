#pragma once

#include <QAbstractButton>
#include <QColor>

namespace qh {

// The thinking panel's close cross: a plain button without chrome.
class PanelCloseButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit PanelCloseButton(const QColor& color, QWidget* parent = nullptr);
    QSize sizeHint() const override { return { 29, 29 }; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
};

} // namespace qh
