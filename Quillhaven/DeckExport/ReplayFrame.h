#pragma once

#include "Canvas/EdgeData.h"
#include "Design/Theme/ConnectionStyle.h"
#include "Design/Theme/DeckTheme.h"
#include "Model/Project.h"

#include <QImage>
#include <QList>
#include <QRectF>
#include <QSet>
#include <QTransform>

#include <optional>

class QPainter;

namespace qh {

// One 1600 × 1000 frame of the replay film: the shown cards and the one entering, with
// the parent connectors among them, framed by a camera rectangle, and the brand line in
// the corner. The entering card grows from 90 % of its size about its centre, fades in
// and rises 24 points as `progress` goes from 0 to 1; its connector is whole at once.
struct ReplayFrame {
    static constexpr int width = 1600;
    static constexpr int height = 1000;
    static constexpr double rise = 24;
    static constexpr double brandMargin = 32;

    Project project;
    QSet<QUuid> shown;
    std::optional<QUuid> entering;
    double progress = 1;
    QRectF camera;
    DeckTheme theme;
    ConnectionStyle style = ConnectionStyle::Ink;

    // min(1600 / width, 1000 / height, 1): the camera fitted into the frame, never enlarged.
    static double scaleFor(const QRectF& camera);
    // From table points to frame pixels: the camera's centre lands on the frame's centre.
    static QTransform transformFor(const QRectF& camera);
    // Where the entering card is drawn at `progress`, about the card's own frame.
    static QTransform entranceTransform(const QRectF& card, double progress);

    // Parent connectors whose both cards are visible, in the card map's order.
    QList<EdgeData> edges() const;
    void paint(QPainter& painter) const;
    QImage render() const;

    // The logo, the wordmark and "·  name" in the film's corner.
    static void paintBrandLine(QPainter& painter, const DeckTheme& theme, const QString& name);
};

} // namespace qh
