#pragma once

#include "Design/Theme/DeckTheme.h"

#include <QRectF>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

class QPainter;

namespace qh {

struct PendingSlot;

// A thing painted on the table in world points that is not a card: the placeholder
// of a card being dealt, the back standing in for a synthesis. It tells where it lies,
// paints itself and answers which of its regions lies under a point; the table routes
// a click there to it. Other parts of the program give the table their own items.
class WorldItem {
public:
    struct Paint {
        DeckTheme theme;
        double scale = 1; // view points per world point
        double seconds = 0; // since the item came on the table
        bool reduceMotion = false;
    };

    virtual ~WorldItem() = default;

    virtual QUuid id() const = 0;
    // Where it lies in world points.
    virtual QRectF worldRect() const = 0;
    // Its drawing rank (DrawOrder); 0 for slots and backs.
    virtual int rank() const { return 0; }
    // Paints with the painter in world points.
    virtual void paint(QPainter& painter, const Paint& paint) const = 0;
    // Whether it changes with time, so the table keeps drawing frames while it shows.
    virtual bool isAnimating() const { return false; }
    // The region under a world point, or nothing; a click there goes to click().
    virtual std::optional<int> regionAt(QPointF world) const
    {
        return worldRect().contains(world) ? std::optional<int>(0) : std::nullopt;
    }
    virtual void click(int region) { Q_UNUSED(region); }
    // The region under the pointer and the one held pressed, for items whose regions
    // light up like a card's controls; nothing when the pointer is elsewhere.
    virtual void setPointer(std::optional<int> hovered, std::optional<int> pressed)
    {
        Q_UNUSED(hovered);
        Q_UNUSED(pressed);
    }
    // What assistive technology announces.
    virtual QString accessibleName() const = 0;
    // A slot item follows its slot as it streams and fails; others ignore it.
    virtual void updateSlot(const PendingSlot& slot) { Q_UNUSED(slot); }

    // How an item that changes now and then, not every frame, has part of itself
    // redrawn: the table sets it when the item comes on the table and redraws the view
    // under the world rectangle asked for.
    using RepaintRequest = std::function<void(const QRectF& world)>;
    void setRepaintRequest(RepaintRequest request) { m_repaint = std::move(request); }

protected:
    void requestRepaint(const QRectF& world) const
    {
        if (m_repaint)
            m_repaint(world);
    }

private:
    RepaintRequest m_repaint;
};

} // namespace qh
