#pragma once

#include <QFont>

#include <chrono>

namespace qh {

// How the landing sheet and its reader are spaced and lettered, handed to both by their
// owner as the theme is: the sheet's editor stands where the reader's title stands, so
// the two read the reader's numbers from one place.
struct LandingStyle {
    static LandingStyle standard();

    // The sheet: its corner, the scrim's strength, the footer's side padding and how long
    // the sheet takes to sink away.
    double sheetRadius = 22;
    double scrimOpacity = 0.62;
    int footerPadding = 36;
    std::chrono::milliseconds closeDelay { 200 };

    // The reader, top to bottom: the room above the kind row and its letters, the gap to
    // the title, to the provenance under it, and around the dashed rule; after the
    // document, the gap to the brand line, its mark, its words and the room below it.
    double readerTop = 30;
    QFont kind;
    double titleGap = 8;
    QFont title;
    double provenanceGap = 5;
    QFont provenance;
    double ruleGap = 16;
    double brandGap = 22;
    double brandMark = 13;
    QFont brand;
    double readerBottom = 20;
};

} // namespace qh
