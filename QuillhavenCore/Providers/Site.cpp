#include "Providers/Site.h"

namespace qh::Site {

const QUrl& home()
{
    static const QUrl address(QStringLiteral("https://quillhaven.app"));
    return address;
}

} // namespace qh::Site
