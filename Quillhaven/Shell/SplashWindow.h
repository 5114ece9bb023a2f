#pragma once

#include "Design/DeckTheme.h"

#include <QWidget>

namespace qh {

class DesktopSettings;

// The first window: the logo and the wordmark on the table colour, shown while the
// program starts and until the main window takes its place. Light or dark with the
// desktop.
class SplashWindow : public QWidget {
    Q_OBJECT

public:
    explicit SplashWindow(DesktopSettings& desktop, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void followDesktop();

    DesktopSettings& m_desktop;
    DeckTheme m_theme;
};

} // namespace qh
