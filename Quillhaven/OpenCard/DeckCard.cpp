#include "OpenCard/DeckCard.h"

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
    return tilts[((index % 3) + 3) % 3];
}

double DeckCard::entranceDelay(int index)
{
    return std::min(std::max(index, 0), 12) * 0.03;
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
    const QRectF frame(0, 0, face.width(), face.height());
    painter.save();
    painter.setTransform(deckTiltAbout(frame.size(), tilt(index, hovered)), true);
    CardPaper paper { face.data(), theme };
    paper.fold = fold;
    paper.elevation = elevation(hovered);
    paper.paintShadows(painter, frame);
    paper.paintBehind(painter, frame);
    FacePainter::paint(painter, face);
    paper.paintOver(painter, frame);
    painter.restore();
}

FaceControl DeckCard::controlAt(const FaceLayout& face, int index, bool hovered, QPointF point)
{
    const QTransform tilted = deckTiltAbout(QSizeF(face.width(), face.height()), tilt(index, hovered));
    return face.controlAt(tilted.inverted().map(point));
}

} // namespace qh
