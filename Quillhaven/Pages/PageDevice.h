#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace qh {

// The width a preview pane lays its page out at: the pane's own width, or a phone, tablet
// or desktop width scaled down into it (never up), centred.
class PageDevice {
public:
    enum class Kind { Fit, Phone, Tablet, Desktop };

    // Where a page goes in a pane: its width in the pane and the page zoom.
    struct Frame {
        double width = 0;
        double zoom = 1;
        bool operator==(const Frame&) const = default;
    };

    // Every width, in the device bar's order.
    static const QList<Kind>& all();
    // "fit", "phone", "tablet", "desktop", and back; none for any other word.
    static QString word(Kind kind);
    static std::optional<Kind> named(const QString& word);
    static QString name(Kind kind); // "Fit", "Phone" …
    static QString symbol(Kind kind); // the symbol the device bar shows
    // The page's width in CSS pixels; none for fit.
    static std::optional<double> cssWidth(Kind kind);
    // "Fill the space", or e.g. "Phone width, 390 px".
    static QString help(Kind kind);

    // The page's width and zoom in a pane `available` points wide; `zoom` is the pane's own
    // zoom, used at its own width.
    static Frame frame(Kind kind, double available, double zoom);
};

} // namespace qh
