#pragma once

#include "Controls/RaisedCapsule.h"

#include <QColor>
#include <QFont>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

namespace qh {

// The raised capsule of the program's own buttons (RaisedCapsule, as the primary
// SoftButton draws it) with a shadow and a hover that lifts it. A plain value with one
// metrics table per size, so the widget (TactileButton) and faces painted straight onto
// the table (a failed slot's actions) draw the same button.
//
// The button's box is the padded label plus, below it, the edge depth in both states,
// so a press never changes the layout. At rest the edge shows its depth under the face;
// pressed, the whole sinks by that depth and the edge hides under the face; hovered (and
// not pressed) the whole lifts by one point.
struct TactileButtonStyle {
    enum class Size { Small, Regular };

    struct Metrics {
        qreal edgeDepth; // how far the edge shows below the face at rest
        qreal fontSize; // brand text, bold
        qreal padX; // label padding left and right
        qreal padY; // label padding top and bottom
    };

    // How far along each motion the button is: 0 at rest, 1 fully pressed or hovered.
    struct State {
        qreal pressed = 0;
        qreal hover = 0;
        bool enabled = true;
    };

    Size size = Size::Small;
    QColor fill;
    QColor hoverFill;
    QColor edge;
    QColor text;

    // The copper set every tactile button of the program uses.
    static TactileButtonStyle copper(Size size);

    static Metrics metrics(Size size);
    Metrics metrics() const { return metrics(size); }

    QFont font() const;
    static constexpr qreal tracking = 0.2;
    // The label's width with its tracking.
    qreal labelWidth(const QString& label) const;

    // The button's box for a label: face plus the edge depth below it.
    QSizeF sizeFor(const QString& label) const;
    // Room the shadow reaches past the box, so a widget can keep it unclipped.
    static QMarginsF shadowMargins();

    // Where the face lies in a box at a state: pressed sinks it by the edge depth,
    // hovered lifts it by one point, and pressed wins over hovered.
    QRectF faceRect(const QRectF& box, const State& state) const;
    // Where the edge capsule lies: under the face, moved down by the edge depth at rest
    // and not at all when pressed.
    QRectF edgeRect(const QRectF& box, const State& state) const;

    // The capsule's look at a state: the fill moves towards the hover fill as the hover
    // comes on.
    RaisedCapsule capsule(const State& state) const;
    // How far a state lifts the capsule: by the hover, and not at all once pressed.
    static qreal lift(const State& state);

    // Paints the button into `box` (as sizeFor gives) with its shadow.
    void paint(QPainter& painter, const QRectF& box, const QString& label, const State& state) const;

    bool operator==(const TactileButtonStyle&) const = default;
};

} // namespace qh
