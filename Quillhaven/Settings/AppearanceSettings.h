#pragma once

#include "Controls/SoftOption.h"
#include "Design/Theme/DeckTheme.h"

#include <QWidget>

namespace qh {

class Preferences;

// The Appearance tab: the theme from five swatches (each previewed in the darkness the
// window uses), the appearance, how cards enter and open, and how connections are drawn.
// Each choice is written to the settings at once.
class AppearanceSettings final : public QWidget {
    Q_OBJECT
public:
    AppearanceSettings(
        Preferences& prefs, const DeckTheme& theme, bool desktopDark, QWidget* parent = nullptr);

    // A stored word as the pane shows it: each word's first letter in upper case.
    static QString label(const QString& word);
    // The Deck section's footer for a theme's word; the paper theme's for an unknown one.
    static QString themeDescription(const QString& theme);
    static SoftOptions appearanceOptions();
    static SoftOptions dealStyleOptions();
    static SoftOptions openStyleOptions();
    static SoftOptions connectionOptions();

private:
    Preferences& m_prefs;
};

} // namespace qh
