#pragma once

#include "Design/Theme/DeckTheme.h"

#include <QVariantAnimation>
#include <QWidget>

namespace qh {

// What shows while the model writes a landed document: three fanned cards that breathe
// between 9 and 2 degrees, and "Landing your cards…", on a panel in the middle of the
// area. Under Reduce Motion the fan stands still, spread at 9 degrees. Clicks pass to
// nothing: the table waits under it.
class LandingProgress : public QWidget {
    Q_OBJECT

public:
    static constexpr double spreadDegrees = 9;
    static constexpr double narrowDegrees = 2;

    LandingProgress(const DeckTheme& theme, bool reduceMotion, QWidget* parent = nullptr);

    void setTheme(const DeckTheme& theme);
    void setReduceMotion(bool reduceMotion);
    // How far card 2 is turned now; card 0 the same the other way.
    double turnDegrees() const;
    QSize panelSize() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DeckTheme m_theme;
    bool m_reduceMotion;
    QVariantAnimation m_breath; // 0: spread, 1: narrow
};

} // namespace qh
