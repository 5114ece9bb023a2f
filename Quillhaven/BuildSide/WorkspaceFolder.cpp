/*
 * Decides whether a folder is too broad to build in by comparing it against a list of refused
 * folders. The list holds fixed system top folders, the home, and the user folders named in the
 * text of a `user-dirs.dirs` file. `normalise` makes a path absolute and clean, and resolves links
 * when the path exists. `tooBroad` normalises both sides before comparing, so only an exact match
 * refuses and folders inside are allowed. `look` bundles the normalised path, whether it exists
 * and the check, while `refusedName` and `refusedText` build the refusal message.
 */
#include "BuildSide/WorkspaceFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace qh {

QString WorkspaceFolder::normalise(const QString& path)
{
    // Relative paths resolve against the current directory: "proj/../x" run from /home/a becomes
    // /home/a/x.
    const QString absolute = QDir::cleanPath(QDir(path).absolutePath());
    const QString resolved = QFileInfo(absolute).canonicalFilePath();
    // `canonicalFilePath` gives an empty string for a path that does not exist, so a missing
    // folder keeps its cleaned absolute form.
    return resolved.isEmpty() ? absolute : resolved;
}

QStringList WorkspaceFolder::refused(const QString& home, const QString& userDirs)
{
    QStringList folders { QStringLiteral("/"), QStringLiteral("/home"), QStringLiteral("/root"),
        QStringLiteral("/usr"), QStringLiteral("/bin"), QStringLiteral("/sbin"), QStringLiteral("/lib"),
        QStringLiteral("/lib64"), QStringLiteral("/etc"), QStringLiteral("/var"), QStringLiteral("/srv"),
        QStringLiteral("/opt"), QStringLiteral("/mnt"), QStringLiteral("/media"), QStringLiteral("/proc"),
        QStringLiteral("/sys"), QStringLiteral("/dev"), QStringLiteral("/boot"), QStringLiteral("/run"),
        QStringLiteral("/tmp") };
    const QString cleanHome = QDir::cleanPath(home);
    folders.append(cleanHome);
    // Lines such as XDG_DOCUMENTS_DIR="$HOME/Documents"; a path is either relative to
    // the home or absolute.
    bool desktopNamed = false;
    for (const QString& raw : userDirs.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'#') || !line.startsWith(QStringLiteral("XDG_")))
            continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        QString value = line.mid(equals + 1).trimmed();
        // Surrounding quotes are stripped only when both ends carry one; a lone quote mark is left
        // as it is.
        if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
            value = value.mid(1, value.size() - 2);
        // With home /home/a, "$HOME/Documents" becomes "/home/a/Documents"; `mid(5)` drops the
        // five letters of "$HOME".
        if (value.startsWith(QStringLiteral("$HOME")))
            value = cleanHome + value.mid(5);
        // A value that is still not absolute after substitution is skipped rather than guessed at.
        if (!value.startsWith(u'/'))
            continue;
        folders.append(QDir::cleanPath(value));
        desktopNamed = desktopNamed || key == QStringLiteral("XDG_DESKTOP_DIR");
    }
    // Desktop is added only when no XDG_DESKTOP_DIR line gave an absolute path.
    if (!desktopNamed)
        folders.append(cleanHome + QStringLiteral("/Desktop"));
    // A user folder set to the home itself, or named twice, would otherwise appear twice.
    folders.removeDuplicates();
    return folders;
}

QStringList WorkspaceFolder::refused()
{
    QString userDirs;
    QFile file(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/user-dirs.dirs"));
    // If the file cannot be opened, `userDirs` stays empty, and the list is the system folders,
    // the home and home/Desktop.
    if (file.open(QIODevice::ReadOnly))
        userDirs = QString::fromUtf8(file.readAll());
    return refused(QDir::homePath(), userDirs);
}

// Normalises the path once, then matches each refused entry in its cleaned form and in its
// resolved form.
bool WorkspaceFolder::tooBroad(const QString& path, const QStringList& refused)
{
    const QString folder = normalise(path);
    // Both sides resolved: /bin may be a link to /usr/bin, the home a link elsewhere.
    return std::any_of(refused.cbegin(), refused.cend(),
        [&](const QString& each) { return folder == QDir::cleanPath(each) || folder == normalise(each); });
}

bool WorkspaceFolder::tooBroad(const QString& path)
{
    return tooBroad(path, refused());
}

WorkspaceFolder::Look WorkspaceFolder::look(const QString& path)
{
    Look look;
    look.path = normalise(path);
    look.exists = QFileInfo::exists(look.path);
    look.tooBroad = tooBroad(look.path);
    return look;
}

QString WorkspaceFolder::refusedName(const QString& normalised, const QString& home)
{
    // The home is matched both cleaned and resolved, so a linked home still reads as "your home
    // folder".
    if (normalised == QDir::cleanPath(home) || normalised == normalise(home))
        return QStringLiteral("your home folder");
    const QString name = QFileInfo(normalised).fileName();
    // The file name of "/" is empty, so the root is named by its whole path.
    return name.isEmpty() ? normalised : name;
}

QString WorkspaceFolder::refusedText(const QString& name)
{
    return QStringLiteral("Choose a project folder, not ") + name + QStringLiteral(".");
}

QString WorkspaceFolder::chooseAgainTitle()
{
    return QStringLiteral("Choose…");
}

} // namespace qh
