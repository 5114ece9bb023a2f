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

    // The reader, top to bottom: above the kind row, under it to the title, the title to
    // its provenance, around the dashed rule, the document to the brand line, the brand's
    // mark and the room below it.
    double readerTop = 30;
    double titleGap = 8;
    double provenanceGap = 5;
    double ruleGap = 16;
    double brandGap = 22;
    double brandMark = 13;
    double readerBottom = 20;

    QFont title;
    QFont provenance;
    QFont kind;
    QFont brand;
};

} // namespace qh
