/*
 * Tests the look settings' words and labels, the reduce-motion mapping of deal styles, and how
 * WindowTheme picks a deck theme and colour scheme. A word parses only on an exact, case-sensitive
 * match. The all* arrays give values in declaration order, which the joined strings pin down, so
 * adding or reordering an enumerator changes them. The theme table covers system, forced light and
 * forced dark appearance, and the Midnight theme under two of them.
 */
#include "Design/Theme/ConnectionStyle.h"
#include "Design/Theme/DealStyle.h"
#include "Design/Theme/OpenStyle.h"
#include "Design/Theme/WindowTheme.h"

#include <gtest/gtest.h>

using namespace qh;

TEST(LookSettingsTest, WordsAreExactAndInDeclarationOrder)
{
    EXPECT_EQ(dealStyleFromWord(u"type"), DealStyle::Type);
    // Wrong case, an unknown word and a leading space each give nullopt rather than a nearest
    // style.
    EXPECT_EQ(dealStyleFromWord(u"Type"), std::nullopt);
    EXPECT_EQ(dealStyleFromWord(u"bounce"), std::nullopt);
    EXPECT_EQ(connectionStyleFromWord(u"none"), ConnectionStyle::None);
    EXPECT_EQ(openStyleFromWord(u"inline"), OpenStyle::Inline);
    EXPECT_EQ(openStyleFromWord(u" lift"), std::nullopt);
    EXPECT_EQ(appearanceModeFromWord(u"dark"), AppearanceMode::Dark);
    EXPECT_EQ(appearanceModeFromWord(u"Dark"), std::nullopt);

    // Each value's word and label are joined with a slash, and the values joined by spaces. One
    // string comparison then checks both the pairing and the order.
    QStringList deal, open, connection, appearance;
    for (DealStyle s : allDealStyles)
        deal << dealStyleWord(s) + u'/' + dealStyleLabel(s);
    for (OpenStyle s : allOpenStyles)
        open << openStyleWord(s) + u'/' + openStyleLabel(s);
    for (ConnectionStyle s : allConnectionStyles)
        connection << connectionStyleWord(s) + u'/' + connectionStyleLabel(s);
    for (AppearanceMode m : allAppearanceModes)
        appearance << appearanceModeWord(m) + u'/' + appearanceModeLabel(m);
    EXPECT_EQ(deal.join(u' '), "gentle/Gentle dealer/Dealer pop/Pop toss/Toss type/Type instant/Instant");
    EXPECT_EQ(open.join(u' '), "lift/Lift focus/Focus inline/Inline");
    EXPECT_EQ(connection.join(u' '),
        "ink/Ink pencil/Pencil straight/Straight thread/Thread minimal/Minimal none/None");
    EXPECT_EQ(appearance.join(u' '), "system/System light/Light dark/Dark");
}

TEST(LookSettingsTest, ReduceMotionShowsEveryDealStyleButInstantAsGentle)
{
    // Without reduce motion every style shows as itself. With it, every style other than Instant
    // shows as Gentle, Gentle included.
    for (DealStyle s : allDealStyles) {
        SCOPED_TRACE(dealStyleWord(s).toStdString());
        EXPECT_EQ(shownDealStyle(s, false), s);
        EXPECT_EQ(shownDealStyle(s, true), s == DealStyle::Instant ? DealStyle::Instant : DealStyle::Gentle);
    }
}

TEST(LookSettingsTest, WindowThemeFollowsAppearanceAndMidnightIsAlwaysDark)
{
    struct Case {
        ThemeID id;
        AppearanceMode appearance;
        bool desktopDark;
        const DeckTheme& theme;
        // The expected scheme is nullopt only for System appearance, matching the final check on
        // colorScheme.
        std::optional<ColorScheme> scheme;
    };
    // Under System appearance, desktopDark picks Paper's light or dark theme. A forced mode
    // ignores desktopDark, as the Index row shows with a dark desktop but a light theme. Midnight
    // gets a Dark scheme even when Light is asked for.
    const Case cases[] = {
        { ThemeID::Paper, AppearanceMode::System, false, DeckTheme::paperLight(), std::nullopt },
        { ThemeID::Paper, AppearanceMode::System, true, DeckTheme::paperDark(), std::nullopt },
        { ThemeID::Paper, AppearanceMode::Dark, false, DeckTheme::paperDark(), ColorScheme::Dark },
        { ThemeID::Index, AppearanceMode::Light, true, DeckTheme::indexLight(), ColorScheme::Light },
        { ThemeID::Midnight, AppearanceMode::Light, false, DeckTheme::midnight(), ColorScheme::Dark },
        { ThemeID::Midnight, AppearanceMode::System, false, DeckTheme::midnight(), ColorScheme::Dark },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(themeIDWord(c.id).toStdString() + " " + appearanceModeWord(c.appearance).toStdString()
            + (c.desktopDark ? " on dark" : " on light"));
        WindowTheme window = WindowTheme::make(c.id, c.appearance, c.desktopDark);
        EXPECT_EQ(window.theme, c.theme);
        EXPECT_EQ(window.colorScheme, c.scheme);
    }
    EXPECT_EQ(colorScheme(AppearanceMode::System), std::nullopt);
}
