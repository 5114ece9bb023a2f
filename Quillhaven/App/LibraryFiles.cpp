/*
 * Renames and removes a library file together with its -wal and -shm companions. moveAside renames
 * each file that is present, and on the first failure renames the moved ones back in reverse
 * order. If some can't go back, splitLibrary builds a message saying which file now has which
 * name. The Rename callback can be swapped for another function.
 */
#include "App/LibraryFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qh::LibraryFiles {

namespace {

// "a", "a and b", "a, b and c", each in quotes.
QString quotedList(const QStringList& names)
{
    // For example, ["a", "b", "c"] gives "a", "b" and "c", each wrapped in double quotes; fewer
    // than two names are just joined, so an empty list gives an empty string.
    QStringList quoted;
    for (const QString& name : names)
        quoted.append(QLatin1Char('"') + name + QLatin1Char('"'));
    if (quoted.size() < 2)
        return quoted.join(QString());
    const QString last = quoted.takeLast();
    return quoted.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

// The library is now partly under `target`: say which file has which name, since
// opening it again before it is whole would start a fresh file beside a stray log.
QString splitLibrary(const QString& reason, const QString& path, const QString& target,
    const QStringList& moved, const QStringList& stayed)
{
    const QString folder = QFileInfo(path).absolutePath();
    // Files in the library's own folder are shown by name only, and others by their full native
    // path.
    const auto shown = [&](const QString& file) {
        const QFileInfo info(file);
        return info.absolutePath() == folder ? info.fileName() : QDir::toNativeSeparators(file);
    };
    QStringList renamed;
    for (const QString& suffix : moved)
        renamed.append(
            QStringLiteral("\"%1\" is now named \"%2\"").arg(shown(path + suffix), shown(target + suffix)));
    QStringList kept;
    for (const QString& suffix : stayed)
        kept.append(shown(path + suffix));

    QString text = reason;
    // A period is added so the following sentence starts cleanly after a reason that lacks one.
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    text += QStringLiteral(" Not everything already moved could be put back, so the library is now split "
                           "between two names in the folder \"%1\": ")
                .arg(QDir::toNativeSeparators(folder));
    text += renamed.join(QStringLiteral(", and "));
    if (!kept.isEmpty())
        text += QStringLiteral("; %1 %2.")
                    .arg(quotedList(kept),
                        kept.size() == 1 ? QStringLiteral("kept its name")
                                         : QStringLiteral("kept their names"));
    else
        text += QLatin1Char('.');
    // Singular or plural is chosen by the number of files that stayed moved.
    text += moved.size() == 1
        ? QStringLiteral(
            " Nothing was deleted: rename the moved file back to its old name before trying again.")
        : QStringLiteral(
            " Nothing was deleted: rename the moved files back to their old names before trying again.");
    return text;
}

} // namespace

const QStringList& suffixes()
{
    // The static list is built once, and its order is the order in which every function here
    // handles the files.
    static const QStringList list { QString(), QStringLiteral("-wal"), QStringLiteral("-shm") };
    return list;
}

Expected<void, QString> renameFile(const QString& from, const QString& to)
{
    QFile file(from);
    if (file.rename(to))
        return {};
    return Unexpected(file.errorString());
}

Expected<void, QString> moveAside(const QString& path, const QString& target, const Rename& rename)
{
    QStringList present;
    // Only the files present are collected first, so the rollback and the "kept" list refer to
    // those alone.
    for (const QString& suffix : suffixes()) {
        if (QFile::exists(path + suffix))
            present.append(suffix);
    }
    QStringList moved;
    for (const QString& suffix : present) {
        auto renamed = rename(path + suffix, target + suffix);
        if (renamed) {
            moved.append(suffix);
            continue;
        }
        // Every file is tried, so as much of the library as can be is back together.
        QStringList stuck;
        // Files are moved back in reverse order; a file that fails is recorded as stuck and the
        // rest are still tried.
        for (auto it = moved.crbegin(); it != moved.crend(); ++it) {
            if (!rename(target + *it, path + *it))
                stuck.prepend(*it);
        }
        // When everything went back, only the system's description is returned.
        if (stuck.isEmpty())
            return Unexpected(renamed.error());
        // stayed holds the present files that are not stuck. For example, if "" and "-wal" are
        // present, "" moves, "-wal" fails and "" can't go back, then stuck is [""] and stayed is
        // ["-wal"].
        QStringList stayed;
        for (const QString& other : present) {
            if (!stuck.contains(other))
                stayed.append(other);
        }
        return Unexpected(splitLibrary(renamed.error(), path, target, stuck, stayed));
    }
    return {};
}

void removeAll(const QString& path)
{
    // Missing files and failed removals are both ignored.
    for (const QString& suffix : suffixes())
        QFile::remove(path + suffix);
}

} // namespace qh::LibraryFiles
