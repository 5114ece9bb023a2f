#pragma once

#include "App/SettingsTab.h"
#include "Design/Theme/DeckTheme.h"

#include "Controls/HoverButton.h"

namespace qh {

// One tab of the settings sidebar: its symbol and label. The selected row stands on a
// raised tile and never shows the hover wash; another row shows the wash only while the
// pointer is over it.
class SidebarItem final : public HoverButton {
    Q_OBJECT
public:
    SidebarItem(SettingsTab tab, bool on, const DeckTheme& theme, QWidget* parent = nullptr);

    SettingsTab tab() const { return m_tab; }
    bool on() const { return m_on; }
    void setOn(bool on);
    // Whether the hover wash shows now.
    bool washed() const { return hovered() && !m_on; }

    QSize sizeHint() const override;

    static constexpr int padX = 10;
    static constexpr int padY = 8;
    static constexpr int symbolWidth = 18;
    static constexpr int apart = 10;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont labelFont() const;

    SettingsTab m_tab;
    bool m_on;
    DeckTheme m_theme;
};

} // namespace qh
