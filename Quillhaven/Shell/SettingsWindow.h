#pragma once

#include "Design/Theme/DeckTheme.h"
#include "Settings/SettingsView.h"

#include <QWidget>

namespace qh {

class SettingsRouter;

// The "Settings" window: a fixed 860 × 640 window around the settings view, keeping the
// system title bar. It shows the router's tab, whoever set it, and reopens on the tab
// shown last.
class SettingsWindow final : public QWidget {
    Q_OBJECT

public:
    SettingsWindow(
        SettingsView::Panes panes, SettingsRouter& router, const DeckTheme& theme, QWidget* parent = nullptr);

    // `desktopDark`: the desktop's own darkness, which the theme swatches follow while the
    // appearance follows the desktop.
    void setTheme(const DeckTheme& theme, bool desktopDark = false);
    // The sentence under the quick-capture setting; empty for none.
    void setQuickCaptureNote(const QString& note);
    const QString& quickCaptureNote() const { return m_quickCaptureNote; }

    SettingsView& view() const { return *m_view; }

private:
    SettingsView* m_view;
    QString m_quickCaptureNote;
};

} // namespace qh
