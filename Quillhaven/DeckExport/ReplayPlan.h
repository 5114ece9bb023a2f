#pragma once

#include "Model/Project.h"

#include <QList>
#include <QRectF>

namespace qh {

// Every frame of a deck's replay film, as a value: the starting card first, then every
// card not hidden under a collapsed one in ascending serial. The starting card enters in
// one frame, every other card in ten with eased progress while the camera glides from
// the cards shown so far to them and the new card; after each entrance the table rests
// 14 frames, 56 after the last. A rest is one step repeated, painted once.
struct ReplayPlan {
    static constexpr double cameraMargin = 90;
    static constexpr int entranceFrames = 10;
    static constexpr int restFrames = 14;
    static constexpr int lastRestFrames = 56;

    struct Step {
        int card = 0; // index into `order`: the entering card, or the last one shown
        int shown = 0; // how many cards of `order` have finished entering
        bool entering = false;
        double progress = 1;
        QRectF camera;
        int repeat = 1; // frames this step lasts
    };

    QList<Card> order;
    QList<Step> steps;

    // The plan of a deck; empty when it has no starting card.
    static ReplayPlan make(const Project& project);
    // The eased progress: 4u³ up to the middle, then 1 − (2 − 2u)³ / 2.
    static double ease(double u);
    // A card's stored frame grown by the camera margin.
    static QRectF cameraAround(const Card& card);

    qint64 frameCount() const;
    bool isEmpty() const { return order.isEmpty(); }
};

} // namespace qh
