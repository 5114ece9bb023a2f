#pragma once

#include "Pages/PageBridge.h"

#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace qh {

class CanvasWebView;
class PageProfile;
class Snapshots;
class TaskRunner;

// The live page of one build card: a file of the build folder (from disk or from one
// snapshot of it) or a page of a local dev server, in a canvas web view with the page
// script. It says whether the page answered, lists the page's problems, and passes on
// the element the person points at. Only pages inside the build folder are served.
class PageWebView final : public QWidget {
    Q_OBJECT

public:
    enum class Reach { Loading, Loaded, Unreachable };

    PageWebView(TaskRunner& runner, std::shared_ptr<const Snapshots> snapshots, QWidget* parent = nullptr);
    ~PageWebView() override;

    // Shows the page; loads it again only when something changed or `reloads` moved on.
    void showPage(const QUrl& url, const QString& folder, const std::optional<QString>& version, int reloads);
    void setEngaged(bool engaged);
    void setPointing(bool pointing);
    void setZoom(double zoom);
    // Whether the folder's dev server is still starting: an unreachable local page is then
    // loaded again every 1.2 seconds.
    void setServerStarting(std::function<bool(const QString& folder)> starting)
    {
        m_starting = std::move(starting);
    }
    // Where a link the person clicked to another site opens; the desktop's browser by default.
    void setOpener(std::function<void(const QUrl&)> opener);

    CanvasWebView& view() const { return *m_view; }
    PageBridge& page() const { return *m_page; }
    const std::optional<QUrl>& url() const { return m_url; }

    // Whether a failed load counts as nothing answering; pure.
    static bool isUnreachable(int errorCode);

Q_SIGNALS:
    void reached(qh::PageWebView::Reach reach);
    void issue(const QString& kind, const QString& message, const QString& source);
    void picked(const QString& selector, const QString& tag, const QString& text, const QString& html);

private:
    void load();
    void loadingChanged(int status, int code, const QString& text, const QUrl& url);
    void sendPointing();

    std::shared_ptr<const Snapshots> m_snapshots;
    PageProfile* m_profile;
    PageBridge* m_page;
    CanvasWebView* m_view;
    std::optional<QUrl> m_url;
    QString m_folder;
    std::optional<QString> m_version;
    int m_reloads = 0;
    bool m_pointing = false;
    QTimer m_retry;
    std::function<bool(const QString&)> m_starting;
};

} // namespace qh
