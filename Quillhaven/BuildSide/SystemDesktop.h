#pragma once

#include "BuildSide/BuildDesktop.h"

#include <QObject>
#include <QStringList>

namespace qh {

class TaskRunner;

// The desktop's own programs: the file manager over the session bus, and the web browser
// the desktop names as its handler of web addresses, started on the task runner. A page
// file goes to that browser itself, never to the opener of its file type, so a page can't
// be handed to whatever program claims its extension.
class SystemDesktop final : public BuildDesktop {
public:
    explicit SystemDesktop(TaskRunner& runner);

    void openInBrowser(const QUrl& page, Failed failed) override;
    void reveal(const QString& file) override;
    void revealFolder(const QString& folder) override;

    // The command line of a desktop entry's Exec key for one address: the field codes
    // for files and addresses take it (once; appended when the line has none), the other
    // field codes are dropped, quoted words kept whole. Empty when the entry has no Exec.
    static QStringList browserCommand(const QString& desktopEntry, const QUrl& page);
    static QString noBrowserText();

private:
    TaskRunner& m_runner;
    QObject m_life; // answers from the runner reach this object only while it lives
};

} // namespace qh
