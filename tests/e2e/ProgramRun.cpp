/*
 * Drives the real program as a child process and inspects the X screen it draws on. ProgramHome
 * makes a temporary root whose folders stand in for HOME and the XDG folders, and it collects
 * variable overrides. ProgramRun starts the binary named by QH_QUILLHAVEN with ProgramHome's
 * environment(), so settings, overrides and agent files must be in place before a ProgramRun is
 * constructed. ProgramRun finds the main window through xdotool and keeps its id for press() and
 * windowGeometry(). When a wait fails, it prints the program's output and gdb stacks. The free
 * functions poll with waitUntil(), grab this process's own display and count pixels in the shots.
 */
#include "ProgramRun.h"

#include "Support/Json.h"

#include "support/PinnedAgents.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QPixmap>
#include <QScreen>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cstdio>

namespace qh::e2e {

bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    // Limits are written for a quiet machine; a loaded CI machine gets three times as
    // long (QH_E2E_PATIENCE sets another factor). They bound a wait, never time the program.
    bool given = false;
    // With QH_E2E_PATIENCE=5, a 2000 ms limit becomes 10000 ms. When the variable is unset, zero
    // or negative, the factor is 3, which gives 6000 ms.
    const int patience = qEnvironmentVariableIntValue("QH_E2E_PATIENCE", &given);
    const qint64 limit = qint64(timeoutMs) * (given && patience > 0 ? patience : 3);
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limit)
            return false;
        // Events run for up to 20 ms and then the thread sleeps 20 ms, so done is checked roughly
        // every 40 ms. Running events lets this test process's own Qt objects make progress during
        // the wait.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    return true;
}

std::optional<QString> xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    // A run that doesn't finish within 10 s, a crash and a nonzero exit all give nullopt.
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

ProgramHome::ProgramHome()
{
    // Every folder the environment points at must exist before the program starts.
    for (const char* folder : { "home", "config", "data", "cache", "runtime" })
        QDir().mkpath(m_root.filePath(QString::fromLatin1(folder)));
    // The XDG base directory rules require the runtime folder to be accessible to its owner only.
    QFile::setPermissions(
        m_root.filePath(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString ProgramHome::libraryPath() const
{
    return m_root.filePath(QStringLiteral("Library.sqlite"));
}

QString ProgramHome::settingsPath() const
{
    return m_root.filePath(QStringLiteral("config/Quillhaven/Settings.json"));
}

QProcessEnvironment ProgramHome::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_root.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_root.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_root.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_root.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_root.filePath(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("QUILLHAVEN_LIBRARY"), libraryPath());
    environment.insert(QStringLiteral("QUILLHAVEN_NO_SPLASH"), QStringLiteral("1"));
    // Any wait on the program's GUI thread stops it with what was called.
    environment.insert(QStringLiteral("QUILLHAVEN_GUARD_GUI_THREAD"), QStringLiteral("1"));
    // The program is forced onto X11 so that xdotool and the screen grab see its windows.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // No desktop bus: no key store and no portal answer, quickly.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));
    // Overrides are applied last and in the order they were added. A later entry for the same name
    // wins, and an entry can replace or remove any variable set above.
    for (const auto& [name, value] : m_variables) {
        if (value)
            environment.insert(name, *value);
        else
            environment.remove(name);
    }
    return environment;
}

void ProgramHome::writeSettings(const QJsonObject& settings) const
{
    // Only config itself exists beforehand, so the program's own subfolder is made here. If the
    // file fails to open, nothing is written and no error is reported.
    QDir().mkpath(QFileInfo(settingsPath()).path());
    QFile file(settingsPath());
    if (file.open(QIODevice::WriteOnly))
        file.write(Json::serialize(settings));
}

void ProgramHome::setVariable(const QString& name, const std::optional<QString>& value)
{
    // Entries are appended rather than replaced, so duplicates stay in the list and the last one
    // wins in environment().
    m_variables.append({ name, value });
}

void ProgramHome::useAgentModel(const test::AgentModelDouble& model)
{
    const QMap<QString, QString> variables = model.claudeEnvironment();
    for (auto it = variables.cbegin(); it != variables.cend(); ++it)
        setVariable(it.key(), it.value());
    // What Claude Code's first start would ask: onboarding done, the key approved.
    const QString key = variables.value(QStringLiteral("ANTHROPIC_API_KEY"));
    QFile first(m_root.filePath(QStringLiteral("home/.claude.json")));
    if (first.open(QIODevice::WriteOnly))
        first.write(Json::serialize(QJsonObject { { "hasCompletedOnboarding", true }, { "numStartups", 1 },
            { "customApiKeyResponses",
                QJsonObject {
                    { "approved", QJsonArray { key.right(20) } }, { "rejected", QJsonArray() } } } }));
    // Login shells read one of these, bash and sh the first, zsh the second.
    QByteArray folders = (test::pinnedAgentsFolder() + u':' + test::nodeFolder()).toUtf8();
    // Each single quote becomes '\'' (close the quote, an escaped quote, reopen the quote), so a
    // folder a'b is written as 'a'\''b' inside the quoted PATH.
    folders.replace('\'', "'\\''");
    // The pinned folders come before the inherited $PATH, so their programs are found first.
    const QByteArray profile = "export PATH='" + folders + "':\"$PATH\"\n";
    for (const char* name : { "home/.profile", "home/.zprofile" }) {
        QFile file(m_root.filePath(QString::fromLatin1(name)));
        if (file.open(QIODevice::WriteOnly))
            file.write(profile);
    }
}

QString ProgramHome::workspace(const QString& name) const
{
    // canonicalFilePath resolves links, for instance a temporary folder reached through a symlink.
    // It gives an empty string when the folder doesn't exist.
    const QString folder = m_root.filePath(QStringLiteral("Projects/") + name);
    QDir().mkpath(folder);
    return QFileInfo(folder).canonicalFilePath();
}

ProgramRun::ProgramRun(const ProgramHome& home, const QStringList& arguments)
{
    m_process.setProcessEnvironment(home.environment());
    // Stdout and stderr are merged, so output() returns both interleaved.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // start() is asynchronous: a binary that cannot start only shows up later as NotRunning.
    m_process.start(qEnvironmentVariable("QH_QUILLHAVEN"), arguments);
}

ProgramRun::~ProgramRun()
{
    // Killing and then waiting up to 5 s keeps the child from outliving the test.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

std::optional<QString> ProgramRun::waitForWindow(int timeoutMs)
{
    std::optional<QString> found;
    waitUntil(
        [&] {
            // The search looks only at visible windows of this pid named exactly Quillhaven. From
            // the newline-separated ids, the first one is kept.
            const auto ids = xdotool({ QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                QStringLiteral("--pid"), QString::number(m_process.processId()), QStringLiteral("--name"),
                QStringLiteral("^Quillhaven$") });
            if (ids && !ids->isEmpty())
                found = ids->split(u'\n').constFirst();
            // The wait also ends once the process has stopped, so a program that crashed doesn't
            // use up the whole limit.
            return found.has_value() || m_process.state() == QProcess::NotRunning;
        },
        timeoutMs);
    // Only a found window replaces m_window; after a failure the old id stays, which press()
    // relies on.
    if (found) {
        m_window = *found;
        return found;
    }
    // Say what the program was doing, so a window that never came can be told from a
    // program that ended or showed another one.
    const auto windows = xdotool({ QStringLiteral("search"), QStringLiteral("--pid"),
        QString::number(m_process.processId()), QStringLiteral("--name"), QStringLiteral(".") });
    QStringList names;
    for (const QString& id : windows.value_or(QString()).split(u'\n', Qt::SkipEmptyParts))
        names.append(id + u' ' + xdotool({ QStringLiteral("getwindowname"), id }).value_or(QString()));
    std::fprintf(stderr,
        "No main window after %d ms (times the patience); the program %s; its windows: %s; its output:\n%s\n",
        timeoutMs,
        m_process.state() == QProcess::NotRunning
            ? qPrintable(QStringLiteral("ended with %1").arg(m_process.exitCode()))
            : "still runs",
        qPrintable(names.join(QStringLiteral(", "))), qPrintable(output()));
    printThreads();
    return found;
}

void ProgramRun::printThreads()
{
    // Nothing is printed when the process has already ended or gdb is not on the PATH.
    if (m_process.state() == QProcess::NotRunning
        || QStandardPaths::findExecutable(QStringLiteral("gdb")).isEmpty())
        return;
    QProcess gdb;
    gdb.setProcessChannelMode(QProcess::MergedChannels);
    gdb.start(QStringLiteral("gdb"),
        { QStringLiteral("-p"), QString::number(m_process.processId()), QStringLiteral("-batch"),
            QStringLiteral("-ex"), QStringLiteral("thread apply all bt 30") });
    // Whatever gdb printed within 60 s is reported, even if it didn't finish.
    gdb.waitForFinished(60000);
    std::fprintf(stderr, "Its threads:\n%s\n", gdb.readAll().constData());
}

bool ProgramRun::press(const QString& keys)
{
    const auto send = [&] {
        return !m_window.isEmpty()
            && xdotool({ QStringLiteral("windowfocus"), QStringLiteral("--sync"), m_window,
                           QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys })
                   .has_value();
    };
    if (send())
        return true;
    // The first web page shown makes Qt compose the window with OpenGL, which gives the
    // main window a new X window: look for it again.
    const QString before = m_window;
    std::fprintf(stderr, "window %s took no keys; looking for the main window again\n", qPrintable(before));
    // The send is retried only when a new search finds a different window id. Finding the same id,
    // or none, means the window really refused the keys.
    if (!waitForWindow(5000) || m_window == before)
        return false;
    return send();
}

std::optional<QRect> ProgramRun::windowGeometry() const
{
    // The --shell form prints KEY=value lines. Any key missing from it reads as 0 in the
    // rectangle.
    const auto shell = xdotool({ QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), m_window });
    if (!shell)
        return std::nullopt;
    QMap<QString, int> values;
    for (const QString& line : shell->split(u'\n')) {
        const auto parts = line.split(u'=');
        if (parts.size() == 2)
            values.insert(parts[0], parts[1].toInt());
    }
    return QRect(values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")),
        values.value(QStringLiteral("WIDTH")), values.value(QStringLiteral("HEIGHT")));
}

std::optional<int> ProgramRun::waitForExit(int timeoutMs)
{
    if (!waitUntil([&] { return m_process.state() == QProcess::NotRunning; }, timeoutMs)) {
        // Say what kept it, so a quit that hangs can be told from a slow one.
        std::fprintf(stderr, "The program didn't end within %d ms (times the patience); its output:\n%s\n",
            timeoutMs, qPrintable(output()));
        printThreads();
        return std::nullopt;
    }
    // A crashed or killed process gives nullopt, even though it has an exit code.
    if (m_process.exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    return m_process.exitCode();
}

void ProgramRun::terminate()
{
    // On Unix this sends SIGTERM, leaving the program a chance to quit in its own way.
    m_process.terminate();
}

QString ProgramRun::output()
{
    // readAll drains the channel, so each call returns only the output since the previous call,
    // including calls made by the failure reports.
    return QString::fromUtf8(m_process.readAll());
}

namespace {

void saveShot(const QImage& image, const QString& name)
{
    // A shot is saved only when QH_E2E_SHOTS is set and a name is given. The polls in
    // waitForStillScreen pass an empty name, so they save nothing.
    const QString folder = qEnvironmentVariable("QH_E2E_SHOTS");
    if (!folder.isEmpty() && !name.isEmpty()) {
        QDir().mkpath(folder);
        image.save(QDir(folder).filePath(name + QStringLiteral(".png")));
    }
}

// How many pixels of two pictures of one size differ, counting no further than `beyond`.
int differingPixels(const QImage& one, const QImage& other, int beyond)
{
    int differing = 0;
    // The limit is checked once per row, so the count can pass beyond by up to one row's worth.
    // Callers only test whether it is greater than beyond. Both images must have the same size and
    // a 32-bit format.
    for (int y = 0; y < one.height() && differing <= beyond; ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(one.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(other.constScanLine(y));
        for (int x = 0; x < one.width(); ++x)
            differing += a[x] != b[x] ? 1 : 0;
    }
    return differing;
}

bool flat(const QImage& picture)
{
    // Reading pixel (0,0) needs a non-empty picture; the only caller passes a part that has
    // already been clipped and found non-empty.
    const QRgb first = picture.pixel(0, 0);
    for (int y = 0; y < picture.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            if (line[x] != first)
                return false;
    }
    return true;
}

} // namespace

QImage screenshot(const QString& name)
{
    // Window 0 grabs the whole root of the primary screen, which is the X display this test
    // process is connected to.
    const QImage image = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    saveShot(image, name);
    return image;
}

std::optional<QImage> waitForStillScreen(const QRect& area, const StillScreen& wait)
{
    QImage screen;
    QImage seen;
    QElapsedTimer since;
    const bool still = waitUntil(
        [&] {
            screen = screenshot(QString());
            // An area lying wholly off the screen never counts as still, so the wait runs until it
            // times out.
            const QRect inside = area.intersected(screen.rect());
            if (inside.isEmpty())
                return false;
            const QImage part = screen.copy(inside).convertToFormat(QImage::Format_RGB32);
            // On the first look seen is null and its size differs, which starts the clock. With
            // moving = 50, a look with 50 changed pixels still counts as still, but 51 restarts
            // the clock.
            if (seen.size() != part.size() || differingPixels(seen, part, wait.moving) > wait.moving) {
                seen = part;
                since.start();
                return false;
            }
            seen = part;
            // With stillMs = 300 and looks about 40 ms apart, roughly eight matching looks in a
            // row are needed before flat() and ready are tried.
            return since.elapsed() >= wait.stillMs && !flat(part) && (!wait.ready || wait.ready(screen));
        },
        wait.timeoutMs);
    // The last screenshot taken is saved whether or not the wait succeeded.
    saveShot(screen, wait.name);
    if (!still) {
        std::fprintf(stderr,
            "The screen at %d,%d %dx%d didn't stand still%s within %d ms (times the patience)\n", area.x(),
            area.y(), area.width(), area.height(), wait.ready ? " and ready" : "", wait.timeoutMs);
        return std::nullopt;
    }
    return screen;
}

int countPixels(const QImage& screen, const QRect& area, const std::function<bool(const QColor&)>& test)
{
    int count = 0;
    const QRect inside = area.intersected(screen.rect());
    // QRect's bottom() and right() are the last row and column themselves, so the loops include
    // them.
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += test(screen.pixelColor(x, y)) ? 1 : 0;
    return count;
}

int pixelsNear(const QImage& screen, const QRect& area, const QColor& colour, int tolerance)
{
    return countPixels(screen, area, [&](const QColor& c) {
        // The comparison is strict, so a tolerance of 6 accepts channel differences from 0 to 5.
        return std::abs(c.red() - colour.red()) < tolerance
            && std::abs(c.green() - colour.green()) < tolerance
            && std::abs(c.blue() - colour.blue()) < tolerance;
    });
}

int changedPixels(const QImage& before, const QImage& after, const QRect& area, int tolerance)
{
    int changed = 0;
    const QRect inside = area.intersected(before.rect()).intersected(after.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb a = before.pixel(x, y);
            const QRgb b = after.pixel(x, y);
            // The largest channel difference must exceed the tolerance: with 24, a difference of
            // 25 counts and 24 does not.
            changed += std::max({ std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                           std::abs(qBlue(a) - qBlue(b)) })
                    > tolerance
                ? 1
                : 0;
        }
    }
    return changed;
}

bool isCopper(const QColor& c)
{
    // The colour (200, 120, 100) passes: red is above 150, red minus blue is 100, and green 120
    // lies between 80 and 180. The colour (200, 190, 100) fails because its green is not below
    // 180.
    return c.red() > 150 && c.red() - c.blue() > 70 && c.green() > 80 && c.green() < c.red() - 20;
}

} // namespace qh::e2e
