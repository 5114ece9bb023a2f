#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace qh {

// What build cards ask of the desktop: a page shown in the web browser, a file shown in
// the file manager. Neither waits for the desktop; each is told only what is already
// known to be safe to open. The program's is `SystemDesktop`; tests record the calls.
class BuildDesktop {
public:
    // Told, back on the GUI thread, why the page couldn't be shown; never when it was.
    using Failed = std::function<void(const QString& reason)>;

    virtual ~BuildDesktop() = default;

    // An http(s) address, or a web page file inside a run's folder.
    virtual void openInBrowser(const QUrl& page, Failed failed) = 0;
    // A file selected in its folder.
    virtual void reveal(const QString& file) = 0;
    virtual void revealFolder(const QString& folder) = 0;
};

} // namespace qh
