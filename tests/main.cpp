#include <QCoreApplication>
#include <gtest/gtest.h>

// Core tests run with a QCoreApplication so that code needing an event loop on a
// worker thread (network, timers) finds the application object it expects.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
