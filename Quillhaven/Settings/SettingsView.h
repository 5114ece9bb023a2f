#pragma once

#include "App/SettingsTab.h"
#include "Controls/SoftText.h"
#include "Design/Theme/DeckTheme.h"
#include "Settings/BuildSettings.h"
#include "Settings/ModelSettings.h"
#include "Settings/SettingsSidebar.h"
#include "Settings/UpdateControls.h"

#include <QPointer>
#include <QWidget>

class QScrollArea;

namespace qh {

class AppModel;
class DealerStore;
class Preferences;
class SettingsRouter;
class SettingsSidebar;
class SnapshotHistory;
class SoftText;

// The settings window's content: the sidebar of tabs, a hairline, and a scrolling column
// with the selected tab's title and line above its pane. Exactly one pane exists at a
// time: it is made when its tab is selected (also from outside, through the router) and
// discarded with its view state when another is; a new theme makes everything afresh.
class SettingsView final : public QWidget {
    Q_OBJECT
public:
    // What the panes are built from.
    struct Panes {
        Preferences* prefs = nullptr;
        DealerStore* dealers = nullptr;
        // The library's backups; none leaves About's backup block inert.
        AppModel* app = nullptr;
        // What the shell says of the quick-capture hot key.
        QString captureNote;
        UpdateControls::CentreProbe centreProbe;
        ModelSettings::Services model;
        bool desktopDark = false;
        // The builds' snapshot history; none shows snapshots as off.
        SnapshotHistory* history = nullptr;
        // Opens an agent's set-up script in a terminal; the real one when empty.
        BuildSettings::Services::SetUp setUp;
    };

    SettingsView(Panes panes, SettingsRouter& router, const DeckTheme& theme, QWidget* parent = nullptr);

    const DeckTheme& theme() const { return m_theme; }
    void setTheme(const DeckTheme& theme, bool desktopDark);
    void setCaptureNote(const QString& note);

    QWidget* pane() const { return m_pane; }
    SettingsTab paneTab() const { return m_paneTab; }
    SettingsSidebar* sidebar() const { return m_sidebar; }
    QScrollArea* scroller() const { return m_scroller; }
    SoftText* title() const { return m_title; }
    SoftText* subtitle() const { return m_subtitle; }

    static constexpr QSize size { 860, 640 };
    static constexpr int contentWidth = 663;
    static constexpr QMargins contentInsets { 30, 38, 30, 32 };

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    // The scroll area sizes its column by the column's plain size hint; the column is
    // made as tall as its wrapped content needs at its width instead.
    void fitColumn();
    void showTab();
    QWidget* makePane(SettingsTab tab);

    Panes m_panes;
    SettingsRouter& m_router;
    DeckTheme m_theme;
    QPointer<SettingsSidebar> m_sidebar;
    QPointer<QScrollArea> m_scroller;
    QPointer<QWidget> m_column;
    QPointer<SoftText> m_title;
    QPointer<SoftText> m_subtitle;
    QPointer<QWidget> m_pane;
    SettingsTab m_paneTab = SettingsTab::Model;
};

} // namespace qh
