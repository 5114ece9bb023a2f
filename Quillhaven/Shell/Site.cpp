/*
 * Returns the program's fixed web links and support address; supportMail builds its mail link from
 * supportEmail, so the two always match.
 */
#include "Shell/Site.h"

namespace qh::Site {

QUrl home()
{
    return QUrl(QStringLiteral("https://quillhaven.app"));
}

QUrl help()
{
    return QUrl(QStringLiteral("https://quillhaven.app/help"));
}

QString supportEmail()
{
    return QStringLiteral("support@quillhaven.app");
}

QUrl supportMail()
{
    return QUrl(QStringLiteral("mailto:") + supportEmail());
}

} // namespace qh::Site
