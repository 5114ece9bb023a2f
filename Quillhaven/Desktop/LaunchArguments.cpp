/*
 * Turns the command line into a `LaunchArguments`: options it knows set fields, other options are
 * dropped, and the remaining arguments become absolute, cleaned deck paths.
 */
#include "Desktop/LaunchArguments.h"

#include <QDir>
#include <QUrl>

namespace qh {

namespace {

// "file:" addresses that name a local file become that path. Anything else is taken as a path
// relative to the working folder; for example "a/../b.deck" from "/home/u" gives "/home/u/b.deck".
QString deckPath(const QString& argument, const QDir& workingDirectory)
{
    if (argument.startsWith(QStringLiteral("file:"))) {
        const QUrl url(argument);
        if (url.isLocalFile())
            return QDir::cleanPath(url.toLocalFile());
    }
    return QDir::cleanPath(workingDirectory.absoluteFilePath(argument));
}

} // namespace

LaunchArguments LaunchArguments::parse(const QStringList& arguments, const QString& workingDirectory)
{
    const QDir here(workingDirectory);
    LaunchArguments parsed;
    // Turned off by "--"; after that, every non-empty argument is a deck, including ones that
    // begin with "-".
    bool options = true;
    bool brandSeen = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (options && argument == QStringLiteral("--")) {
            options = false;
        } else if (options && argument == QStringLiteral("--export-brand")) {
            // Only the first "--export-brand" sets the folder. Later ones still use up the
            // argument that follows.
            if (!brandSeen && i + 1 < arguments.size())
                parsed.exportBrand = arguments[i + 1];
            brandSeen = true;
            // The folder belongs to the option, whatever it looks like.
            ++i;
        } else if (options && argument == QStringLiteral("--capture")) {
            parsed.capture = true;
        } else if (options && argument.startsWith(u'-')) {
            continue;
        } else if (!argument.isEmpty()) {
            parsed.decks.append(deckPath(argument, here));
        }
    }
    return parsed;
}

} // namespace qh
