/*
 * Builds the replay's script from a deck. order lists the cards to replay, and shot picks the
 * camera rectangle before each one. shot grows a rectangle outward from the card to its hand
 * (cards dealt together) and then to the card it answers. It keeps the widest of these that fits
 * the viewport's clear band at leastScale. entryPoint, doorIndex and pause give each card's entry,
 * door and hold time.
 */
#include "Session/ReplayShot.h"

#include "Model/Project.h"
#include "Session/CameraMath.h"

#include <algorithm>

namespace qh::ReplayShot {

namespace {

using namespace std::chrono_literals;

// A parent of none on both sides counts as the same parent. The time test is strict: cards 2.9 s
// apart form one hand, while cards exactly 3 s apart do not.
bool sameHand(const Card& a, const Card& b)
{
    if (a.parentID != b.parentID || a.origin != b.origin)
        return false;
    return std::abs(a.createdAt.msecsTo(b.createdAt))
        < std::chrono::duration_cast<std::chrono::milliseconds>(handSpan).count();
}

// The scale is the smaller of the horizontal and vertical fits inside the clear band. The width is
// clamped to at least 1, and a height of 1 or less is fitted as if it were 1.
double scaleToFit(const QRectF& rect, QSizeF viewport)
{
    const double bandHeight = viewport.height() - CameraMath::bandTop - CameraMath::bandBottom;
    const double across = (viewport.width() - 2 * CameraMath::bandSide) / std::max(1.0, rect.width());
    const double down = rect.height() <= 1 ? bandHeight : bandHeight / rect.height();
    return std::min(across, down);
}

} // namespace

QList<Card> order(const Project& project)
{
    const std::optional<Card> root = project.root();
    const QSet<QUuid> hidden = project.hiddenByCollapse();
    QList<Card> cards = project.sortedCards();
    cards.removeIf(
        [&](const Card& card) { return (root && card.id == root->id) || hidden.contains(card.id); });
    return cards;
}

QRectF shot(const Card& card, const QList<Card>& among, const Project& project, QSizeF viewport)
{
    // The hand starts from the card's own frame and adds every card in `among` that shares its
    // hand.
    QRectF hand = card.frame();
    for (const Card& other : among) {
        if (sameHand(card, other))
            hand = hand.united(other.frame());
    }
    QRectF full = hand;
    // When the parent is found, only the parent is added. Only a card with no parent, or a parent
    // that is gone, adds the sources of all its incoming links.
    if (const Card* parent = card.parentID ? project.cards.find(*card.parentID) : nullptr) {
        full = full.united(parent->frame());
    } else {
        for (const Link& link : project.links) {
            if (link.to != card.id)
                continue;
            if (const Card* from = project.cards.find(link.from))
                full = full.united(from->frame());
        }
    }
    const QRectF candidates[] = { CameraMath::grown(full, margin), CameraMath::grown(hand, margin),
        CameraMath::grown(card.frame(), margin) };
    // Candidates are tried from widest to narrowest. The card alone is returned even when it too
    // fails to fit at leastScale.
    for (const QRectF& candidate : candidates) {
        if (scaleToFit(candidate, viewport) >= leastScale)
            return candidate;
    }
    return candidates[2];
}

QPointF entryPoint(const Card& card, const Project& project)
{
    if (card.parentID) {
        if (const Card* parent = project.cards.find(*card.parentID))
            return parent->center();
    }
    // Only the first incoming link is considered: if its source is gone, the loop breaks and the
    // card's own centre is used.
    for (const Link& link : project.links) {
        if (link.to != card.id)
            continue;
        if (const Card* from = project.cards.find(link.from))
            return from->center();
        break;
    }
    return card.center();
}

std::optional<int> doorIndex(const Card& card, const Project& project)
{
    if (!card.parentID || !card.viaDoorID)
        return std::nullopt;
    const Card* parent = project.cards.find(*card.parentID);
    if (!parent)
        return std::nullopt;
    for (int i = 0; i < parent->doors.size(); ++i) {
        if (parent->doors[i].id == *card.viaDoorID)
            return i;
    }
    return std::nullopt;
}

// Bridge cards stay lit 1500 ms, kept or decided cards 1100 ms, and all others 750 ms.
std::chrono::milliseconds pause(const Card& card)
{
    if (card.origin == CardOrigin::Bridge)
        return 1500ms;
    if (card.kept || card.decided)
        return 1100ms;
    return 750ms;
}

} // namespace qh::ReplayShot
