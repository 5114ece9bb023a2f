/*
 * Checks the nine built-in deck palettes against tables of their designed values, and the
 * behaviour derived from them. palettes() and paletteNames fix one index order, and every
 * per-palette array below must follow it: the values of each ColourRow and each scalar table, so
 * index 2 is midnight in all of them. Colours are compared with colourIs, which wants an exact
 * 8-bit RGB match and the opacity within 1e-4. Later tests cover make's choice of palette, the
 * default theme, branch and branchText indexing, the dark card rootStyle derives, problem and
 * gain, and the theme words.
 */
#include "ColourExpect.h"

#include "Design/Theme/DeckTheme.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>

using namespace qh;
using qh::test::colourIs;

namespace {

// Built once, on first call, as a function-local static holding the addresses of the objects the
// DeckTheme accessors return, so the tests read those shared palettes. Reordering it without
// reordering paletteNames and every nine-entry table would pair each palette with another's
// expected values.
const std::array<const DeckTheme*, 9>& palettes()
{
    static const std::array<const DeckTheme*, 9> all = { &DeckTheme::paperLight(), &DeckTheme::paperDark(),
        &DeckTheme::midnight(), &DeckTheme::indexLight(), &DeckTheme::indexDark(), &DeckTheme::printLight(),
        &DeckTheme::printDark(), &DeckTheme::playLight(), &DeckTheme::playDark() };
    return all;
}

// Labels for SCOPED_TRACE, index-aligned with palettes(), so a failure names the palette it came
// from.
const char* const paletteNames[9] = { "paperLight", "paperDark", "midnight", "indexLight", "indexDark",
    "printLight", "printDark", "playLight", "playDark" };

// One DeckTheme colour field: field names it in traces, member lets one loop read that field from
// any palette as palette->*member, and values[p] is the colour palette p should have, written the
// way colourIs reads it.
struct ColourRow {
    const char* field;
    QColor DeckTheme::*member;
    std::array<const char*, 9> values;
};

// Every colour of every palette, one row per field, palettes in the order above.
const ColourRow colourRows[] = {
    { "canvas", &DeckTheme::canvas,
        { "#EFE5D6", "#20130D", "#150B06", "#C9A983", "#2A1C12", "#E6D8C3", "#1A100B", "#F3E9DA",
            "#24160F" } },
    { "canvasDeep", &DeckTheme::canvasDeep,
        { "#E3D3BC", "#150C08", "#0A0503", "#B8966E", "#1E140C", "#D9C7AC", "#110A06", "#E8D9C2",
            "#180E09" } },
    { "card", &DeckTheme::card,
        { "#F7F1E7", "#2E1D14", "#3A2419", "#FBF6EC", "#3A2819", "#FFF8EE", "#2B1A12", "#FFF8EE",
            "#33221A" } },
    { "cardUser", &DeckTheme::cardUser,
        { "#FFF8EE", "#352218", "#432A1D", "#FFF8EE", "#402C1C", "#FBF1E2", "#312017", "#FBEEDB",
            "#3A271D" } },
    { "cardStroke", &DeckTheme::cardStroke,
        { "#5C3A21@0.13", "#EFE5D6@0.09", "#D18A45@0.32", "#4A2E1A@0.16", "#F7F1E7@0.09", "#2B1A12@0.2",
            "#FFF8EE@0.16", "#5C3A21@0.14", "#FFF8EE@0.09" } },
    { "ink", &DeckTheme::ink,
        { "#2B1A12", "#EFE5D6", "#FFF8EE", "#2B1A12", "#F3EADC", "#20130D", "#FFF8EE", "#2B1A12",
            "#FFF8EE" } },
    { "body", &DeckTheme::body,
        { "#64564E", "#C9B9A6", "#D8B994", "#4F4037", "#CDBCA8", "#3F2F25", "#D9C9B6", "#5A4A40",
            "#D2C1AE" } },
    { "muted", &DeckTheme::muted,
        { "#776A62", "#A18A78", "#B19478", "#7F6C5C", "#AA9683", "#7A685A", "#A08977", "#78685C",
            "#A6907E" } },
    { "rule", &DeckTheme::rule,
        { "#5C3A21@0.13", "#EFE5D6@0.09", "#D18A45@0.22", "#4A2E1A@0.12", "#F7F1E7@0.09", "#2B1A12@0.18",
            "#FFF8EE@0.14", "#5C3A21@0.12", "#FFF8EE@0.09" } },
    { "hover", &DeckTheme::hover,
        { "#5C3A21@0.07", "#EFE5D6@0.06", "#D18A45@0.1", "#B87333@0.08", "#D18A45@0.09", "#2B1A12@0.05",
            "#FFF8EE@0.06", "#5C3A21@0.07", "#FFF8EE@0.06" } },
    { "shadow", &DeckTheme::shadow,
        { "#2B1A12", "#000000", "#000000", "#2B1A12", "#000000", "#2B1A12", "#000000", "#2B1A12",
            "#000000" } },
    { "chromeInk", &DeckTheme::chromeInk,
        { "#2B1A12", "#EFE5D6", "#FFF8EE", "#2B1A12", "#F3EADC", "#20130D", "#FFF8EE", "#2B1A12",
            "#FFF8EE" } },
    { "chromeMuted", &DeckTheme::chromeMuted,
        { "#71635A", "#977F6C", "#A07E5E", "#513D31", "#9A8470", "#6C5B4F", "#9C8572", "#756559",
            "#9C8572" } },
};

} // namespace

// Walks all 13 rows across all 9 palettes, 117 checks in all; each failure is traced as
// palette.field, for example midnight.cardStroke, and EXPECT keeps the loops going so one run
// reports every wrong colour.
TEST(DeckThemeTest, EveryPaletteColourIsTheDesignedHex)
{
    for (const ColourRow& row : colourRows) {
        for (size_t p = 0; p < 9; ++p) {
            SCOPED_TRACE(std::string(paletteNames[p]) + "." + row.field);
            EXPECT_TRUE(colourIs(palettes()[p]->*row.member, row.values[p]));
        }
    }
}

// The tables below are indexed like palettes(): entries come in light/dark pairs per theme, except
// midnight, which stands alone at index 2.
TEST(DeckThemeTest, EveryPaletteScalarFieldAndFontIsTheDesignedOne)
{
    const ThemeID ids[9] = { ThemeID::Paper, ThemeID::Paper, ThemeID::Midnight, ThemeID::Index,
        ThemeID::Index, ThemeID::Print, ThemeID::Print, ThemeID::Play, ThemeID::Play };
    const bool dark[9] = { false, true, true, false, true, false, true, false, true };
    const double grain[9] = { 0.06, 0.06, 0.05, 0.09, 0.08, 0.05, 0.05, 0.06, 0.06 };
    // EXPECT_DOUBLE_EQ allows only a few ulps, so each literal must be the exact value the palette
    // holds; rootStyle later multiplies these by 1.3.
    const double shadowStrength[9] = { 1.15, 1.7, 2.2, 1.35, 1.6, 1.0, 1.5, 1.2, 1.6 };
    const qreal radius[9] = { 16, 16, 16, 16, 16, 16, 16, 20, 20 };
    // The slab title serves the first five palettes, then the print and play titles serve their
    // own pairs; compared by FontSpec equality, which checks every field.
    const FontSpec* titles[9] = { &DeckTheme::slabTitle(), &DeckTheme::slabTitle(), &DeckTheme::slabTitle(),
        &DeckTheme::slabTitle(), &DeckTheme::slabTitle(), &DeckTheme::printTitle(), &DeckTheme::printTitle(),
        &DeckTheme::playTitle(), &DeckTheme::playTitle() };
    // Only the two play palettes use the Band branch edge; the rest use Crown.
    const BranchEdge edges[9] = { BranchEdge::Crown, BranchEdge::Crown, BranchEdge::Crown, BranchEdge::Crown,
        BranchEdge::Crown, BranchEdge::Crown, BranchEdge::Crown, BranchEdge::Band, BranchEdge::Band };
    // paperDark, indexDark and printDark all share the bright branch and ink lists, while midnight
    // and the two play palettes have their own.
    const QList<QColor>* branches[9]
        = { &DeckTheme::warmBranches(), &DeckTheme::brightBranches(), &DeckTheme::glowBranches(),
              &DeckTheme::warmBranches(), &DeckTheme::brightBranches(), &DeckTheme::printBranches(),
              &DeckTheme::brightBranches(), &DeckTheme::playBranches(), &DeckTheme::playDarkBranches() };
    const QList<QColor>* inks[9] = { &DeckTheme::warmInks(), &DeckTheme::brightInks(), &DeckTheme::glowInks(),
        &DeckTheme::warmInks(), &DeckTheme::brightInks(), &DeckTheme::printInks(), &DeckTheme::brightInks(),
        &DeckTheme::playInks(), &DeckTheme::playDarkInks() };

    for (size_t p = 0; p < 9; ++p) {
        SCOPED_TRACE(paletteNames[p]);
        const DeckTheme& t = *palettes()[p];
        EXPECT_EQ(t.id, ids[p]);
        EXPECT_EQ(t.isDark, dark[p]);
        EXPECT_DOUBLE_EQ(t.grain, grain[p]);
        EXPECT_DOUBLE_EQ(t.shadowStrength, shadowStrength[p]);
        EXPECT_EQ(t.radius, radius[p]);
        EXPECT_EQ(t.title, *titles[p]);
        // Body, door and kicker fonts are the same three for every palette.
        EXPECT_EQ(t.bodyFont, DeckTheme::readableBody());
        EXPECT_EQ(t.door, DeckTheme::doorFont());
        EXPECT_EQ(t.kicker, DeckTheme::kickerFont());
        EXPECT_FALSE(t.uppercaseTitles);
        EXPECT_EQ(t.edge, edges[p]);
        EXPECT_EQ(t.branches, *branches[p]);
        // ASSERT rather than EXPECT because the next line dereferences the optional; a failure
        // ends the whole test, skipping the palettes after this one.
        ASSERT_TRUE(t.branchInks.has_value());
        EXPECT_EQ(*t.branchInks, *inks[p]);
        // Built-in palettes leave ruledLines and surroundDark unset; rootStyle is what sets
        // surroundDark.
        EXPECT_FALSE(t.ruledLines.has_value());
        EXPECT_FALSE(t.surroundDark.has_value());
    }
}

// Pins each shared six-colour list position by position, so a swapped pair is caught even where
// the set as a whole is right.
TEST(DeckThemeTest, BranchSetsAreTheDesignedHexes)
{
    struct Set {
        const char* name;
        const QList<QColor>& colours;
        std::array<const char*, 6> hexes;
    };
    const Set sets[] = {
        { "warmBranches", DeckTheme::warmBranches(),
            { "#B87333", "#B5443A", "#6E7A3F", "#B86E88", "#C08A2E", "#6D4A2F" } },
        { "warmInks", DeckTheme::warmInks(),
            { "#855327", "#993C32", "#5C6033", "#844F5C", "#7E5922", "#6D4A2F" } },
        { "brightBranches", DeckTheme::brightBranches(),
            { "#D99052", "#E07A6C", "#A9B46E", "#E3A3B9", "#F0C08C", "#C9A27A" } },
        { "brightInks", DeckTheme::brightInks(),
            { "#DFA673", "#E69C8E", "#B1BA7A", "#E4A6BA", "#F0C08C", "#D0AE8A" } },
        { "glowBranches", DeckTheme::glowBranches(),
            { "#E8A160", "#F08A7A", "#BAC57C", "#EDB3C6", "#F5CD95", "#D9B58E" } },
        { "glowInks", DeckTheme::glowInks(),
            { "#E9A464", "#F29889", "#BAC57C", "#EDB3C6", "#F5CD95", "#D9B58E" } },
        { "printBranches", DeckTheme::printBranches(),
            { "#A0522D", "#A23A22", "#5D6834", "#9E5F78", "#A8741E", "#4A2E1F" } },
        { "printInks", DeckTheme::printInks(),
            { "#924B29", "#A23A22", "#596332", "#855063", "#835A19", "#4A2E1F" } },
        { "playBranches", DeckTheme::playBranches(),
            { "#A63C33", "#A9607A", "#A8741E", "#7A4F30", "#93481F", "#66733A" } },
        { "playInks", DeckTheme::playInks(),
            { "#A13B32", "#8B4F61", "#82591A", "#7A4F30", "#93481F", "#5C6433" } },
        { "playDarkBranches", DeckTheme::playDarkBranches(),
            { "#E07A6C", "#E3A3B9", "#F0C08C", "#C49A6C", "#D98A5E", "#B4C27A" } },
        { "playDarkInks", DeckTheme::playDarkInks(),
            { "#E69386", "#E3A3B9", "#F0C08C", "#CBA57C", "#DF9A74", "#B4C27A" } },
    };
    for (const Set& set : sets) {
        SCOPED_TRACE(set.name);
        // The size is asserted before indexing so a shorter list fails without reading past its
        // end; the failure ends the test.
        ASSERT_EQ(set.colours.size(), 6);
        for (size_t i = 0; i < 6; ++i)
            EXPECT_TRUE(colourIs(set.colours[qsizetype(i)], set.hexes[i])) << "position " << i;
    }
}

// make(id, dark) must give the same palette as the named accessor; both midnight cases expect
// midnight(), whatever dark says.
TEST(DeckThemeTest, MakePicksThePaletteAndMidnightIgnoresDarkness)
{
    struct Case {
        ThemeID id;
        bool dark;
        const DeckTheme& expected;
    };
    const Case cases[] = {
        { ThemeID::Paper, false, DeckTheme::paperLight() },
        { ThemeID::Paper, true, DeckTheme::paperDark() },
        { ThemeID::Midnight, false, DeckTheme::midnight() },
        { ThemeID::Midnight, true, DeckTheme::midnight() },
        { ThemeID::Index, false, DeckTheme::indexLight() },
        { ThemeID::Index, true, DeckTheme::indexDark() },
        { ThemeID::Print, false, DeckTheme::printLight() },
        { ThemeID::Print, true, DeckTheme::printDark() },
        { ThemeID::Play, false, DeckTheme::playLight() },
        { ThemeID::Play, true, DeckTheme::playDark() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(themeIDWord(c.id).toStdString() + (c.dark ? " dark" : " light"));
        EXPECT_EQ(DeckTheme::make(c.id, c.dark), c.expected);
    }
    // Asking make for a light midnight still yields a dark palette, since it returns the single
    // midnight palette, whose isDark is true.
    EXPECT_TRUE(DeckTheme::make(ThemeID::Midnight, false).isDark);
}

// A default-constructed DeckTheme equals paperLight in every compared field, so code that never
// picks a theme gets the first palette.
TEST(DeckThemeTest, DefaultThemeIsPaperLight)
{
    DeckTheme theme;
    EXPECT_EQ(theme, DeckTheme::paperLight());
    EXPECT_EQ(theme.id, ThemeID::Paper);
    EXPECT_FALSE(theme.isDark);
}

// branch(i) cycles through the six branch colours: 6 wraps to position 0 (#B87333, the first warm
// branch) and 7 to position 1 (#B5443A). Any negative index gives the palette's ink, #2B1A12, at
// 0.55 opacity, and INT_MIN, whose negation does not fit in an int, must land in that same case.
TEST(DeckThemeTest, BranchColoursWrapAndFadeInkForNegativeBranches)
{
    const DeckTheme& paper = DeckTheme::paperLight();
    EXPECT_TRUE(colourIs(paper.branch(0), "#B87333"));
    EXPECT_TRUE(colourIs(paper.branch(6), "#B87333"));
    EXPECT_TRUE(colourIs(paper.branch(7), "#B5443A"));
    EXPECT_TRUE(colourIs(paper.branch(-1), "#2B1A12@0.55"));
    EXPECT_TRUE(colourIs(paper.branch(std::numeric_limits<int>::min()), "#2B1A12@0.55"));
}

// branchText takes the same index as branch but reads branchInks: 1 gives the second warm ink
// #993C32, 7 wraps to it too, and a negative index gives ink at 0.75 opacity, more opaque than
// branch's 0.55. With branchInks cleared, the text falls back to the branch colour itself,
// #B5443A.
TEST(DeckThemeTest, BranchTextUsesTheInksOrTheBranchesWhenThereAreNone)
{
    DeckTheme paper = DeckTheme::paperLight();
    EXPECT_TRUE(colourIs(paper.branchText(1), "#993C32"));
    EXPECT_TRUE(colourIs(paper.branchText(7), "#993C32"));
    EXPECT_TRUE(colourIs(paper.branchText(-3), "#2B1A12@0.75"));
    paper.branchInks = std::nullopt;
    EXPECT_TRUE(colourIs(paper.branchText(1), "#B5443A"));
    // A faded ink keeps fading: a theme whose ink is itself translucent.
    DeckTheme root = DeckTheme::paperLight().rootStyle();
    root.ink = QColor(0xFF, 0xF8, 0xEE, 128);
    // The opacities multiply rather than replace: an ink at alpha 128 (128/255 ≈ 0.502) times 0.75
    // gives about 0.376; the 1e-3 tolerance absorbs the rounding of the stored alpha.
    EXPECT_NEAR(root.branchText(-1).alphaF(), 128 / 255.0 * 0.75, 1e-3);
}

// rootStyle turns a palette into the style of a root card: a dark card with light text, a shadow
// 1.3 times stronger, and surroundDark recording whether the palette it came from was dark.
TEST(DeckThemeTest, RootStyleIsADarkCardWhoseSurroundKeepsThePaletteDarkness)
{
    DeckTheme root = DeckTheme::paperLight().rootStyle();
    EXPECT_TRUE(root.isDark);
    EXPECT_TRUE(colourIs(root.card, "#2B1A12"));
    EXPECT_TRUE(colourIs(root.cardUser, "#2B1A12"));
    EXPECT_TRUE(colourIs(root.cardStroke, "#D18A45@0.45"));
    EXPECT_TRUE(colourIs(root.ink, "#FFF8EE"));
    EXPECT_TRUE(colourIs(root.body, "#FFF8EE@0.78"));
    EXPECT_TRUE(colourIs(root.muted, "#EBD5B5@0.8"));
    EXPECT_TRUE(colourIs(root.rule, "#FFF8EE@0.14"));
    EXPECT_TRUE(colourIs(root.hover, "#FFF8EE@0.08"));
    // paperLight's 1.15 becomes 1.15 × 1.3 = 1.495.
    EXPECT_DOUBLE_EQ(root.shadowStrength, 1.15 * 1.3);
    // surroundDark is set and holds false because paperLight is light, even though root.isDark is
    // now true; surroundIsDark follows it, not isDark.
    EXPECT_EQ(root.surroundDark, false);
    EXPECT_FALSE(root.surroundIsDark());
    // Unchanged fields.
    const DeckTheme& paper = DeckTheme::paperLight();
    // Canvas, shadow, radius, title, branch lists and chromeMuted are carried over from the
    // palette unchanged.
    EXPECT_EQ(root.canvas, paper.canvas);
    EXPECT_EQ(root.shadow, paper.shadow);
    EXPECT_EQ(root.radius, paper.radius);
    EXPECT_EQ(root.title, paper.title);
    EXPECT_EQ(root.branches, paper.branches);
    EXPECT_EQ(root.branchInks, paper.branchInks);
    EXPECT_EQ(root.chromeMuted, paper.chromeMuted);

    // A dark palette gets a different card, the warm brown #7A4520, and a more opaque muted (0.95
    // against 0.8); surroundDark is true and the shadow is 2.2 × 1.3 = 2.86.
    DeckTheme night = DeckTheme::midnight().rootStyle();
    EXPECT_TRUE(colourIs(night.card, "#7A4520"));
    EXPECT_TRUE(colourIs(night.muted, "#EBD5B5@0.95"));
    EXPECT_EQ(night.surroundDark, true);
    EXPECT_DOUBLE_EQ(night.shadowStrength, 2.2 * 1.3);

    // Twice: the warm brown of a dark palette, the first surround kept.
    DeckTheme twice = root.rootStyle();
    // Applying rootStyle to a root, whose isDark is true, picks the dark-palette brown, while
    // surroundDark keeps the false from the first call instead of taking the root's darkness.
    EXPECT_TRUE(colourIs(twice.card, "#7A4520"));
    EXPECT_EQ(twice.surroundDark, false);

    // rootStyle drops any ruledLines the palette set.
    DeckTheme ruled = DeckTheme::paperLight();
    ruled.ruledLines = QColor(Qt::red);
    EXPECT_FALSE(ruled.rootStyle().ruledLines.has_value());
}

// problem and gain switch between a light pair and a dark pair on isDark alone: the root of a
// light palette has a dark card, so it gets the dark pair, #E08A6A and #9CC48A, even though its
// surround is light.
TEST(DeckThemeTest, ProblemAndGainFollowIsDarkNotTheSurround)
{
    EXPECT_TRUE(colourIs(DeckTheme::paperLight().problem(), "#A23A22"));
    EXPECT_TRUE(colourIs(DeckTheme::paperLight().gain(), "#4F7A3A"));
    EXPECT_TRUE(colourIs(DeckTheme::paperDark().problem(), "#E08A6A"));
    EXPECT_TRUE(colourIs(DeckTheme::paperDark().gain(), "#9CC48A"));
    DeckTheme root = DeckTheme::paperLight().rootStyle(); // dark card, light surround
    EXPECT_TRUE(colourIs(root.problem(), "#E08A6A"));
    EXPECT_TRUE(colourIs(root.gain(), "#9CC48A"));
}

// themeIDFromWord accepts only the exact lower-case word: "Print", the empty string and an unknown
// word all give nullopt. Each id must survive word and back, and the labels, read in allThemeIDs
// order, must be these five in this order, which fixes both the label text and the order of
// allThemeIDs.
TEST(DeckThemeTest, ThemeWordsAreCaseSensitive)
{
    EXPECT_EQ(themeIDFromWord(u"print"), ThemeID::Print);
    EXPECT_EQ(themeIDFromWord(u"Print"), std::nullopt);
    EXPECT_EQ(themeIDFromWord(u""), std::nullopt);
    EXPECT_EQ(themeIDFromWord(u"oat"), std::nullopt);
    for (ThemeID id : allThemeIDs)
        EXPECT_EQ(themeIDFromWord(themeIDWord(id)), id);
    QStringList labels;
    for (ThemeID id : allThemeIDs)
        labels << themeIDLabel(id);
    EXPECT_EQ(labels, QStringList({ "Oat", "Dark Roast", "Kraft", "Crema", "Tasting" }));
}
