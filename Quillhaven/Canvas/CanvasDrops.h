#pragma once

#include <QList>
#include <QString>
#include <QUrl>

class QMimeData;

namespace qh {

// What a drop on the table brings in as sources: files and web pages by address, or
// else a dragged text. Only file:, http: and https: addresses are taken; an address of
// any other scheme is an item of no accepted kind, so a drop never makes the program
// fetch or open something of an unexpected kind.
namespace CanvasDrops {

struct Taken {
    QList<QUrl> urls; // file, http and https addresses, in drop order
    QString text; // a dragged text, when the drop carries no address

    bool isEmpty() const { return urls.isEmpty() && text.isEmpty(); }
};

bool acceptsScheme(const QUrl& url);

// What the table takes of a drag; empty when nothing.
Taken take(const QMimeData& data);

// Whether a drag hovering over the table carries anything it takes.
inline bool accepts(const QMimeData& data)
{
    return !take(data).isEmpty();
}

} // namespace CanvasDrops

} // namespace qh
