/*
 * Turns each device kind into its URL-style word, display name, device-bar symbol, CSS width and
 * tooltip, and fits a page of that width into a pane. The switches cover every kind; the empty or
 * missing value after each switch is returned only for a value outside the enum. `named` reverses
 * `word` by walking `all()`, so a kind that `all()` leaves out can never be named back.
 */
#include "Pages/PageDevice.h"

#include <algorithm>

namespace qh {

const QList<PageDevice::Kind>& PageDevice::all()
{
    static const QList<Kind> kinds { Kind::Fit, Kind::Phone, Kind::Tablet, Kind::Desktop };
    return kinds;
}

QString PageDevice::word(Kind kind)
{
    switch (kind) {
    case Kind::Fit:
        return QStringLiteral("fit");
    case Kind::Phone:
        return QStringLiteral("phone");
    case Kind::Tablet:
        return QStringLiteral("tablet");
    case Kind::Desktop:
        return QStringLiteral("desktop");
    }
    return {};
}

// Matching is exact and case-sensitive: "Phone" gives none, only "phone" gives Phone.
std::optional<PageDevice::Kind> PageDevice::named(const QString& word)
{
    for (Kind kind : all())
        if (PageDevice::word(kind) == word)
            return kind;
    return std::nullopt;
}

QString PageDevice::name(Kind kind)
{
    switch (kind) {
    case Kind::Fit:
        return QStringLiteral("Fit");
    case Kind::Phone:
        return QStringLiteral("Phone");
    case Kind::Tablet:
        return QStringLiteral("Tablet");
    case Kind::Desktop:
        return QStringLiteral("Desktop");
    }
    return {};
}

QString PageDevice::symbol(Kind kind)
{
    switch (kind) {
    case Kind::Fit:
        return QStringLiteral("arrow.left.and.right");
    case Kind::Phone:
        return QStringLiteral("iphone");
    case Kind::Tablet:
        return QStringLiteral("ipad");
    case Kind::Desktop:
        return QStringLiteral("desktopcomputer");
    }
    return {};
}

std::optional<double> PageDevice::cssWidth(Kind kind)
{
    switch (kind) {
    case Kind::Fit:
        return std::nullopt;
    case Kind::Phone:
        return 390;
    case Kind::Tablet:
        return 820;
    case Kind::Desktop:
        return 1280;
    }
    return std::nullopt;
}

QString PageDevice::help(Kind kind)
{
    const std::optional<double> width = cssWidth(kind);
    // Fit has no CSS width, so its help text names no width.
    if (!width)
        return QStringLiteral("Fill the space");
    return name(kind) + QStringLiteral(" width, ") + QString::number(qRound64(*width))
        + QStringLiteral(" px");
}

// A fixed width is scaled down to fit the pane but never up, and the scale becomes the zoom. Phone
// (390) in a 300-point pane gives width 300 and zoom about 0.77; in a 1000-point pane it gives
// width 390 and zoom 1. Fit, or a pane with no width, keeps the pane's width (never below 0) and
// the pane's own zoom.
PageDevice::Frame PageDevice::frame(Kind kind, double available, double zoom)
{
    const std::optional<double> width = cssWidth(kind);
    if (!width || available <= 0)
        return Frame { std::max(0.0, available), zoom };
    const double scale = std::min(available / *width, 1.0);
    return Frame { *width * scale, scale };
}

} // namespace qh
