/*
 * Builds test Projects from short card specs, where each card's id and serial come from one
 * number. LayoutDeck turns each CardSpec into a Card and keeps the Project, so a test can change
 * or read cards by that number.
 */
#pragma once

#include "Model/Project.h"

#include <QRectF>

#include <optional>

namespace qh::layout_test {

// Card n of a test deck: id n and serial n, so that expectations can name cards by
// number.
inline QUuid cardId(int n)
{
    // The same n always gives the same id, and different n give different ids because n fills the
    // first field.
    return QUuid(uint(n), 0, 0, 0xA, 0, 0, 0, 0, 0, 0, 0);
}

// By default a spec has no parent, comes from the AI, and is on branch 0.
struct CardSpec {
    CardSpec(int n, QRectF frame, std::optional<int> parent = {}, CardOrigin origin = CardOrigin::Ai,
        qint64 branch = 0)
        : n(n)
        , frame(frame)
        , parent(parent)
        , origin(origin)
        , branch(branch)
    {
    }

    int n;
    QRectF frame;
    std::optional<int> parent;
    CardOrigin origin;
    qint64 branch;
};

class LayoutDeck {
public:
    LayoutDeck() = default;
    LayoutDeck(std::initializer_list<CardSpec> cards)
    {
        for (const CardSpec& spec : cards)
            add(spec);
    }

    void add(const CardSpec& spec)
    {
        Card card;
        card.id = cardId(spec.n);
        card.serial = spec.n;
        card.origin = spec.origin;
        // The parent is named by number, so its id is set even when no card of that number is ever
        // added.
        if (spec.parent)
            card.parentID = cardId(*spec.parent);
        card.branch = spec.branch;
        card.setFrame(spec.frame);
        project.cards.insert(card.id, card);
    }

    template<class F>
    void change(int n, F&& f)
    {
        // f receives the stored Card for in-place edits, via the project's update.
        project.cards.update(cardId(n), f);
    }

    // Card n must exist, because the result of find is dereferenced without a check.
    const Card& card(int n) const { return *project.cards.find(cardId(n)); }
    QPointF origin(int n) const { return card(n).frame().topLeft(); }

    Project project;
};

} // namespace qh::layout_test
