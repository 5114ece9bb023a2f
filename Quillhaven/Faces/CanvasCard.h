#pragma once

#include "Design/Theme/DealStyle.h"
#include "Design/Theme/DeckTheme.h"
#include "Faces/CardCommand.h"
#include "Faces/CardMotion.h"
#include "Faces/CardPaper.h"
#include "Faces/CardRenderState.h"
#include "Faces/CompactFace.h"
#include "Faces/DoorState.h"
#include "Faces/FaceControl.h"
#include "Faces/FaceData.h"
#include "Faces/FaceLayout.h"
#include "Faces/FacePainter.h"
#include "Faces/Tween.h"
#include "Faces/Typewriter.h"
#include "Session/CardEntrance.h"

#include <QPointF>

#include <memory>
#include <optional>

class QPainter;

namespace qh {

// One card on the canvas. Not a widget: the canvas hands it its inputs, asks it to paint
// into a painter (the card's top-left corner at the painter's origin), asks which control
// lies under a point and what a press there asks of the session. It keeps the card's own
// view state (hover, press, tilt, entrance, reveal, typing, lift) and runs its motion on
// the program's clock. While nothing moves, the canvas draws it from a cached CardImage.
class CanvasCard {
public:
    struct Inputs {
        FaceData data;
        QPointF center; // the card's centre, in the space of fresh->from
        std::optional<double> height; // the stored height for the theme in use
        CardRenderState state;
        std::optional<CardEntrance> fresh;
        DeckTheme theme;
        DealStyle dealStyle = DealStyle::Gentle;

        // Whether a card drawn from these inputs looks the same: the face data, centre,
        // height, render state, arrival data, the theme's id and darkness and the deal
        // style. Colours and fonts of an equal theme id are not compared.
        bool sameAs(const Inputs& other) const;
    };

    // changed: called whenever the card needs painting again (its motion moved).
    CanvasCard(Inputs inputs, SessionClock& clock, std::function<void()> changed = {});

    const Inputs& inputs() const { return m_inputs; }
    // Takes new inputs, keeping the view state; a kept card lifts.
    void setInputs(Inputs inputs);
    void setReduceMotion(bool reduce) { m_reduceMotion = reduce; }
    bool reduceMotion() const { return m_reduceMotion; }
    // The height of the open own-door field, which the face makes room for.
    void setFieldHeight(double height);

    // The starting card in the root style, every other card in the theme.
    DeckTheme cardTheme() const;
    // The row under the face for a card's data and state (see the trailing-row table).
    static FaceTrailing trailingRow(
        const FaceData& data, const CardRenderState& state, double fieldHeight = 0);
    static DoorState doorState(const Door& door, const CardRenderState& state);
    // The card's spoken label: title, body, status and "Written by you", each closed by ".".
    static QString accessibilityText(const FaceData& data);
    QString accessibilityText() const { return accessibilityText(m_inputs.data); }

    const FaceLayout& layout() const;
    // The card's drawn height: its stored height, grown by any trailing row that was not
    // measured (the open own-door field, the pending line, the turn-over row); the compact
    // faces never shrink below it.
    double height() const;
    QRectF frame() const { return QRectF(0, 0, m_inputs.data.width, height()); }
    CardPaper paper() const;
    double markScale() const;

    // First shown: plays the entrance of a fresh card.
    void appear();

    // Painting. A settled card's paper and face without shadows is what CardImage keeps.
    void paint(QPainter& painter) const;
    void paintSettled(QPainter& painter) const;
    // Whether the canvas must paint the card directly now (reveal, typing, motion, a
    // fading hover or a press) instead of drawing its cached image.
    bool needsDirectPaint() const;
    // The transform of entrance, gather, lift, tilt and hover lift about the card's centre.
    QTransform motionTransform() const;
    double motionOpacity() const;

    // The pointer, in the card's own coordinates.
    FaceControl controlAt(QPointF point) const;
    QString helpText(FaceControl control) const;
    Qt::CursorShape cursor(FaceControl control) const;
    void hoverMoved(QPointF point);
    void hoverLeft();
    void pressStarted(FaceControl control);
    void pressEnded();
    FaceControl hovered() const { return m_hovered; }
    bool hovering() const { return m_hover; }
    // What a press on a control asks of the session; none for parts that do not act.
    std::optional<CardCommand> press(FaceControl control, Qt::KeyboardModifiers modifiers) const;
    // The door row's menu item "Remove Door": only for a door not walked yet.
    std::optional<CardCommand> removeDoor(int index) const;
    // What a door row says it does, for the accessibility tree.
    static QString doorHint(DoorState state);
    // The own-door row's spoken label.
    static QString ownDoorLabel(bool build);

    // The pulsing dots of work in progress on the face, which the canvas draws over the
    // card's cached image (the image leaves them out).
    struct Dot {
        QRectF rect;
        QColor color;
    };
    QList<Dot> pendingDots() const;

    FacePaintState faceState() const;
    const CardMotion& motion() const { return *m_motion; }

private:
    bool liveEffects() const; // tilt, hover lift and paper hover may show
    void paintSheen(QPainter& painter) const;
    // Paper and face; with shadows (and the sheen) when painted live.
    void paintSheet(QPainter& painter, const FacePaintState& face, bool shadows) const;
    void startTyping();

    Inputs m_inputs;
    SessionClock& m_clock;
    std::function<void()> m_changed;
    std::unique_ptr<CardMotion> m_motion;
    std::unique_ptr<Typewriter> m_typewriter;
    bool m_reduceMotion = false;
    bool m_hover = false;
    FaceControl m_hovered;
    FaceControl m_pressed; // the control pressed last; stays while it springs back
    Tween m_press { 0 }; // how far it is pressed in
    FaceControl m_unhovered; // the control the pointer just left, its wash fading
    double m_hoverChangedAt = -1;
    mutable std::optional<FaceLayout> m_layout;
    mutable std::optional<FaceLayout> m_measuredLayout;
    mutable std::optional<CompactFace> m_compact;
};

} // namespace qh
