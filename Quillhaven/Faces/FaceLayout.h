#pragma once

#include "Design/Theme/DeckTheme.h"
#include "Faces/BuildKicker.h"
#include "Faces/BuildResultStrip.h"
#include "Faces/CardChip.h"
#include "Faces/FaceControl.h"
#include "Faces/FaceData.h"
#include "Faces/FaceText.h"
#include "Faces/FaceTrailing.h"
#include "Faces/LiveSteps.h"
#include "Faces/RunningFooter.h"
#include "Faces/SourceStrip.h"
#include "Faces/WaitingForYou.h"
#include "Markdown/MarkdownLayout.h"

#include <QList>
#include <QRectF>

#include <memory>
#include <optional>

namespace qh {

// Every rectangle of one full card face for its data, theme and trailing row: the status
// strip, kicker, title, body, more text, toggle, source line, sources strip, ending
// footer and door section, each text broken into lines. The painter paints exactly this
// and the measurer reads its height, so a card is drawn as tall as it was measured.
// Nothing here depends on reveal, hover or door state: parts not shown yet keep their
// place, and a door label wraps the same in every state. A copy shares the layout.
class FaceLayout {
public:
    static constexpr qreal inset = 20;
    static constexpr qreal trailingFree = 30; // beside strip, kicker and title
    static constexpr qreal rootTrailingFree = 4;
    static constexpr qreal dotReserve = 13; // the pending dot and its gap before a label

    struct Strip {
        QRectF rect;
        std::optional<FaceText> mark;
        bool markCopper = false;
        std::optional<QPointF> markAt;
        std::optional<QPointF> separatorAt; // the "·" between mark and scope
        FaceText separator;
        std::optional<FaceText> scope;
        std::optional<QPointF> scopeAt;
        std::optional<QRectF> review; // the symbol and the word
        FaceText reviewText;

        // A card with no mark, no scope and nothing to review shows an empty strip.
        bool isEmpty() const { return !mark && !scope && !review; }
    };
    struct Kicker {
        QRectF arch;
        FaceText text;
        QPointF textAt;
    };
    struct Title {
        FaceText text;
        QPointF at;
        QRectF area; // with its trailing and bottom space: the header rule runs along its bottom
    };
    struct Body {
        MarkdownLayout markdown;
        QPointF at;
        qreal rulePitch = 0;
        qreal firstRule = 0; // from the body's top
    };
    struct More {
        MarkdownLayout markdown;
        QPointF at;
        QRectF bar;
    };
    struct Toggle {
        QString label;
        FaceText text;
        QPointF textAt;
        QRectF chevron;
        QRectF rect; // takes clicks
    };
    struct SourceLine {
        QRectF rule;
        FaceText text;
        QPointF textAt;
        QRectF rect;
    };
    struct Sources {
        SourceStrip strip;
        QPointF at;
    };
    struct Footer {
        QRectF dash;
        FaceText caption;
        QPointF captionAt;
        QRectF button; // the padded button, its fill
        QRectF chevron;
        FaceText back;
        QPointF backAt;
    };
    struct DoorRow {
        QRectF rect; // the hover fill, 10 points past the text column on each side
        FaceText label;
        QPointF labelAt; // without the pending dot
        qreal baseline = 0; // of the first line
        qreal glyphRight = 0; // the glyph's trailing edge

        // Where the pending dot sits: before the label, its bottom 2 points above the
        // first baseline.
        QRectF dot() const;
    };
    struct OwnDoor {
        QRectF rect;
        FaceText label;
        QPointF labelAt;
        QRectF arch;
    };
    struct Trailing {
        FaceTrailing row;
        QRectF rect; // the whole row
        QRectF hit; // what takes clicks
        FaceText text;
        QPointF textAt;
        QRectF mark; // the plus, the pending dot or the turn-over arrow
    };

    // The page a build card shows: a place the layout keeps, with the page's name.
    struct PageArea {
        QRectF rect;
        FaceText label;
        QPointF labelAt;
    };

    // A part of a build card that only explains itself under the pointer: a file chip's
    // path, a check's detail, the checks not shown, the untracked note, the plan bar.
    struct HelpSpot {
        QRectF rect;
        QString help;
    };

    struct Parts {
        FaceData data;
        DeckTheme theme;
        FaceTrailing trailing;
        bool addingDoor = false;
        qreal width = 0;
        qreal height = 0;
        bool root = false;
        std::optional<Strip> strip;
        std::optional<Kicker> kicker;
        Title title;
        std::optional<Body> body;
        std::optional<More> more;
        std::optional<Toggle> toggle;
        std::optional<SourceLine> sourceLine;
        std::optional<Sources> sources;
        std::optional<Footer> footer;
        std::optional<QRectF> divider;
        QList<DoorRow> doors;
        std::optional<OwnDoor> ownDoor;
        std::optional<Trailing> trailingRow;
        // A build card's parts.
        std::optional<BuildKicker::Layout> buildKicker;
        std::optional<LiveSteps::Layout> liveSteps;
        std::optional<WaitingForYou::Layout> waiting;
        std::optional<PageArea> page;
        std::optional<RunningFooter::Layout> runningFooter;
        std::optional<BuildResultStrip::Layout> resultStrip;
        // Every chip of the build parts in order: the waiting banner's, the running
        // footer's, the result strip's. A chip's control index is its place here.
        QList<CardChip::Layout> buildChips;
        // The build parts' help spots; a spot's control index is its place here.
        QList<HelpSpot> buildHelp;
    };

    FaceLayout();
    FaceLayout(const FaceData& data, const DeckTheme& theme, const FaceTrailing& trailing = {},
        bool addingDoor = false);

    const Parts& parts() const { return *d; }
    const FaceData& data() const { return d->data; }
    const DeckTheme& theme() const { return d->theme; }
    qreal width() const { return d->width; }
    qreal height() const { return d->height; }

    // The control under a point of the face, counted from its top-left corner.
    FaceControl controlAt(QPointF point) const;
    // The vertical middle of each door row, from the face's top: where the door's card
    // hangs and its connector starts.
    QList<double> doorAnchors() const;

    // The title font: by the starting thought's length, then heavier on bridges and
    // realizations, italic on the person's own cards.
    static FontSpec titleFont(const FaceData& data, const DeckTheme& theme);
    // The theme a card is drawn in: the starting card in the root style, every other card
    // in the theme itself.
    static DeckTheme cardTheme(const FaceData& data, const DeckTheme& theme);
    // Whether the face offers a door of the person's own.
    static bool showsOwnDoor(const FaceData& data);
    // The toggle's words: "Show less", "Show the answer" or "Show all".
    static QString toggleLabel(const FaceData& data);
    // The space between ruled lines of a body font, and the first rule's distance from
    // the body's top.
    static qreal rulePitch(const FontSpec& bodyFont);
    static qreal firstRule(const FontSpec& bodyFont);

    // The door rows and the ending footer for a text column `column` wide whose top-left
    // corner is `at`, laid as a face lays them: the open card draws the same rows wider.
    static DoorRow doorRow(const Door& door, const DeckTheme& theme, qreal column, QPointF at);
    static OwnDoor ownDoorRow(const QString& label, const DeckTheme& theme, qreal column, QPointF at);
    static Footer endingFooter(const DeckTheme& theme, qreal column, QPointF at);
    static Trailing turnOverRow(qreal column, QPointF at);
    // The status strip for a row `width` wide whose top-left corner is `at`: the face
    // keeps room beside it, the open card gives it the whole column.
    static Strip statusStrip(const FaceData& data, qreal width, QPointF at);

    // Fonts of the face's small parts.
    static QFont stripFont();
    static QFont doorFont(const DeckTheme& theme, bool byUser);
    static QFont retryFont();
    static QFont thinkHarderFont();
    // The height a build card keeps for its page.
    static constexpr qreal pageHeight = 196;

private:
    // The parts of a face from the top, each placed below the one before.
    struct Cursor;
    static void layStrip(Parts& p, Cursor& c);
    static void layKicker(Parts& p, Cursor& c);
    static void layBuildKicker(Parts& p, Cursor& c);
    static void layLiveBuild(Parts& p, Cursor& c);
    static void layPage(Parts& p, Cursor& c, bool running);
    static void layResult(Parts& p, Cursor& c);
    static void layTitle(Parts& p, Cursor& c);
    static void layBody(Parts& p, Cursor& c);
    static void layMore(Parts& p, Cursor& c);
    static void layToggle(Parts& p, Cursor& c);
    static void laySourceLine(Parts& p, Cursor& c);
    static void laySources(Parts& p, Cursor& c);
    static void layFooter(Parts& p, Cursor& c);
    static void layDoors(Parts& p, Cursor& c, bool addingDoor);
    static void layTrailing(Parts& p, Cursor& c, const FaceTrailing& trailing);

    std::shared_ptr<const Parts> d;
};

} // namespace qh
