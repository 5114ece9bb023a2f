#pragma once

#include <QRectF>
#include <QString>
#include <QUuid>

#include <optional>

namespace qh {

// The person's own card while it is written on the table; the card made from it takes
// its id.
struct Draft {
    QUuid id;
    std::optional<QUuid> parentID; // none for a free card
    QRectF rect;
    QString title;
    QString body;

    bool operator==(const Draft&) const = default;
};

} // namespace qh
