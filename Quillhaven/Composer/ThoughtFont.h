#pragma once

#include "Design/DeckTheme.h"

#include <QStringView>

namespace qh {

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

private:
    static FontSpec stepped(
        const DeckTheme& theme, QStringView text, qreal shortUp, qreal mediumUp, qreal longDown);
};

} // namespace qh
