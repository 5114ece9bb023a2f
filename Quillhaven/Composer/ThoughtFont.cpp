/*
 * Picks the font for a thought being written from its grapheme count, by one stepping rule that
 * the composer and the editor call with their own offsets. It also dresses a ThoughtField with
 * matching inks.
 */
#include "Composer/ThoughtFont.h"

#include "Controls/PaperLayers.h"
#include "Controls/ThoughtField.h"
#include "Support/Text.h"

#include <algorithm>

namespace qh {

FontSpec ThoughtFont::composer(const DeckTheme& theme, QStringView text)
{
    return stepped(theme, text, 5, 1, 2);
}

FontSpec ThoughtFont::editor(const DeckTheme& theme, QStringView text)
{
    return stepped(theme, text, 3, -1, 4);
}

void ThoughtFont::dress(ThoughtField& field, const QString& placeholder, const QColor& ink, int maxLines)
{
    field.setPlaceholder(placeholder);
    field.setColor(ink);
    field.setCaretColor(ink);
    field.setPlaceholderColor(PaperLayers::faded(ink, 0.5));
    field.setMaxLines(maxLines);
}

FontSpec ThoughtFont::stepped(
    const DeckTheme& theme, QStringView text, qreal shortUp, qreal mediumUp, qreal longDown)
{
    const qsizetype n = Text::characterCount(text);
    FontSpec font = theme.title;
    // Each bound is inclusive: exactly 60 characters still takes shortUp, and 61 takes mediumUp.
    if (n <= 60) {
        font.size += shortUp;
    } else if (n <= 100) {
        font.size += mediumUp;
    } else if (n <= 140) {
        // The floor keeps a long thought's title face at 16 or more; for example, a title of 19
        // less 4 would give 15 and is raised to 16.
        font.size = std::max(font.size - longDown, qreal(16));
    } else {
        font = theme.bodyFont;
        font.size = n <= 320 ? 15.5 : 14.5;
        font.weight = n <= 320 ? FontWeight::Semibold : FontWeight::Medium;
    }
    return font;
}

} // namespace qh
