#pragma once

#include "Design/Theme/DeckTheme.h"

#include <QColor>
#include <QStringView>

namespace qh {

class ThoughtField;

// The font of a starting thought being written, by its length in characters (grapheme
// clusters): a short thought reads like a card title, a long one like body text. The
// composer and the in-place editor share the steps and differ in the title sizes.
class ThoughtFont {
public:
    // Up to 60 characters title + 5; to 100 title + 1; to 140 max(title − 2, 16); to 320
    // the body face at 15.5 semibold; beyond, 14.5 medium.
    static FontSpec composer(const DeckTheme& theme, QStringView text);
    // The same with title + 3, title − 1 and max(title − 4, 16).
    static FontSpec editor(const DeckTheme& theme, QStringView text);

    // Dresses a field for writing on card paper: text and caret in `ink`, the placeholder
    // in it at half strength, growing to `maxLines`.
    static void dress(ThoughtField& field, const QString& placeholder, const QColor& ink, int maxLines);

private:
    static FontSpec stepped(
        const DeckTheme& theme, QStringView text, qreal shortUp, qreal mediumUp, qreal longDown);
};

} // namespace qh
