#pragma once

#include "Design/Brand/Brand.h"
#include "Design/Brand/LogoMark.h"
#include "Design/Theme/DeckTheme.h"

namespace qh {

// The logo as it stands on a theme's ground, fully fanned out: in colour on a light
// ground, drawn for a dark ground on a dark one, its outlines in `ink` (the theme's ink,
// or its chrome's on the chrome).
inline LogoMark themedLogo(const DeckTheme& theme, const QColor& ink)
{
    LogoMark logo;
    logo.style = theme.isDark ? LogoMark::Style::OnDark : LogoMark::Style::Color;
    logo.ink = ink;
    logo.paper = theme.isDark ? ink : Brand::paper;
    logo.accent = Brand::copper;
    logo.turn = 1;
    return logo;
}

} // namespace qh
