/*
 * Shows one card's page in a CanvasWebView on a PageBridge backed by a PageProfile of its own, and
 * reports through reached and issue how loading went. showPage keeps the address, folder, version
 * and reload count and calls load only when one of them moved. load sets the folder scheme's
 * snapshot version and root for a file page, or loads a web address as it is. loadingChanged sorts
 * the outcome: success, an unreachable local server retried while it is still starting, a missing
 * page file, or any other failure. The pointing flag is kept here and sent again into each newly
 * loaded document.
 */
#include "Pages/PageWebView.h"

#include "BuildMode/DevServerPlan.h"
#include "Pages/CanvasWebView.h"
#include "Pages/FolderScheme.h"
#include "Pages/PageAddress.h"
#include "Pages/PageProfile.h"

#include <QDesktopServices>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScript>

namespace qh {

PageWebView::PageWebView(TaskRunner& runner, std::shared_ptr<const Snapshots> snapshots, QWidget* parent)
    : QWidget(parent)
    , m_snapshots(std::move(snapshots))
    , m_profile(new PageProfile(runner))
    , m_page(new PageBridge(m_profile->profile()))
    , m_view(new CanvasWebView(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    m_page->setBackgroundColor(Qt::transparent);
    m_view->setPage(m_page);
    m_page->setPersonClicked([this] { return m_view->personClicked(); });
    setOpener([](const QUrl& url) { QDesktopServices::openUrl(url); });
    // Issue kinds become the strings missing, console and error that the issue signal carries;
    // load and loadingChanged send missing issues themselves.
    m_page->setReceiver([this](const PageBridge::Message& message) {
        if (const auto* found = std::get_if<PageBridge::Issue>(&message)) {
            const QString kind = found->kind == PageBridge::Issue::Kind::Missing ? QStringLiteral("missing")
                : found->kind == PageBridge::Issue::Kind::Console                ? QStringLiteral("console")
                                                                                 : QStringLiteral("error");
            Q_EMIT issue(kind, found->message, found->source);
        } else if (const auto* chosen = std::get_if<PageBridge::Picked>(&message)) {
            // A pick that comes in after pointing ended changes nothing.
            if (m_pointing)
                Q_EMIT picked(chosen->selector, chosen->tag, chosen->text, chosen->html);
        }
    });
    connect(m_page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        loadingChanged(int(info.status()), info.errorCode(), info.errorString(), info.url());
    });
    // Single-shot: each failed load while the server is starting arms it once more, so retries
    // repeat every 1.2 s only while loads keep failing that way. It reloads the current page
    // rather than calling load again.
    m_retry.setSingleShot(true);
    m_retry.setInterval(1200);
    connect(&m_retry, &QTimer::timeout, this, [this] { m_page->triggerAction(QWebEnginePage::Reload); });
}

PageWebView::~PageWebView()
{
    // The view, then the page, then the profile.
    delete m_view;
    // The page was made with the profile and must be gone before it; the profile has no parent, so
    // only this deletes it.
    delete m_page;
    delete m_profile;
}

void PageWebView::setOpener(std::function<void(const QUrl&)> opener)
{
    m_page->setOpener(std::move(opener));
}

bool PageWebView::isUnreachable(int errorCode)
{
    // Refused, closed, reset, no such host, unreachable, timed out.
    return errorCode == -102 || errorCode == -100 || errorCode == -101 || errorCode == -105
        || errorCode == -109 || errorCode == -7 || errorCode == -118;
}

void PageWebView::showPage(
    const QUrl& url, const QString& folder, const std::optional<QString>& version, int reloads)
{
    // Worked example: the same address, folder and version with reloads moved from 3 to 4 counts
    // as a change and loads again.
    const bool changed
        = !m_url || *m_url != url || m_folder != folder || m_version != version || m_reloads != reloads;
    m_reloads = reloads;
    if (!changed)
        return;
    m_url = url;
    m_folder = folder;
    m_version = version;
    load();
}

void PageWebView::load()
{
    m_retry.stop();
    Q_EMIT reached(Reach::Loading);
    FolderScheme& scheme = m_profile->scheme();
    if (m_version && m_snapshots)
        scheme.setVersion(FolderScheme::Version { m_snapshots, m_folder, *m_version });
    else
        scheme.setVersion(std::nullopt);
    // load runs only after showPage has set m_url, so the dereference has a value.
    if (m_url->isLocalFile()) {
        // A reload shows the folder as it is now, never what the engine kept. Only file
        // pages clear the cache: an http load that follows the clearing at once, as a
        // dev server's page does once the server answers, never finished.
        m_profile->profile()->clearHttpCache();
        const std::optional<QString> root = PageAddress::root(m_folder, m_url->toLocalFile());
        // A file outside the folder gets no root: the page is blanked and a missing issue is
        // reported instead of loading anything.
        if (!root) {
            m_page->setHome(std::nullopt);
            m_page->setUrl(QUrl(QStringLiteral("about:blank")));
            Q_EMIT issue(
                QStringLiteral("missing"), QStringLiteral("The page is outside the build folder."), {});
            return;
        }
        scheme.setRoot(*root);
        // The file path is resolved and turned into an address on the page scheme under that root,
        // which is also kept as the page's home.
        const QUrl address = PageAddress::address(PageAddress::resolved(m_url->toLocalFile()), *root);
        m_page->setHome(address);
        m_page->load(address);
        return;
    }
    m_page->setHome(*m_url);
    m_page->load(*m_url);
}

void PageWebView::loadingChanged(int status, int code, const QString& text, const QUrl& url)
{
    if (status == QWebEngineLoadingInfo::LoadSucceededStatus) {
        Q_EMIT reached(Reach::Loaded);
        // A new document starts with pointing off.
        if (m_pointing)
            sendPointing();
        return;
    }
    if (status != QWebEngineLoadingInfo::LoadFailedStatus || code == -3)
        return; // a load that a newer one replaced leaves no trace
    // Checked before the other failures: a local dev server that doesn't answer is marked
    // Unreachable rather than raising an issue, and is retried only while the starting callback
    // says it is still starting.
    if (isUnreachable(code) && m_url && DevServerPlan::isLocal(*m_url)) {
        Q_EMIT reached(Reach::Unreachable);
        if (m_starting && m_starting(m_folder))
            m_retry.start();
        return;
    }
    // Code -6 on the page scheme is reported as the page file missing; on any other scheme it
    // falls through to the engine's own error text.
    if (code == -6 && url.scheme() == QLatin1String(PageAddress::scheme)) {
        Q_EMIT issue(QStringLiteral("missing"),
            QStringLiteral("The page didn't load: the page file isn't there."), {});
        return;
    }
    Q_EMIT issue(QStringLiteral("missing"), QStringLiteral("The page didn't load: ") + text, {});
}

void PageWebView::setEngaged(bool engaged)
{
    m_view->setEngaged(engaged);
}

void PageWebView::setPointing(bool pointing)
{
    if (m_pointing == pointing)
        return;
    m_pointing = pointing;
    sendPointing();
}

void PageWebView::sendPointing()
{
    // The call is guarded on window.__quillhaven, so a document without the page script, such as
    // about:blank, ignores it.
    m_page->runJavaScript(QStringLiteral("window.__quillhaven && window.__quillhaven.point(%1)")
                              .arg(m_pointing ? QStringLiteral("true") : QStringLiteral("false")),
        QWebEngineScript::MainWorld);
}

void PageWebView::setZoom(double zoom)
{
    // Setting the zoom only on a real change avoids applying the same value again on every call.
    if (!qFuzzyCompare(m_page->zoomFactor(), zoom))
        m_page->setZoomFactor(zoom);
}

} // namespace qh
