/*
 * Tells the local build variant from the released program by comparing its identifier with
 * localBuildIdentifier. Any other identifier, or an unset domain or name, counts as Regular.
 */
#include "Store/AppDataScope.h"

#include <QCoreApplication>

namespace qh {

AppDataScope appDataScope(const std::optional<QString>& bundleIdentifier)
{
    // An empty optional never equals the identifier, so it gives Regular.
    return bundleIdentifier == QLatin1String(localBuildIdentifier) ? AppDataScope::Local
                                                                   : AppDataScope::Regular;
}

AppDataScope currentAppDataScope()
{
    const QString domain = QCoreApplication::organizationDomain();
    const QString name = QCoreApplication::applicationName();
    if (domain.isEmpty() || name.isEmpty())
        return AppDataScope::Regular;
    return appDataScope(domain + QLatin1Char('.') + name);
}

QString folderName(AppDataScope scope)
{
    return scope == AppDataScope::Local ? QStringLiteral("Quillhaven Local") : QStringLiteral("Quillhaven");
}

} // namespace qh
