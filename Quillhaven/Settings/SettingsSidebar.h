#pragma once

#include "App/SettingsTab.h"
#include "Design/Theme/DeckTheme.h"

#include <QList>
#include <QWidget>

namespace qh {

class SettingsRouter;
class SidebarItem;

// The settings window's column of tabs under the logo and "Settings", on the deeper
// table tone. A click on a row selects its tab through the router; the rows follow the
// router, whoever changed it.
class SettingsSidebar final : public QWidget {
    Q_OBJECT
public:
    SettingsSidebar(SettingsRouter& router, const DeckTheme& theme, QWidget* parent = nullptr);

    const QList<SidebarItem*>& items() const { return m_items; }
    SidebarItem* item(SettingsTab tab) const;

    static constexpr int sidebarWidth = 196;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();

    SettingsRouter& m_router;
    DeckTheme m_theme;
    QList<SidebarItem*> m_items;
};

} // namespace qh
