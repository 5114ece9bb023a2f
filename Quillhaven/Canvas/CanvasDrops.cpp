#include "Canvas/CanvasDrops.h"

#include <QMimeData>

namespace qh::CanvasDrops {

bool acceptsScheme(const QUrl& url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("file"))
        return url.isLocalFile();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

Taken take(const QMimeData& data)
{
    Taken taken;
    if (data.hasUrls()) {
        // Addresses are the items of the drop; one of another scheme is passed over,
        // not read as text.
        for (const QUrl& url : data.urls())
            if (acceptsScheme(url))
                taken.urls.append(url);
        return taken;
    }
    if (data.hasText())
        taken.text = data.text();
    return taken;
}

} // namespace qh::CanvasDrops
