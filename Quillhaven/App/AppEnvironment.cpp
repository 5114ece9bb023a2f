/*
 * Picks the library file: in brand-export mode a new, uniquely named temporary file on every call,
 * otherwise the store's configured path.
 */
#include "App/AppEnvironment.h"

#include "Store/ProjectStore.h"

#include <QDir>
#include <QUuid>

namespace qh {

QString AppEnvironment::libraryPath() const
{
    if (brandExport)
        return QDir::temp().filePath(QStringLiteral("quillhaven-brand-%1.sqlite")
                                         .arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
    return ProjectStore::configuredPath();
}

} // namespace qh
