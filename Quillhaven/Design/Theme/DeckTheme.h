#pragma once

#include "Design/Theme/BranchEdge.h"
#include "Design/Theme/FontSpec.h"
#include "Design/Theme/ThemeID.h"

#include <QColor>
#include <QList>

#include <optional>

namespace qh {

// The whole look of the program in one value: the table, the card paper, inks, rules,
// hover wash and shadow of cards, the card fonts, the branch colours with their text
// inks and the inks of the window chrome. Every view is handed one and reads all its
// colours and fonts from it. A default-made theme is paperLight.
struct DeckTheme {
    ThemeID id = ThemeID::Paper;
    bool isDark = false; // card paper and inks are made for a dark table
    QColor canvas; // the table; also the main window's background
    QColor canvasDeep; // the deeper table tone the backdrop shades toward at its edges
    double grain = 0; // opacity of the paper grain over paper surfaces
    QColor card; // paper of dealt cards
    QColor cardUser; // paper of the cards the person wrote
    QColor cardStroke; // outline of a card
    QColor ink; // titles and primary text
    QColor body; // body text
    QColor muted; // secondary text
    QColor rule; // hairlines and dividers
    QColor hover; // wash under a hovered control or row
    QColor shadow; // colour of card shadows
    double shadowStrength = 1; // factor on the strength of card shadows
    qreal radius = 16; // corner radius of cards
    FontSpec title;
    FontSpec bodyFont;
    FontSpec door; // the follow-up questions on a card
    FontSpec kicker; // the small label line of a card
    bool uppercaseTitles = false;
    QList<QColor> branches; // one colour per branch, round-robin; never empty
    BranchEdge edge = BranchEdge::Crown;
    std::optional<QColor> ruledLines; // ruled lines on card paper; none draws none
    QColor chromeInk; // ink of the controls drawn over the canvas
    QColor chromeMuted;
    // Text ink per branch, position by position with branches; none means the branch
    // colours serve as inks.
    std::optional<QList<QColor>> branchInks;
    // Whether the chrome and popovers around the cards are dark; none follows isDark.
    std::optional<bool> surroundDark;

    // paperLight.
    DeckTheme();

    bool operator==(const DeckTheme&) const = default;

    // The palette for a theme and darkness; midnight is always dark.
    static DeckTheme make(ThemeID id, bool dark);

    // The theme of the root card: a dark card with cream ink in every palette, the
    // surroundings keeping the darkness of this one.
    DeckTheme rootStyle() const;

    // The colour of a branch (connectors, map regions); a negative branch is faded ink.
    QColor branch(int index) const;
    // The ink of text and glyphs drawn in a branch's colour.
    QColor branchText(int index) const;

    // Whether popovers and menu marks around this theme are dark.
    bool surroundIsDark() const { return surroundDark.value_or(isDark); }

    // The red-brown of failures and removals and the green of successes and additions;
    // chosen by isDark alone.
    QColor problem() const;
    QColor gain() const;

    // The nine palettes, built once on first use.
    static const DeckTheme& paperLight();
    static const DeckTheme& paperDark();
    static const DeckTheme& midnight();
    static const DeckTheme& indexLight();
    static const DeckTheme& indexDark();
    static const DeckTheme& printLight();
    static const DeckTheme& printDark();
    static const DeckTheme& playLight();
    static const DeckTheme& playDark();

    // The branch colour sets, six each; an Inks set gives the text ink for the colour at
    // the same position of its branch set.
    static const QList<QColor>& warmBranches();
    static const QList<QColor>& warmInks();
    static const QList<QColor>& brightBranches();
    static const QList<QColor>& brightInks();
    static const QList<QColor>& glowBranches();
    static const QList<QColor>& glowInks();
    static const QList<QColor>& printBranches();
    static const QList<QColor>& printInks();
    static const QList<QColor>& playBranches();
    static const QList<QColor>& playInks();
    static const QList<QColor>& playDarkBranches();
    static const QList<QColor>& playDarkInks();

    // The shared card font descriptions.
    static const FontSpec& slabTitle();
    static const FontSpec& printTitle();
    static const FontSpec& playTitle();
    static const FontSpec& readableBody();
    static const FontSpec& doorFont();
    static const FontSpec& kickerFont();

private:
    struct Swatch; // the rows in which the built-in palettes differ
    explicit DeckTheme(const Swatch& swatch);
};

} // namespace qh
