/*
 * Builds the card table's palettes. Each palette function constructs one DeckTheme once from a
 * Swatch of raw RGB numbers, colours and shared fonts and colour lists. The constructor turns the
 * raw numbers into opaque colours and fills the shared body, door and kicker fonts and the fixed
 * defaults. make picks a palette by id and dark flag, rootStyle derives a dark variant from any
 * palette, and branch and branchText cycle through a palette's colour lists by index.
 */
#include "Design/Theme/DeckTheme.h"

#include "Design/Paint/MarkPath.h"

namespace qh {

namespace {

// At an opacity of exactly 1 the alpha stays fully opaque. Any other value replaces it, for
// example 0.13 for the faint strokes.
QColor hex(QRgb rgb, qreal opacity = 1)
{
    QColor colour = QColor::fromRgb(rgb);
    if (opacity != 1)
        colour.setAlphaF(float(opacity));
    return colour;
}

// Every colour in the list is opaque.
QList<QColor> colours(std::initializer_list<QRgb> rgbs)
{
    QList<QColor> list;
    list.reserve(qsizetype(rgbs.size()));
    for (QRgb rgb : rgbs)
        list.append(hex(rgb));
    return list;
}

const QColor black = QColor(Qt::black);

} // namespace

// The palette functions fill this by position, so reordering or inserting a field shifts every
// value in every palette. The reference fields bind to the function-local statics returned by the
// font and colour-set functions.
struct DeckTheme::Swatch {
    ThemeID id;
    bool isDark;
    QRgb canvas, canvasDeep;
    double grain;
    QRgb card, cardUser;
    QColor cardStroke;
    QRgb ink, body, muted;
    QColor rule, hover, shadow;
    double shadowStrength;
    qreal radius;
    const FontSpec& title;
    const QList<QColor>& branches;
    BranchEdge edge;
    QRgb chromeMuted;
    const QList<QColor>& branchInks;
};

// Every palette gets the same body, door and kicker fonts, uppercaseTitles off, no ruled lines and
// no surround override. Only the Swatch fields vary.
DeckTheme::DeckTheme(const Swatch& s)
    : id(s.id)
    , isDark(s.isDark)
    , canvas(hex(s.canvas))
    , canvasDeep(hex(s.canvasDeep))
    , grain(s.grain)
    , card(hex(s.card))
    , cardUser(hex(s.cardUser))
    , cardStroke(s.cardStroke)
    , ink(hex(s.ink))
    , body(hex(s.body))
    , muted(hex(s.muted))
    , rule(s.rule)
    , hover(s.hover)
    , shadow(s.shadow)
    , shadowStrength(s.shadowStrength)
    , radius(s.radius)
    , title(s.title)
    , bodyFont(readableBody())
    , door(doorFont())
    , kicker(kickerFont())
    , uppercaseTitles(false)
    , branches(s.branches)
    , edge(s.edge)
    , ruledLines(std::nullopt)
    , chromeInk(hex(s.ink)) // every built-in palette inks its chrome like its cards
    , chromeMuted(hex(s.chromeMuted))
    , branchInks(s.branchInks)
    , surroundDark(std::nullopt)
{
}

// A default-constructed theme is a copy of the light paper palette.
DeckTheme::DeckTheme()
    : DeckTheme(paperLight())
{
}

// Midnight has only one palette, so the dark flag is ignored for it. A value outside the enum
// falls through to light paper.
DeckTheme DeckTheme::make(ThemeID id, bool dark)
{
    switch (id) {
    case ThemeID::Paper:
        return dark ? paperDark() : paperLight();
    case ThemeID::Midnight:
        return midnight();
    case ThemeID::Index:
        return dark ? indexDark() : indexLight();
    case ThemeID::Print:
        return dark ? printDark() : printLight();
    case ThemeID::Play:
        return dark ? playDark() : playLight();
    }
    return paperLight();
}

DeckTheme DeckTheme::rootStyle() const
{
    // The copy keeps the fonts, canvas, branch colours and edge, and replaces only the card
    // surface, ink, rule, hover and shadow values.
    DeckTheme root = *this;
    root.isDark = true;
    // The card surface depends on whether the source palette is dark, even though the result is
    // always marked dark.
    root.card = isDark ? hex(0x7A4520) : hex(0x2B1A12);
    root.cardUser = root.card;
    root.cardStroke = hex(0xD18A45, 0.45);
    root.ink = hex(0xFFF8EE);
    root.body = hex(0xFFF8EE, 0.78);
    root.muted = hex(0xEBD5B5, isDark ? 0.95 : 0.8);
    root.rule = hex(0xFFF8EE, 0.14);
    root.hover = hex(0xFFF8EE, 0.08);
    // For example, light paper's 1.15 becomes about 1.5.
    root.shadowStrength = shadowStrength * 1.3;
    root.ruledLines = std::nullopt;
    // An explicit surroundDark on the source is kept. Otherwise the source's own darkness decides
    // it.
    root.surroundDark = surroundDark.value_or(isDark);
    return root;
}

QColor DeckTheme::branch(int index) const
{
    // A negative index or an empty list gives the ink faded by 0.55. Otherwise the index wraps:
    // with six colours, index 7 gives colour 1.
    if (index < 0 || branches.isEmpty())
        return MarkPath::faded(ink, 0.55);
    return branches[index % branches.size()];
}

QColor DeckTheme::branchText(int index) const
{
    // Falls back to the branch colours themselves when no separate ink list is set. The same index
    // picks the paired ink for a branch colour.
    const QList<QColor>& inks = branchInks ? *branchInks : branches;
    if (index < 0 || inks.isEmpty())
        return MarkPath::faded(ink, 0.75);
    return inks[index % inks.size()];
}

QColor DeckTheme::problem() const
{
    // The problem and gain colours depend only on isDark, not on the palette.
    return isDark ? hex(0xE08A6A) : hex(0xA23A22);
}

QColor DeckTheme::gain() const
{
    return isDark ? hex(0x9CC48A) : hex(0x4F7A3A);
}

// Palettes. Statics are made under the compiler's one-time initialisation, so a first
// use from any thread is safe; they never change afterwards.

const DeckTheme& DeckTheme::paperLight()
{
    // Field order is id, isDark, canvas, canvasDeep, grain, card, cardUser, cardStroke, ink, body,
    // muted, rule, hover, shadow, shadowStrength, radius, title, branches, edge, chromeMuted and
    // branchInks. Light palettes build their shadow with hex; dark ones use the shared black.
    static const DeckTheme theme(Swatch { ThemeID::Paper, false, 0xEFE5D6, 0xE3D3BC, 0.06, 0xF7F1E7, 0xFFF8EE,
        hex(0x5C3A21, 0.13), 0x2B1A12, 0x64564E, 0x776A62, hex(0x5C3A21, 0.13), hex(0x5C3A21, 0.07),
        hex(0x2B1A12), 1.15, 16, slabTitle(), warmBranches(), BranchEdge::Crown, 0x71635A, warmInks() });
    return theme;
}

const DeckTheme& DeckTheme::paperDark()
{
    static const DeckTheme theme(Swatch { ThemeID::Paper, true, 0x20130D, 0x150C08, 0.06, 0x2E1D14, 0x352218,
        hex(0xEFE5D6, 0.09), 0xEFE5D6, 0xC9B9A6, 0xA18A78, hex(0xEFE5D6, 0.09), hex(0xEFE5D6, 0.06), black,
        1.7, 16, slabTitle(), brightBranches(), BranchEdge::Crown, 0x977F6C, brightInks() });
    return theme;
}

const DeckTheme& DeckTheme::midnight()
{
    static const DeckTheme theme(Swatch { ThemeID::Midnight, true, 0x150B06, 0x0A0503, 0.05, 0x3A2419,
        0x432A1D, hex(0xD18A45, 0.32), 0xFFF8EE, 0xD8B994, 0xB19478, hex(0xD18A45, 0.22), hex(0xD18A45, 0.1),
        black, 2.2, 16, slabTitle(), glowBranches(), BranchEdge::Crown, 0xA07E5E, glowInks() });
    return theme;
}

const DeckTheme& DeckTheme::indexLight()
{
    static const DeckTheme theme(Swatch { ThemeID::Index, false, 0xC9A983, 0xB8966E, 0.09, 0xFBF6EC, 0xFFF8EE,
        hex(0x4A2E1A, 0.16), 0x2B1A12, 0x4F4037, 0x7F6C5C, hex(0x4A2E1A, 0.12), hex(0xB87333, 0.08),
        hex(0x2B1A12), 1.35, 16, slabTitle(), warmBranches(), BranchEdge::Crown, 0x513D31, warmInks() });
    return theme;
}

const DeckTheme& DeckTheme::indexDark()
{
    static const DeckTheme theme(Swatch { ThemeID::Index, true, 0x2A1C12, 0x1E140C, 0.08, 0x3A2819, 0x402C1C,
        hex(0xF7F1E7, 0.09), 0xF3EADC, 0xCDBCA8, 0xAA9683, hex(0xF7F1E7, 0.09), hex(0xD18A45, 0.09), black,
        1.6, 16, slabTitle(), brightBranches(), BranchEdge::Crown, 0x9A8470, brightInks() });
    return theme;
}

const DeckTheme& DeckTheme::printLight()
{
    static const DeckTheme theme(Swatch { ThemeID::Print, false, 0xE6D8C3, 0xD9C7AC, 0.05, 0xFFF8EE, 0xFBF1E2,
        hex(0x2B1A12, 0.2), 0x20130D, 0x3F2F25, 0x7A685A, hex(0x2B1A12, 0.18), hex(0x2B1A12, 0.05),
        hex(0x2B1A12), 1.0, 16, printTitle(), printBranches(), BranchEdge::Crown, 0x6C5B4F, printInks() });
    return theme;
}

const DeckTheme& DeckTheme::printDark()
{
    // Dark print uses the bright branch and ink sets, not the print ones.
    static const DeckTheme theme(Swatch { ThemeID::Print, true, 0x1A100B, 0x110A06, 0.05, 0x2B1A12, 0x312017,
        hex(0xFFF8EE, 0.16), 0xFFF8EE, 0xD9C9B6, 0xA08977, hex(0xFFF8EE, 0.14), hex(0xFFF8EE, 0.06), black,
        1.5, 16, printTitle(), brightBranches(), BranchEdge::Crown, 0x9C8572, brightInks() });
    return theme;
}

const DeckTheme& DeckTheme::playLight()
{
    // Only the play palettes use a 20 radius and the band edge; the others use 16 and the crown.
    static const DeckTheme theme(Swatch { ThemeID::Play, false, 0xF3E9DA, 0xE8D9C2, 0.06, 0xFFF8EE, 0xFBEEDB,
        hex(0x5C3A21, 0.14), 0x2B1A12, 0x5A4A40, 0x78685C, hex(0x5C3A21, 0.12), hex(0x5C3A21, 0.07),
        hex(0x2B1A12), 1.2, 20, playTitle(), playBranches(), BranchEdge::Band, 0x756559, playInks() });
    return theme;
}

const DeckTheme& DeckTheme::playDark()
{
    static const DeckTheme theme(Swatch { ThemeID::Play, true, 0x24160F, 0x180E09, 0.06, 0x33221A, 0x3A271D,
        hex(0xFFF8EE, 0.09), 0xFFF8EE, 0xD2C1AE, 0xA6907E, hex(0xFFF8EE, 0.09), hex(0xFFF8EE, 0.06), black,
        1.6, 20, playTitle(), playDarkBranches(), BranchEdge::Band, 0x9C8572, playDarkInks() });
    return theme;
}

// Branch colour sets.

#define QH_BRANCH_SET(name, ...)                                                                             \
    const QList<QColor>& DeckTheme::name()                                                                   \
    {                                                                                                        \
        static const QList<QColor> set = colours({ __VA_ARGS__ });                                           \
        return set;                                                                                          \
    }

// Each line defines a member function that returns a list built once on first call. Every set
// holds six colours, so branch indices cycle every six, and each ink list lines up with its branch
// list entry by entry.
QH_BRANCH_SET(warmBranches, 0xB87333, 0xB5443A, 0x6E7A3F, 0xB86E88, 0xC08A2E, 0x6D4A2F)
QH_BRANCH_SET(warmInks, 0x855327, 0x993C32, 0x5C6033, 0x844F5C, 0x7E5922, 0x6D4A2F)
QH_BRANCH_SET(brightBranches, 0xD99052, 0xE07A6C, 0xA9B46E, 0xE3A3B9, 0xF0C08C, 0xC9A27A)
QH_BRANCH_SET(brightInks, 0xDFA673, 0xE69C8E, 0xB1BA7A, 0xE4A6BA, 0xF0C08C, 0xD0AE8A)
QH_BRANCH_SET(glowBranches, 0xE8A160, 0xF08A7A, 0xBAC57C, 0xEDB3C6, 0xF5CD95, 0xD9B58E)
QH_BRANCH_SET(glowInks, 0xE9A464, 0xF29889, 0xBAC57C, 0xEDB3C6, 0xF5CD95, 0xD9B58E)
QH_BRANCH_SET(printBranches, 0xA0522D, 0xA23A22, 0x5D6834, 0x9E5F78, 0xA8741E, 0x4A2E1F)
QH_BRANCH_SET(printInks, 0x924B29, 0xA23A22, 0x596332, 0x855063, 0x835A19, 0x4A2E1F)
QH_BRANCH_SET(playBranches, 0xA63C33, 0xA9607A, 0xA8741E, 0x7A4F30, 0x93481F, 0x66733A)
QH_BRANCH_SET(playInks, 0xA13B32, 0x8B4F61, 0x82591A, 0x7A4F30, 0x93481F, 0x5C6433)
QH_BRANCH_SET(playDarkBranches, 0xE07A6C, 0xE3A3B9, 0xF0C08C, 0xC49A6C, 0xD98A5E, 0xB4C27A)
QH_BRANCH_SET(playDarkInks, 0xE69386, 0xE3A3B9, 0xF0C08C, 0xCBA57C, 0xDF9A74, 0xB4C27A)

#undef QH_BRANCH_SET

// The shared card fonts. Sizes are logical pixels.

const FontSpec& DeckTheme::slabTitle()
{
    // The title specs differ only in size (22.5 for print) and in the play title's rounded design.
    static const FontSpec spec { FontSpec::Family::named(QStringLiteral("Rockwell-Bold"), FontDesign::Serif),
        21, FontWeight::Bold, false };
    return spec;
}

const FontSpec& DeckTheme::printTitle()
{
    static const FontSpec spec { FontSpec::Family::named(QStringLiteral("Rockwell-Bold"), FontDesign::Serif),
        22.5, FontWeight::Bold, false };
    return spec;
}

const FontSpec& DeckTheme::playTitle()
{
    static const FontSpec spec { FontSpec::Family::named(
                                     QStringLiteral("Rockwell-Bold"), FontDesign::Rounded),
        21, FontWeight::Bold, false };
    return spec;
}

const FontSpec& DeckTheme::readableBody()
{
    // The body, door and kicker specs feed the constructor for every palette, so changing one
    // changes it everywhere.
    static const FontSpec spec { FontSpec::Family::named(
                                     QStringLiteral("AvenirNext-Regular"), FontDesign::Default),
        14, FontWeight::Regular, false };
    return spec;
}

const FontSpec& DeckTheme::doorFont()
{
    static const FontSpec spec { FontSpec::Family::named(
                                     QStringLiteral("AvenirNext-DemiBold"), FontDesign::Default),
        13.5, FontWeight::Semibold, false };
    return spec;
}

const FontSpec& DeckTheme::kickerFont()
{
    static const FontSpec spec { FontSpec::Family::named(
                                     QStringLiteral("AvenirNext-Bold"), FontDesign::Default),
        10.5, FontWeight::Bold, false };
    return spec;
}

} // namespace qh
