#pragma once

#include <QList>
#include <QString>

#include <functional>

class QWidget;

namespace qh {

// What the dock reaches beyond the open deck, handed in by the window that installs it:
// the shortcuts window, the build panel, the export commands and the file manager. An
// absent service leaves its row disabled.
struct DockServices {
    struct Export {
        QString title;
        std::function<void()> run; // none: the row is disabled
    };

    std::function<void()> showShortcuts;
    // Makes the build panel's content; `done` closes its popover.
    std::function<QWidget*(std::function<void()> done)> buildPanel;
    QList<Export> exports;
    // Shows a folder in the desktop's file manager when it is an existing directory:
    // given any path, it looks at the disk off the GUI thread.
    std::function<void(const QString& folder)> revealFolder;
};

} // namespace qh
