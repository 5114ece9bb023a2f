#pragma once

#include "Design/Theme/DeckTheme.h"

#include <QWidget>

class QLabel;

namespace qh {

class AppModel;
class Preferences;
class SoftSegmented;
class ThemeSwatch;

// How every deck looks and moves, chosen from inside a deck: the theme tiles, how cards
// enter and open, how connections are drawn, light or dark, and the model in use with a
// way to its settings. Each pick is written to the preferences at once and the popover
// redraws from them, so it always shows the settings as they stand.
class LookPopover : public QWidget {
    Q_OBJECT

public:
    LookPopover(AppModel& app, const DeckTheme& theme, QWidget* parent = nullptr);

    // Whether the tiles show dark palettes: the appearance setting, or with "system" the
    // popover's own scheme.
    static bool tilesDark(const QString& appearance, bool popoverDark);

    QList<ThemeSwatch*> swatches() const { return m_swatches; }
    QList<SoftSegmented*> pickers() const { return m_pickers; }

    static constexpr int width = 420;

private:
    void follow();

    AppModel& m_app;
    DeckTheme m_theme;
    QList<ThemeSwatch*> m_swatches;
    QList<SoftSegmented*> m_pickers;
    QLabel* m_model = nullptr;
    QLabel* m_connected = nullptr;
};

} // namespace qh
