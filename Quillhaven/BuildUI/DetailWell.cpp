#include "BuildUI/DetailWell.h"

namespace qh {

// A FilledColumn whose fill is the theme's ink at 7 % alpha when dark and 4 % when light.
DetailWell::DetailWell(const DeckTheme& theme, QWidget* parent)
    : FilledColumn(fill(theme), 8, 10, 6, parent)
{
}

QColor DetailWell::fill(const DeckTheme& theme)
{
    QColor color = theme.ink;
    color.setAlphaF(theme.isDark ? 0.07f : 0.04f);
    return color;
}

} // namespace qh
