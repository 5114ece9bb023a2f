#include "Pages/PageProfile.h"

#include "Pages/FolderScheme.h"
#include "Pages/PageAddress.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlScheme>

#include <unistd.h>

namespace qh {

// Applies the offline rules to every request of the profile, the page's own included.
class PageProfile::Interceptor final : public QWebEngineUrlRequestInterceptor {
public:
    void set(bool offline, const QSet<int>& ports)
    {
        const QMutexLocker locked(&m_lock);
        m_offline = offline;
        m_ports = ports;
    }

    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const QMutexLocker locked(&m_lock);
        if (!PageProfile::allows(info.requestUrl(), m_offline, m_ports))
            info.block(true);
    }

private:
    QMutex m_lock;
    bool m_offline = false;
    QSet<int> m_ports;
};

PageProfile::PageProfile(TaskRunner& runner, QObject* parent)
    : QObject(parent)
    , m_profile(new QWebEngineProfile(this)) // no storage name: off the record
    , m_scheme(new FolderScheme(runner, this))
    , m_interceptor(std::make_unique<Interceptor>())
{
    m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    m_profile->installUrlSchemeHandler(PageAddress::scheme, m_scheme);
    m_profile->setUrlRequestInterceptor(m_interceptor.get());
    m_profile->scripts()->insert(pageScript());
}

PageProfile::~PageProfile()
{
    m_profile->setUrlRequestInterceptor(nullptr);
    delete m_profile;
}

void PageProfile::setOffline(bool offline, const QSet<int>& ports)
{
    m_interceptor->set(offline, ports);
}

bool PageProfile::allows(const QUrl& url, bool offline, const QSet<int>& ports)
{
    if (!offline)
        return true;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String(PageAddress::scheme))
        return url.host() == QLatin1String(PageAddress::host);
    if (scheme == QLatin1String("data") || scheme == QLatin1String("blob")
        || scheme == QLatin1String("about"))
        return true;
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("ws"))
        return false;
    const QString host = url.host().toLower();
    if (host != QLatin1String("localhost") && host != QLatin1String("127.0.0.1"))
        return false;
    return ports.contains(url.port(scheme == QLatin1String("https") ? 443 : 80));
}

QWebEngineScript PageProfile::pageScript()
{
    static const QString source = [] {
        QFile file(QStringLiteral(":/pages/PageScript.js"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }();
    QWebEngineScript script;
    script.setName(QStringLiteral("quillhaven"));
    script.setSourceCode(source);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    return script;
}

void PageProfile::prepareProcess()
{
    QWebEngineUrlScheme scheme(PageAddress::scheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
    // Pages are drawn by the engine's software compositor and handed to the views as
    // pictures. With the GPU path, the first view makes Qt build its window anew for
    // OpenGL composition, and views made or shown around that, or hidden and grabbed
    // before they were first shown (the opened card's pane, the camera's window nobody
    // sees), at times never drew at all. Drawn in software every view paints like any
    // widget. A QT_QUICK_BACKEND set by the person still decides.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // Chromium's sandbox refuses to run as root; as anyone else it stays on.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

} // namespace qh
