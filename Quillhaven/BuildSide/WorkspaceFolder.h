#pragma once

#include <QString>
#include <QStringList>

namespace qh {

// A deck's build folder as the build requests check it. Folders too broad to hand to a
// coding agent are refused: the system's top folders, the home folder and the home's
// user folders (Desktop, Documents, Downloads, … as the desktop names them); the match
// is exact once links are resolved, and folders inside them are allowed. Everything here
// reads the file system: call it on a worker.
class WorkspaceFolder final {
public:
    // What the check of one folder found.
    struct Look {
        QString path; // normalised
        bool exists = false;
        bool tooBroad = false;
    };

    // The folder as a deck stores it: absolute, cleaned, links resolved when it exists.
    static QString normalise(const QString& path);
    // The refused folders for that home, with the user folders the text of its
    // `user-dirs.dirs` names (a Desktop in the home when it names none).
    static QStringList refused(const QString& home, const QString& userDirs);
    // The refused folders of this process's home and configuration.
    static QStringList refused();
    static bool tooBroad(const QString& path, const QStringList& refused);
    static bool tooBroad(const QString& path);
    static Look look(const QString& path);

    // How the refusal names a folder: "your home folder" for the home, else its last
    // part ("/" for the root).
    static QString refusedName(const QString& normalised, const QString& home);
    // "Choose a project folder, not …."
    static QString refusedText(const QString& name);
    static QString chooseAgainTitle();
};

} // namespace qh
