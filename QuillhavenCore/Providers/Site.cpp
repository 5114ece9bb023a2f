/*
 * Returns the program's fixed web and mail addresses, each built once on first use as a
 * function-local static.
 */
#include "Providers/Site.h"

namespace qh::Site {

const QUrl& home()
{
    static const QUrl address(QStringLiteral("https://quillhaven.app"));
    return address;
}

const QUrl& help()
{
    static const QUrl address(QStringLiteral("https://quillhaven.app/help"));
    return address;
}

const QString& supportEmail()
{
    static const QString address(QStringLiteral("support@quillhaven.app"));
    return address;
}

const QUrl& supportMail()
{
    // Built from supportEmail, so the mail link and the shown address always agree.
    static const QUrl address(QStringLiteral("mailto:") + supportEmail());
    return address;
}

const QUrl& faviconService()
{
    static const QUrl address(QStringLiteral("https://icons.duckduckgo.com"));
    return address;
}

} // namespace qh::Site
