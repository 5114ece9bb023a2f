/*
 * Poses and paints one card of a deck: a small alternating tilt about its centre, an elevation
 * that grows with hover, and a staggered spring entrance that drops each card into place while it
 * fades in. paint() applies the pose to the painter, then draws the paper's shadows, its back, the
 * face and the paper's top layer in that order. controlAt() maps a point back through the same
 * tilt, so hit testing matches the drawn card.
 */
#include "OpenCard/DeckCard.h"

#include "Design/Motion/Spring.h"
#include "Faces/CardPaper.h"
#include "Faces/FacePainter.h"

#include <QPainter>

#include <algorithm>

namespace qh {

namespace {

QTransform deckTiltAbout(const QSizeF& size, double degrees)
{
    QTransform t;
    t.translate(size.width() / 2, size.height() / 2);
    t.rotate(degrees);
    t.translate(-size.width() / 2, -size.height() / 2);
    return t;
}

} // namespace

double DeckCard::tilt(int index, bool hovered)
{
    if (hovered)
        return 0;
    static constexpr double tilts[] = { -0.8, 0.6, -0.3 };
    // The double modulo keeps negative indices in 0..2: index -1 gives ((-1 % 3) + 3) % 3 = 2, a
    // tilt of -0.3.
    return tilts[((index % 3) + 3) % 3];
}

double DeckCard::entranceDelay(int index)
{
    // 0.03 more per index, stopping at index 12, so index 20 waits 0.36.
    return std::min(std::max(index, 0), 12) * 0.03;
}

DeckCard::Pose DeckCard::pose(int index, double hover, double seconds)
{
    const double entered = Spring(entranceResponse, entranceDamping).progress(seconds - entranceDelay(index));
    // Before its delay a card is held at progress 0: hidden at opacity 0 and lowered by the full
    // rise.
    const double at = seconds < entranceDelay(index) ? 0 : entered;
    Pose out;
    out.tilt = tilt(index, false) * (1 - hover);
    out.elevation = elevation(false) + (elevation(true) - elevation(false)) * hover;
    out.drop = rise * (1 - at);
    // Only opacity is clamped, so if progress leaves 0..1 the drop follows it.
    out.opacity = std::clamp(at, 0.0, 1.0);
    return out;
}

double DeckCard::entranceLength(int cards)
{
    // The last card's delay plus the time its spring needs to settle.
    return entranceDelay(std::max(cards - 1, 0)) + Spring(entranceResponse, entranceDamping).settlingTime();
}

FaceLayout DeckCard::layoutOf(const Card& card, const DeckTheme& theme)
{
    FaceData data(card);
    data.width = width;
    return FaceLayout(data, theme);
}

void DeckCard::paint(
    QPainter& painter, const FaceLayout& face, const DeckTheme& theme, int index, bool hovered)
{
    paint(painter, face, theme, Pose { tilt(index, hovered), elevation(hovered), 0, 1 });
}

void DeckCard::paint(QPainter& painter, const FaceLayout& face, const DeckTheme& theme, const Pose& pose)
{
    if (pose.opacity <= 0)
        return;
    const QRectF frame(0, 0, face.width(), face.height());
    painter.save();
    // Multiplies the painter's own opacity, so an enclosing fade still applies.
    painter.setOpacity(painter.opacity() * pose.opacity);
    painter.translate(0, pose.drop);
    // Combined with the current transform, so the tilt turns about the card's centre after the
    // drop.
    painter.setTransform(deckTiltAbout(frame.size(), pose.tilt), true);
    CardPaper paper { face.data(), theme };
    paper.fold = fold;
    paper.elevation = pose.elevation;
    paper.paintShadows(painter, frame);
    paper.paintBehind(painter, frame);
    FacePainter::paint(painter, face);
    paper.paintOver(painter, frame);
    painter.restore();
}

FaceControl DeckCard::controlAt(const FaceLayout& face, int index, bool hovered, QPointF point)
{
    return controlAt(face, tilt(index, hovered), point);
}

FaceControl DeckCard::controlAt(const FaceLayout& face, double degrees, QPointF point)
{
    const QTransform tilted = deckTiltAbout(QSizeF(face.width(), face.height()), degrees);
    // Only the tilt is undone here; the drop is not part of this mapping.
    return face.controlAt(tilted.inverted().map(point));
}

} // namespace qh
