#include "Pages/PageCamera.h"

#include "Pages/FolderScheme.h"
#include "Pages/PageAddress.h"
#include "Pages/PageBridge.h"
#include "Pages/PageProfile.h"
#include "Support/Json.h"
#include "Support/SessionClock.h"
#include "Support/TaskRunner.h"
#include "Support/Text.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QUuid>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <cmath>

namespace qh {

namespace {

const QString stoppedText = QStringLiteral("This page check was stopped.");
const QString timeLimitText = QStringLiteral("The page check reached its time limit.");

// Chromium's codes for a server that isn't there: refused, closed, reset, no such host,
// unreachable.
bool isNothingAnswering(int code)
{
    return code == -102 || code == -100 || code == -101 || code == -105 || code == -109 || code == -106;
}

} // namespace

PageCamera::PageCamera(TaskRunner& runner, const SessionClock& clock, Limits limits, QObject* parent)
    : QObject(parent)
    , m_runner(runner)
    , m_clock(clock)
    , m_limits(limits)
{
    m_watchdog.setInterval(int(m_limits.poll.count()));
    connect(&m_watchdog, &QTimer::timeout, this, &PageCamera::watch);
    m_loadLimit.setSingleShot(true);
    connect(&m_loadLimit, &QTimer::timeout, this, [this] {
        finishLoading(QStringLiteral("The page took longer than %1 seconds to load.")
                          .arg(std::chrono::duration_cast<std::chrono::seconds>(m_limits.load).count()));
    });
    m_drawLimit.setSingleShot(true);
    connect(&m_drawLimit, &QTimer::timeout, this, [this] { fail(unfinishedDrawing(), true); });
}

PageCamera::~PageCamera()
{
    // The view, then the page, then the profile.
    delete m_view;
    delete m_page;
    delete m_profile;
}

QString PageCamera::nothingAnswering()
{
    return QStringLiteral(
        "Nothing is answering at that address. Start the server first (in the background, so you "
        "can keep working), or look at an HTML file.");
}

QString PageCamera::unfinishedDrawing()
{
    return QStringLiteral("The page didn't finish drawing in time, so no picture was taken.");
}

bool PageCamera::whole(const QImage& look)
{
    if (look.isNull())
        return false;
    const QImage pixels = look.format() == QImage::Format_ARGB32_Premultiplied
        ? look
        : look.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            if (qAlpha(row[x]) != 255)
                return false;
        }
    }
    return true;
}

void PageCamera::capture(
    const PageCapture::Request& request, const QSet<int>& ports, std::function<void(PageCapture::Shot)> done)
{
    m_request = request;
    m_done = std::move(done);
    const QDateTime now = m_clock.now();
    m_end = now.addMSecs(m_limits.capture.count());
    if (request.deadline && *request.deadline < m_end)
        m_end = *request.deadline;
    if (m_end <= now) {
        QTimer::singleShot(0, this, [this] { fail(timeLimitText, false); });
        return;
    }
    m_profile = new PageProfile(m_runner);
    m_profile->setOffline(request.offline, ports);
    m_page = new PageBridge(m_profile->profile());
    m_page->setReceiver([this](const PageBridge::Message& message) {
        if (const auto* issue = std::get_if<PageBridge::Issue>(&message)) {
            addProblem(issue->source.isEmpty()
                    ? issue->message
                    : issue->message + QStringLiteral(" (") + issue->source + u')');
        } else if (const auto* result = std::get_if<PageBridge::Result>(&message)) {
            if (m_waitingForFrames && result->ok && result->id.startsWith(m_framesId)) {
                QTimer::singleShot(0, this, [this, height = result->value] { framesDrawn(height); });
                return;
            }
            if (m_scriptId.isEmpty() || result->id != m_scriptId)
                return;
            m_scriptId.clear();
            m_shot.scriptResult = result->ok
                ? describe(result->value)
                : QStringLiteral("The script failed: ") + result->value.toString();
            // Not from inside the page's callback.
            QTimer::singleShot(0, this, [this] { after(m_limits.afterScript, [this] { measure(); }); });
        }
    });
    // A window nobody sees: shown, so that it draws, but never on the screen.
    m_view = new QWebEngineView();
    m_view->setAttribute(Qt::WA_DontShowOnScreen);
    m_view->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_view->setPage(m_page);
    m_view->resize(request.width, request.height);
    m_view->show();
    connect(m_page, &QWebEnginePage::loadingChanged, this, &PageCamera::loaded);
    m_watchdog.start();
    loadPage();
}

void PageCamera::loadPage()
{
    m_waitingForLoad = true;
    m_loadLimit.start(int(m_limits.load.count()));
    const QUrl& page = m_request.page;
    if (page.isLocalFile()) {
        const std::optional<QString> root = PageAddress::root(m_request.folder, page.toLocalFile());
        if (!root) {
            QTimer::singleShot(0, this,
                [this] { finishLoading(QStringLiteral("The preview is outside the working folder.")); });
            return;
        }
        m_profile->scheme().setRoot(*root);
        m_page->load(PageAddress::address(PageAddress::resolved(page.toLocalFile()), *root));
        return;
    }
    m_page->load(page);
}

void PageCamera::loaded(const QWebEngineLoadingInfo& info)
{
    if (!m_waitingForLoad)
        return; // later navigations of the page change nothing
    if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus) {
        finishLoading(std::nullopt);
    } else if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus) {
        if (isNothingAnswering(info.errorCode()))
            finishLoading(nothingAnswering());
        else if (info.errorCode() == -6 && info.url().scheme() == QLatin1String(PageAddress::scheme))
            finishLoading(QStringLiteral("The page didn't load: the page file isn't there."));
        else if (info.errorCode() == -20)
            finishLoading(QStringLiteral("The page didn't load: the page is kept offline, and its address is "
                                         "outside the working folder and its dev server."));
        else
            finishLoading(QStringLiteral("The page didn't load: ") + info.errorString());
    }
}

void PageCamera::finishLoading(std::optional<QString> failure)
{
    if (!m_waitingForLoad)
        return;
    m_waitingForLoad = false;
    m_loadLimit.stop();
    // Out of the engine's callback before anything else happens.
    QTimer::singleShot(0, this, [this, failure] {
        if (answered())
            return;
        if (failure) {
            fail(*failure, true);
            return;
        }
        if (!m_request.picture && m_request.waitMs > 0) {
            waitIfScripted();
            return;
        }
        after(std::chrono::milliseconds(m_request.waitMs), [this] { afterLoad(); });
    });
}

void PageCamera::waitIfScripted()
{
    // Once loaded, only a page's scripts, inline handlers and frames can report anything
    // new: a verdict on a page with none of them is given without the wait. The count
    // comes back after every message the page sent before it.
    QPointer<PageCamera> self(this);
    m_page->runJavaScript(QStringLiteral("document.scripts.length + window.frames.length + "
                                         "document.evaluate('count(//@*[starts-with(name(), \"on\")])', "
                                         "document, null, XPathResult.NUMBER_TYPE, null).numberValue"),
        QWebEngineScript::MainWorld, [self](const QVariant& count) {
            if (!self || self->answered())
                return;
            bool ok = false;
            const bool still = count.toInt(&ok) == 0 && ok;
            QTimer::singleShot(0, self, [self, still] {
                if (self && !self->answered())
                    self->after(std::chrono::milliseconds(still ? 0 : self->m_request.waitMs),
                        [self] { self->afterLoad(); });
            });
        });
}

void PageCamera::after(std::chrono::milliseconds delay, std::function<void()> step)
{
    QTimer::singleShot(int(delay.count()), this, [this, step = std::move(step)] {
        if (!answered())
            step();
    });
}

void PageCamera::afterLoad()
{
    if (m_request.script && !m_request.script->trimmed().isEmpty()) {
        runScript();
        return;
    }
    measure();
}

void PageCamera::runScript()
{
    m_scriptId = QUuid::createUuid().toString(QUuid::Id128);
    // The body runs as an async function; its outcome comes back through the page script.
    const QString source
        = QStringLiteral("window.__quillhaven.settle('%1', (async function(){\n%2\n})()); true")
              .arg(m_scriptId, *m_request.script);
    QPointer<PageCamera> self(this);
    m_page->runJavaScript(source, QWebEngineScript::MainWorld, [self](const QVariant& started) {
        if (!self || started.isValid() || self->m_scriptId.isEmpty())
            return;
        // The body didn't even start (a syntax error).
        self->m_scriptId.clear();
        self->m_shot.scriptResult = QStringLiteral("The script failed: it couldn't be read as JavaScript.");
        QTimer::singleShot(0, self, [self] {
            if (self)
                self->after(self->m_limits.afterScript, [self] { self->measure(); });
        });
    });
}

void PageCamera::measure()
{
    m_shot.size = QSizeF(m_request.width, m_request.height);
    m_height = m_request.height;
    if (!m_request.picture) {
        take(QImage());
        return;
    }
    clearBehindPage();
    if (!m_request.fullPage) {
        whenDrawn();
        return;
    }
    QPointer<PageCamera> self(this);
    m_page->runJavaScript(QStringLiteral("Math.max(document.documentElement.scrollHeight, document.body ? "
                                         "document.body.scrollHeight : 0)"),
        QWebEngineScript::MainWorld, [self](const QVariant& value) {
            if (!self || self->answered())
                return;
            bool ok = false;
            const double measured = value.toDouble(&ok);
            if (!ok || !std::isfinite(measured)
                || (value.typeId() != QMetaType::Double && value.typeId() != QMetaType::Int
                    && value.typeId() != QMetaType::LongLong)) {
                QTimer::singleShot(0, self, [self] {
                    if (self && !self->answered())
                        self->whenDrawn();
                });
                return;
            }
            const int height = std::clamp(int(std::lround(measured)), self->m_request.height, tallest);
            QTimer::singleShot(0, self, [self, height] {
                if (!self || self->answered())
                    return;
                self->m_height = height;
                self->m_shot.size = QSizeF(self->m_request.width, height);
                self->m_view->resize(self->m_request.width, height);
                self->whenDrawn();
            });
        });
}

void PageCamera::clearBehindPage()
{
    // The engine clears its surface to the page's background, white, so a look taken
    // before the page drew its bottom would end in white that the page never drew. The
    // engine sets its colour again (after a resize, for one), so every time it does, the
    // colour is cleared back before anything is drawn with it.
    auto* surface = m_view->findChild<QQuickWidget*>();
    if (!surface || surface == m_surface)
        return;
    m_surface = surface;
    QQuickWindow* window = surface->quickWindow();
    connect(window, &QQuickWindow::colorChanged, this, [window](const QColor& colour) {
        if (colour.alpha() != 0)
            window->setColor(Qt::transparent);
    });
    window->setColor(Qt::transparent);
}

void PageCamera::whenDrawn()
{
    // The view's height is known to the page at once, but the view goes on showing the
    // page's earlier frame, for seconds on a loaded machine: no pause is long enough.
    const qint64 left = m_clock.now().msecsTo(m_end) - m_limits.poll.count();
    m_drawLimit.start(int(std::clamp<qint64>(left, 0, m_limits.drawing.count())));
    m_framesId = QUuid::createUuid().toString(QUuid::Id128);
    m_waitingForFrames = true;
    askFrames();
}

void PageCamera::askFrames()
{
    if (!m_waitingForFrames)
        return;
    const int ask = ++m_frameAsks;
    const QString source
        = QStringLiteral("window.__quillhaven.drawn('%1-%2'); true").arg(m_framesId).arg(ask);
    QPointer<PageCamera> self(this);
    m_page->runJavaScript(source, QWebEngineScript::MainWorld, [self](const QVariant& started) {
        if (!self || started.isValid() || !self->m_waitingForFrames)
            return;
        // The page script isn't there to answer: the looks alone tell.
        self->m_waitingForFrames = false;
        QTimer::singleShot(0, self, [self] {
            if (self && !self->answered())
                self->takeWhenStill({}, 0);
        });
    });
    // A page that went to another address meanwhile never answers this ask.
    after(m_limits.poll * 10, [this, ask] {
        if (m_frameAsks == ask)
            askFrames();
    });
}

void PageCamera::framesDrawn(const QJsonValue& height)
{
    if (!m_waitingForFrames || answered())
        return;
    if (height.toDouble() < m_height) {
        askFrames(); // the frames came before the page had the new height
        return;
    }
    m_waitingForFrames = false;
    takeWhenStill({}, 0);
}

void PageCamera::takeWhenStill(const QImage& before, int wholeLooks)
{
    // Only the grab needs the GUI thread; whole pages are checked and compared on the
    // task runner.
    struct Look {
        bool whole = false;
        bool same = false;
    };
    grabPage([this, before, wholeLooks](QImage now) {
        m_work = m_runner.runFor(
            this,
            [before, now] {
                return Look { whole(now), !before.isNull() && now == before };
            },
            [this, now, wholeLooks](Look look) {
                if (answered())
                    return;
                // Every whole look counts, a look drawn in part between them too: on a busy
                // machine a page that moves every frame is seldom seen whole twice running.
                const int seenWhole = wholeLooks + (look.whole ? 1 : 0);
                if (look.whole && (look.same || seenWhole >= maxLooks)) {
                    m_drawLimit.stop();
                    take(now);
                    return;
                }
                after(m_limits.poll, [this, now, seenWhole] { takeWhenStill(now, seenWhole); });
            });
    });
}

void PageCamera::grabPage(std::function<void(QImage)> then)
{
    const QSize size(m_request.width, m_height);
    m_work = m_runner.runFor(
        this, [size, ratio = m_view->devicePixelRatioF()] { return blank(size, ratio); },
        [this, size, then = std::move(then)](QImage picture) {
            if (answered())
                return;
            // What `QWidget::grab` does, into a picture whose memory is already in place,
            // without the window's background: where the page hasn't drawn stays clear.
            clearBehindPage();
            m_view->render(&picture, QPoint(), QRegion(QRect(QPoint(), size)), QWidget::DrawChildren);
            then(std::move(picture));
        });
}

QImage PageCamera::blank(QSize size, qreal ratio)
{
    QImage picture(size * ratio, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    return picture;
}

void PageCamera::take(const QImage& picture)
{
    m_shot.title = m_page->title();
    // An address shown as the title means the page has none.
    if (m_shot.title == m_page->url().toString()
        || m_shot.title == m_page->url().toString(QUrl::RemoveScheme))
        m_shot.title.clear();
    m_shot.problems = m_problems;
    if (picture.isNull()) {
        answer(m_shot);
        return;
    }
    // Scaled and encoded on the task runner; a stop or the time limit meanwhile still ends
    // the capture at once.
    m_work = m_runner.runFor(
        this, [picture, width = std::min(m_request.width, widestImage)] { return jpeg(picture, width); },
        [this](std::optional<QByteArray> image) {
            if (answered())
                return;
            m_shot.image = std::move(image);
            answer(m_shot);
        });
}

void PageCamera::watch()
{
    if (answered())
        return;
    const bool cancelled = m_request.cancelled && m_request.cancelled();
    if (!cancelled && m_clock.now() < m_end)
        return;
    m_page->triggerAction(QWebEnginePage::Stop);
    m_waitingForLoad = false;
    m_loadLimit.stop();
    fail(cancelled ? stoppedText : timeLimitText, false);
}

void PageCamera::fail(const QString& failure, bool withProblems)
{
    PageCapture::Shot shot;
    shot.failure = failure;
    if (withProblems)
        shot.problems = m_problems;
    answer(std::move(shot));
}

void PageCamera::answer(PageCapture::Shot shot)
{
    if (!m_done)
        return;
    m_watchdog.stop();
    m_loadLimit.stop();
    m_drawLimit.stop();
    m_waitingForFrames = false;
    m_work.cancel();
    auto done = std::move(m_done);
    m_done = nullptr;
    if (m_view)
        m_view->hide();
    done(std::move(shot));
}

void PageCamera::addProblem(const QString& line)
{
    if (m_problems.size() >= keptProblems || m_problems.contains(line))
        return;
    m_problems.append(line);
}

QString PageCamera::describe(const QJsonValue& value)
{
    if (value.isNull() || value.isUndefined())
        return QStringLiteral("undefined");
    if (value.isString())
        return Text::clip(value.toString(), 400);
    if (value.isArray() || value.isObject()) {
        const QByteArray json = value.isArray()
            ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
            : Json::serialize(value.toObject());
        return QString::fromUtf8(json).left(4000);
    }
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    const double number = value.toDouble();
    if (std::isfinite(number) && number == std::floor(number) && std::abs(number) < 1e15)
        return QString::number(qint64(number));
    return QString::number(number, 'g', 17).left(4000);
}

std::optional<QByteArray> PageCamera::jpeg(const QImage& image, int width)
{
    if (image.isNull() || width <= 0)
        return std::nullopt;
    const QSizeF points = image.deviceIndependentSize();
    const int height = int(std::lround(points.height() * width / std::max(1.0, points.width())));
    if (height <= 0)
        return std::nullopt;
    QImage canvas(width, height, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(0, 0, width, height), image);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !canvas.save(&buffer, "JPEG", 82))
        return std::nullopt;
    return bytes;
}

} // namespace qh
