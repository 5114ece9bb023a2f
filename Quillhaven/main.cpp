#include "Design/AppIconArtwork.h"
#include "Design/DesktopSettings.h"
#include "Shell/SplashWindow.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication::setOrganizationDomain(QStringLiteral("app.quillhaven"));
    QApplication::setApplicationName(QStringLiteral("Quillhaven"));
    QApplication app(argc, argv);
    QApplication::setWindowIcon(qh::AppIconArtwork::icon());

    qh::DesktopSettings desktop;
    // Until the main window exists, the splash is the program's window.
    qh::SplashWindow splash(desktop);
    splash.show();
    return app.exec();
}
