#pragma once

#include <QObject>
#include <QSet>

#include <memory>

class QWebEngineProfile;
class QWebEngineScript;

namespace qh {

class FolderScheme;
class TaskRunner;

// What one page view or capture loads pages with: an off-the-record profile of its own
// (no cookies, storage or cache shared with any other, nothing on disk), its folder
// scheme, the page script, and the offline rules. Delete the pages made with it first.
class PageProfile final : public QObject {
    Q_OBJECT

public:
    explicit PageProfile(TaskRunner& runner, QObject* parent = nullptr);
    ~PageProfile() override;

    QWebEngineProfile* profile() const { return m_profile; }
    FolderScheme& scheme() const { return *m_scheme; }

    // Offline, a page reaches only its own files, data and blob addresses, and the
    // given ports of this computer (the folder's dev server); everything else is blocked.
    // Not every local port: a page an edit-only agent wrote must not reach the other
    // services of this computer (it could post to them), which the agent itself can't.
    void setOffline(bool offline, const QSet<int>& ports = {});
    // Whether a request may go out under these rules; pure.
    static bool allows(const QUrl& url, bool offline, const QSet<int>& ports);

    // The page script, put into every page at its start, in the main frame only.
    static QWebEngineScript pageScript();

    // Registers the page scheme and, for a process running as root (where the engine's
    // sandbox refuses to start), turns the sandbox off. Call before the application
    // object is made.
    static void prepareProcess();

private:
    class Interceptor;

    QWebEngineProfile* m_profile;
    FolderScheme* m_scheme;
    std::unique_ptr<Interceptor> m_interceptor;
};

} // namespace qh
