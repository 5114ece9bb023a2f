#include "Desktop/GuiThreadGuard.h"
#include "Pages/PageProfile.h"

#include <QApplication>
#include <gtest/gtest.h>

// Application tests paint and measure with real fonts and widgets; without a display
// they use Qt's offscreen platform. Test discovery runs this program too, so the
// platform is chosen before the one QApplication is made.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Page views and captures: the page scheme before the application object.
    qh::PageProfile::prepareProcess();
    QApplication app(argc, argv);
    // Nothing the tests drive may wait on the GUI thread: a blocking call there stops.
    qh::GuiThreadGuard::install();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
