#pragma once

#include "support/AgentModelDouble.h"

#include <QColor>
#include <QImage>
#include <QJsonObject>
#include <QProcess>
#include <QRect>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <optional>

namespace qh::e2e {

// Polls `done` (letting this program's own events run) until it holds or `timeoutMs`
// times the patience factor passes; true when it held.
bool waitUntil(const std::function<bool()>& done, int timeoutMs);

// Runs xdotool with the arguments; its trimmed output, or nothing when it failed.
std::optional<QString> xdotool(const QStringList& arguments);

// A home of its own for the program: HOME, the XDG folders and the library in a
// temporary folder, the settings file where the program reads it, no splash.
class ProgramHome {
public:
    ProgramHome();

    QString libraryPath() const;
    QString settingsPath() const;
    QString path(const QString& name) const { return m_root.filePath(name); }
    QProcessEnvironment environment() const;
    void writeSettings(const QJsonObject& settings) const;
    // The program's environment variable set to the value, or left out when there is none.
    void setVariable(const QString& name, const std::optional<QString>& value);
    // Builds against the model double: Claude Code's first-run settings in the home, a
    // login profile whose PATH holds the pinned agent programs and Node.js (the program
    // finds agents on its login shell's PATH), and the double's address and key in the
    // environment the agents inherit.
    void useAgentModel(const test::AgentModelDouble& model);
    // A new, empty folder to build in, outside the folders the program refuses (the home
    // folder and those directly in it); its path with links resolved.
    QString workspace(const QString& name) const;

private:
    QTemporaryDir m_root;
    QList<std::pair<QString, std::optional<QString>>> m_variables;
};

// One run of the program under the test's X server.
class ProgramRun {
public:
    ProgramRun(const ProgramHome& home, const QStringList& arguments = {});
    ~ProgramRun();

    // Waits for the main window to be mapped; its X window id.
    std::optional<QString> waitForWindow(int timeoutMs = 20000);
    // Gives the window the keyboard focus and presses the keys ("ctrl+q").
    bool press(const QString& keys);
    // The window's frame on the screen.
    std::optional<QRect> windowGeometry() const;
    // Waits for the process to end; its exit code, or nothing when it didn't end normally.
    std::optional<int> waitForExit(int timeoutMs = 15000);
    void terminate();
    QString output();

private:
    // Every thread's stack, printed with gdb when it is there; for a program that hangs.
    void printThreads();

    QProcess m_process;
    QString m_window;
};

// The whole screen, saved as `name` in the screenshot folder (not saved without a name).
QImage screenshot(const QString& name);

// What a step waits for before its next key or click when the program gives no sign of
// its own: the screen standing still. Looks at `area` (clipped to the screen) again and
// again until it has shown the same pixels for `stillMs` (longer than the pause before a
// camera's glide or a card's entrance starts), is not one flat colour (a window not yet
// painted) and `ready`, when given, holds for the whole screen. A working build never
// stands still (its streak, its dot and the pill's dot move all the time): `moving`
// pixels may change between looks there. The screen as it stood, saved as `name` (even
// when the wait fails), or nothing when it kept moving for `timeoutMs` times the patience.
struct StillScreen {
    QString name = {};
    int timeoutMs = 10000;
    std::function<bool(const QImage& screen)> ready = {};
    int moving = 0;
    int stillMs = 300;
};
std::optional<QImage> waitForStillScreen(const QRect& area, const StillScreen& wait = {});

// How many pixels of `area` (clipped to the screen) pass `test`.
int countPixels(const QImage& screen, const QRect& area, const std::function<bool(const QColor&)>& test);
// How many pixels of `area` are within `tolerance` of `colour` in each channel.
int pixelsNear(const QImage& screen, const QRect& area, const QColor& colour, int tolerance = 6);
// How many pixels of `area` (clipped to both) differ between two screenshots by more than
// `tolerance` in some channel.
int changedPixels(const QImage& before, const QImage& after, const QRect& area, int tolerance = 24);
// The program's copper (the working streak, the kicker, the chips, the pill's dot): a warm,
// clearly red-over-blue pixel.
bool isCopper(const QColor& c);

} // namespace qh::e2e
