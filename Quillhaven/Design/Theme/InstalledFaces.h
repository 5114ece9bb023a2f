#pragma once

#include "Design/Theme/FaceCatalog.h"

namespace qh {

// The faces the program names, mapped to the Debian fonts that stand in for them:
// Avenir Next by Lato (fonts-lato), Rockwell by Roboto Slab (fonts-roboto-slab, slanted
// by Qt for italics), the Cooper Black names by URW Bookman Demi (fonts-urw-base35),
// and the system designs by DejaVu Sans, DejaVu Serif and DejaVu Sans Mono
// (fonts-dejavu-core). Faces whose fonts are not installed are left out, so the rules
// fall back as they would on a desktop without them.
class InstalledFaces : public FaceCatalog {
public:
    // The catalog of this desktop, built once on first use (after the QGuiApplication).
    static const InstalledFaces& shared();

    // Every mapping, installed or not.
    static FaceCatalog mapping();

    // The font code, commands, paths and diffs are set in, at the desktop's size: the
    // monospaced design's family where it is installed, else the desktop's fixed-width
    // font. Desktops differ in which font their fixed-width font is; the program's own
    // comes first so that code looks, measures and wraps the same on each of them.
    QFont codeFont() const;

private:
    InstalledFaces();
};

} // namespace qh
