/*
 * Tests the settings tab words, the tab that SettingsRouter keeps, and SettingsOpener, which
 * selects a tab through the router and then runs an open action. A request made before any action
 * is set is held until setAction. Tab changes are announced only when the tab actually differs.
 */
#include "App/SettingsOpener.h"
#include "App/SettingsRouter.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace qh {
namespace {

TEST(SettingsTab, IsNamedByExactlyItsWord)
{
    // The list fixes both the set of tabs and their order.
    EXPECT_EQ(allSettingsTabs(),
        (QList { SettingsTab::Model, SettingsTab::Dealers, SettingsTab::Thinking, SettingsTab::Build,
            SettingsTab::Appearance, SettingsTab::About }));
    for (SettingsTab tab : allSettingsTabs())
        EXPECT_EQ(settingsTabFromWord(settingsTabWord(tab)), tab);
    EXPECT_EQ(settingsTabWord(SettingsTab::Appearance), "appearance");
    // The word mapping is exact: a different case, a plural, a leading space or empty text all
    // give no tab.
    for (const char* word : { "Model", "", "models", " build" })
        EXPECT_EQ(settingsTabFromWord(QString::fromLatin1(word)), std::nullopt) << word;
}

TEST(SettingsRouting, TheTabIsKeptAndOnlyAChangeIsAnnounced)
{
    SettingsRouter router;
    EXPECT_EQ(router.tab(), SettingsTab::Model);
    QSignalSpy changed(&router, &SettingsRouter::tabChanged);
    router.setTab(SettingsTab::Build);
    router.setTab(SettingsTab::Build);
    EXPECT_EQ(router.tab(), SettingsTab::Build);
    EXPECT_EQ(changed.count(), 1);
}

TEST(SettingsRouting, OpeningSelectsTheTabAndOpensTheWindowEvenWhenTheTabIsAlreadyShown)
{
    SettingsRouter router;
    SettingsOpener opener(router);
    int opened = 0;
    opener.setAction([&] { ++opened; });
    QSignalSpy changed(&router, &SettingsRouter::tabChanged);

    // Every open runs the action, but the second open picks the same tab, so the router announces
    // a change only once.
    opener.open(SettingsTab::Dealers);
    EXPECT_EQ(router.tab(), SettingsTab::Dealers);
    opener.open(SettingsTab::Dealers);
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(changed.count(), 1);
}

// Requests made before an action exists collapse into one. The router switches tab at once, the
// first setAction opens the window once, and later setAction calls open nothing until the next
// request.
TEST(SettingsRouting, ARequestBeforeTheWindowCanOpenWaitsForTheAction)
{
    SettingsRouter router;
    SettingsOpener opener(router);
    opener.open(SettingsTab::Thinking);
    opener.open(SettingsTab::About);
    EXPECT_TRUE(opener.isWaiting());
    EXPECT_EQ(router.tab(), SettingsTab::About);

    int opened = 0;
    opener.setAction([&] { ++opened; });
    EXPECT_EQ(opened, 1) << "the waiting request opens the window once";
    EXPECT_FALSE(opener.isWaiting());

    int reopened = 0;
    opener.setAction([&] { ++reopened; });
    EXPECT_EQ(reopened, 0) << "a replaced action opens nothing by itself";
    opener.open(SettingsTab::Model);
    EXPECT_EQ(reopened, 1);
    EXPECT_EQ(opened, 1);
}

} // namespace
} // namespace qh
