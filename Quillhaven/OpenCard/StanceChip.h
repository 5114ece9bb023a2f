#pragma once

#include "Design/DeckTheme.h"

#include <QAbstractButton>

namespace qh {

// One stance of the open card ("Keep", "Decision", "Ground rule", "Set aside"): a rounded
// label filled with ink while on and with the hover wash while off. It only forwards the
// click; the panel that made it hands it the action.
class StanceChip final : public QAbstractButton {
public:
    StanceChip(const QString& label, const QString& hint, bool on, const DeckTheme& theme,
        std::function<void()> action, QWidget* parent = nullptr);

    bool isOn() const { return m_on; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont font() const;

    bool m_on;
    DeckTheme m_theme;
};

} // namespace qh
