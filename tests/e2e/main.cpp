#include <QApplication>
#include <gtest/gtest.h>

// The end-to-end test drives the real program on the X server that xvfb-run starts, and
// takes its screenshots from that server.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
