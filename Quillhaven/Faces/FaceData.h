#pragma once

#include "Faces/BuildFace.h"
#include "Model/CardKind.h"
#include "Model/CardOrigin.h"
#include "Model/Door.h"
#include "Model/WebSource.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace qh {

struct Card;
struct PartialCard;
struct PendingSlot;

// Exactly what a drawn card shows, made from a stored card or from a pending slot with
// the card streamed into it so far. Every view that draws a card starts from it, and
// the canvas redraws a card only when this value (compared field by field) changed.
struct FaceData {
    QUuid id; // the card's, or the slot's
    CardKind kind = CardKind::Idea;
    CardOrigin origin = CardOrigin::Ai;
    QString title;
    QString body; // the part shown; the whole body when the card is shown whole
    std::optional<QString> kicker; // the card's own, else where it came from; never on builds
    std::optional<QString> source; // where it comes from in material the person supplied
    QList<Door> doors;
    int branch = 0; // negative: no branch colour
    bool kept = false;
    bool decided = false;
    double width = 300;
    bool streaming = false; // a pending slot's face
    bool groundRule = false;
    bool setAside = false;
    bool deep = false;
    std::optional<QString> scopeLabel; // "This deck", "This path" or "This run"
    bool stale = false; // its recorded context changed since it was dealt
    int foldedCount = 0; // filled in by the canvas for a collapsed card
    bool hasMore = false; // the body shown was cut
    bool expanded = false;
    std::optional<QString> more; // the elaboration, trimmed; never blank
    std::optional<bool> ended;
    QList<WebSource> webSources;
    // The site icons of the first three web sources that arrived (null where none yet),
    // filled in by the canvas: an icon arriving repaints only the faces of its site.
    QList<QImage> siteIcons;
    std::optional<BuildFace> build;

    FaceData() = default;
    explicit FaceData(const Card& card);
    FaceData(const PendingSlot& slot, const PartialCard& partial);

    // The face shows the footer saying its branch ends here.
    bool isEnding() const;
    // The spoken status: the first mark, the scope and the review warning, joined by ", ".
    QString accessibilityStatus() const;

    // The origin label of a card with a source document or an echo; none otherwise.
    static std::optional<QString> originLabel(const Card& card);

    bool operator==(const FaceData&) const = default;
};

// Covers every field, so a cached image named by it is never taken for a face that
// differs in a door's label or a mark.
size_t qHash(const FaceData& data, size_t seed = 0) noexcept;

} // namespace qh
