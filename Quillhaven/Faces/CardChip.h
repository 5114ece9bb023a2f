#pragma once

#include "Design/Theme/DeckTheme.h"
#include "Faces/FaceText.h"
#include "Session/CommandID.h"

#include <QRectF>
#include <QString>

class QPainter;

namespace qh {

// The one small action button of a build card's parts: a symbol and a short title in a
// capsule, copper when prominent, quiet otherwise. It knows nothing of builds: it carries
// the command its owner gave it, which the card runs when the capsule is clicked.
class CardChip {
public:
    struct Layout {
        QRectF rect; // the capsule, which takes the clicks
        QRectF symbol;
        QString symbolName;
        FaceText title;
        QPointF titleAt;
        bool prominent = false;
        QString help;
        CommandID command = CommandID::ShowBuildFolder;
    };

    static constexpr qreal lip = 1.5; // the darker capsule under a prominent chip

    // The chip with its capsule's top-left corner at `at`, at its full natural width.
    static Layout layout(const QString& title, const QString& symbol, bool prominent, CommandID command,
        QPointF at, const QString& help = {});
    // The command's title on a card face, as the command list words it.
    static QString title(CommandID command, bool on = false);
    static void paint(QPainter& painter, const Layout& chip, const DeckTheme& theme, bool hovered);
};

} // namespace qh
