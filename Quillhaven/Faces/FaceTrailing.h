#pragma once

#include <QString>

namespace qh {

// The row a canvas card puts under a face's doors: a quiet action, the line saying that
// doors are being found, the turn-over button or the open own-door field (a widget of
// its own, whose height the face makes room for).
struct FaceTrailing {
    enum class Kind { None, QuietAction, PendingLine, TurnOver, Field };

    Kind kind = Kind::None;
    QString label; // the quiet action's or the pending line's words
    double fieldHeight = 0; // the own-door field's height

    static FaceTrailing none() { return {}; }
    static FaceTrailing quietAction(const QString& label) { return { Kind::QuietAction, label, 0 }; }
    static FaceTrailing pendingLine(const QString& label) { return { Kind::PendingLine, label, 0 }; }
    static FaceTrailing turnOver() { return { Kind::TurnOver, QString(), 0 }; }
    static FaceTrailing field(double height) { return { Kind::Field, QString(), height }; }

    bool isNone() const { return kind == Kind::None; }

    bool operator==(const FaceTrailing&) const = default;
};

} // namespace qh
