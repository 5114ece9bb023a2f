#pragma once

#include "Design/Theme/DeckTheme.h"
#include "Faces/FaceText.h"
#include "Model/FileChange.h"

#include <QRectF>

class QPainter;

namespace qh {

// One file a run changed: its name after a dot coloured by the kind of change (gain for
// added, the card's accent for modified, problem for deleted), on a faint rounded
// rectangle. Its help text is the whole path.
class FileChip {
public:
    struct Layout {
        QRectF rect;
        QRectF dot;
        FaceText name;
        QPointF nameAt;
        FileChange::Kind kind = FileChange::Kind::Modified;
        QString path;
    };

    // The name shown: the last part of the path, or the whole path when that is empty.
    static QString name(const QString& path);
    static QFont font();
    static Layout layout(const FileChange& change, QPointF at);
    static void paint(QPainter& painter, const Layout& chip, const DeckTheme& theme, const QColor& accent);
};

} // namespace qh
