#pragma once

#include "Design/Theme/DeckTheme.h"
#include "Faces/BuildFace.h"
#include "Faces/CardChip.h"
#include "Faces/FaceText.h"
#include "Faces/FileChip.h"

#include <QList>
#include <QRectF>

#include <optional>

class QPainter;

namespace qh {

// The lower part of a build card once its run has ended: what it changed (a count, the
// lines added and removed, up to four file chips), its checks, whether anything
// confirms the result, the attempt, its notes and refusals, and the next steps as chips.
// Everything comes from the build face; the chips carry the actions the card hands on.
class BuildResultStrip {
public:
    struct Text {
        FaceText text;
        QPointF at;
        QColor color;
        QString help;
    };
    struct Check {
        QRectF icon;
        bool passed = false;
        bool notChecked = false; // couldn't be made here: neither passed nor failed
        Text line;
    };
    struct Layout {
        QRectF rect;
        QList<Text> texts; // every line and count, each in its own colour
        std::optional<QRectF> strike; // through the file count of an undone run
        std::optional<QRectF> undoneMark; // the capsule around "UNDONE"
        QList<FileChip::Layout> files;
        QList<Check> checks;
        std::optional<QRectF> noteIcon;
        QString noteSymbol;
        QColor noteColor;
        QList<CardChip::Layout> chips;
    };

    // "1 file", "5 files".
    static QString fileCount(qsizetype files);
    // "2 notes · 1 thing it wasn't allowed to do — open to read"; empty without either.
    static QString noteLine(int notes, int denied);
    // Between two rows of action chips.
    static constexpr qreal actionRowGap = 6;

    // The actions row's chips for the face, in order, from `at`; a chip that would run
    // past `width` starts a further row below.
    static QList<CardChip::Layout> actions(const BuildFace& build, QPointF at, qreal width = 1e6);

    static Layout layout(const BuildFace& build, const DeckTheme& theme, qreal width, QPointF at);
    static void paint(QPainter& painter, const Layout& strip, const DeckTheme& theme, const QColor& accent);

private:
    class Builder;
};

} // namespace qh
