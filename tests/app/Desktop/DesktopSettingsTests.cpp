/*
 * Tests how DesktopSettings decides dark mode and reduced motion from optional desktop values, and
 * what an instance reports with no settings portal.
 */
#include "Desktop/DesktopSettings.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

using namespace qh;

TEST(DesktopSettingsTest, DarkFromThePortalElseThePalette)
{
    QPalette light(QColor(0xF0, 0xF0, 0xF0));
    QPalette dark(QColor(0x20, 0x20, 0x20));
    // A portal value of 1 means dark whatever the palette; 0 or no value falls back to the
    // palette, so 0 with a dark palette is still dark.
    EXPECT_TRUE(DesktopSettings::darkFrom(1u, light));
    EXPECT_FALSE(DesktopSettings::darkFrom(std::nullopt, light));
    EXPECT_TRUE(DesktopSettings::darkFrom(std::nullopt, dark));
    EXPECT_FALSE(DesktopSettings::darkFrom(0u, light));
    EXPECT_TRUE(DesktopSettings::darkFrom(0u, dark));
}

TEST(DesktopSettingsTest, ReduceMotionFromGnomeOrKdeElseOff)
{
    // A first value of false or a second of 0.0 turns reduced motion on, and either one alone is
    // enough; with neither value motion stays on.
    EXPECT_FALSE(DesktopSettings::reduceMotionFrom(std::nullopt, std::nullopt));
    EXPECT_TRUE(DesktopSettings::reduceMotionFrom(false, std::nullopt));
    EXPECT_FALSE(DesktopSettings::reduceMotionFrom(true, std::nullopt));
    EXPECT_TRUE(DesktopSettings::reduceMotionFrom(std::nullopt, 0.0));
    EXPECT_FALSE(DesktopSettings::reduceMotionFrom(std::nullopt, 0.5));
    EXPECT_TRUE(DesktopSettings::reduceMotionFrom(true, 0.0));
}

TEST(DesktopSettingsTest, WithoutAPortalMotionIsOn)
{
    // The test run has no settings portal (and usually no session bus).
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quillhaven-test-bus");
    DesktopSettings settings;
    EXPECT_FALSE(settings.reduceMotion());
    EXPECT_EQ(settings.dark(), DesktopSettings::darkFrom(std::nullopt, QGuiApplication::palette()));
}
