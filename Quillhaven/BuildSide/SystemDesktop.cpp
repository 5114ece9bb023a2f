/*
 * Opens web pages in the browser the desktop names, and reveals files through FileReveal.
 * openInBrowser works on the task runner. browserEntry asks xdg-settings, then xdg-mime for the
 * https handler, and reads that desktop entry. browserCommand turns the entry's Exec line into a
 * program and arguments with the address in place, and the program is started detached. The answer
 * comes back to this object, where a failure reaches the caller's callback with noBrowserText.
 */
#include "BuildSide/SystemDesktop.h"

#include "Export/FileReveal.h"
#include "Support/TaskRunner.h"
#include "Support/ThreadGuard.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace qh {

namespace {

// The words of an Exec line: blanks separate them, double quotes keep blanks and take
// backslash escapes.
QStringList execWords(const QString& line)
{
    QStringList words;
    QString word;
    bool quoted = false;
    // any marks that a quote opened, so an empty quoted word "" still counts as a word; runs of
    // blanks give no empty words.
    bool any = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            // A backslash escapes the next character only inside quotes, and one at the very end
            // of the line is kept as it is; outside quotes a backslash is an ordinary character.
            if (c == u'\\' && i + 1 < line.size()) {
                word += line.at(++i);
            } else if (c == u'"') {
                quoted = false;
            } else {
                word += c;
            }
        } else if (c == u'"') {
            quoted = true;
            any = true;
        } else if (c.isSpace()) {
            if (any || !word.isEmpty())
                words.append(word);
            word.clear();
            any = false;
        } else {
            word += c;
        }
    }
    if (any || !word.isEmpty())
        words.append(word);
    // Example: the line a "b c" "" gives the words a, b c and an empty word; an unclosed quote
    // keeps the rest of the line in one word.
    return words;
}

// The desktop entry of the desktop's web browser, read from the data folders; empty
// when none is named or found. Runs child processes: only on the task runner.
QString browserEntry()
{
    ThreadGuard::offGuiThread("SystemDesktop::browserEntry");
    QProcess query;
    query.start(
        QStringLiteral("xdg-settings"), { QStringLiteral("get"), QStringLiteral("default-web-browser") });
    QString id;
    // Each query waits up to five seconds. A failure, a timeout or an empty answer leads to the
    // MIME handler query, and if that also fails, to no entry.
    if (query.waitForFinished(5000) && query.exitCode() == 0)
        id = QString::fromUtf8(query.readAllStandardOutput()).trimmed();
    if (id.isEmpty()) {
        QProcess mime;
        mime.start(QStringLiteral("xdg-mime"),
            { QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/https") });
        if (mime.waitForFinished(5000) && mime.exitCode() == 0)
            id = QString::fromUtf8(mime.readAllStandardOutput()).trimmed();
    }
    // An id containing a slash, or one not ending in .desktop, is rejected, so locate only looks
    // up a plain file name in the applications folders.
    if (id.isEmpty() || id.contains(u'/') || !id.endsWith(QLatin1String(".desktop")))
        return {};
    const QString path
        = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, id, QStandardPaths::LocateFile);
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace

SystemDesktop::SystemDesktop(TaskRunner& runner)
    : m_runner(runner)
{
}

QString SystemDesktop::noBrowserText()
{
    return QStringLiteral("Couldn't find a web browser to open the page in.");
}

QStringList SystemDesktop::browserCommand(const QString& desktopEntry, const QUrl& page)
{
    bool inEntry = false;
    QString exec;
    for (const QString& raw : desktopEntry.split(u'\n')) {
        const QString line = raw.trimmed();
        // Only the first Exec key in the [Desktop Entry] group counts; Exec lines in other groups,
        // such as actions, are passed over.
        if (line.startsWith(u'['))
            inEntry = line == QLatin1String("[Desktop Entry]");
        else if (inEntry && line.startsWith(QLatin1String("Exec="))) {
            exec = line.mid(5);
            break;
        }
    }
    const QStringList words = execWords(exec);
    if (words.isEmpty())
        return {};
    // The address goes out percent-encoded in full, for example with a space written as %20.
    const QString address = page.toString(QUrl::FullyEncoded);
    QStringList command;
    bool placed = false;
    for (const QString& word : words) {
        static const QStringList takesPage { QStringLiteral("%u"), QStringLiteral("%U"), QStringLiteral("%f"),
            QStringLiteral("%F") };
        // A field code counts only as a whole word; one inside a longer word is passed on as
        // written. Example: "firefox %u %F" gives firefox followed by the address once.
        if (takesPage.contains(word)) {
            if (!placed)
                command.append(address);
            placed = true;
            continue;
        }
        // Other field codes (%i, %c, %k …) name things a browser needn't be told.
        if (word.size() == 2 && word.front() == u'%')
            continue;
        QString plain = word;
        plain.replace(QLatin1String("%%"), QLatin1String("%"));
        command.append(plain);
    }
    if (!placed)
        command.append(address);
    return command;
}

void SystemDesktop::openInBrowser(const QUrl& page, Failed failed)
{
    m_runner.runFor(
        &m_life,
        [page] {
            const QStringList command = browserCommand(browserEntry(), page);
            // Returns false when no command was found or when the program couldn't be started.
            return !command.isEmpty() && QProcess::startDetached(command.front(), command.mid(1));
        },
        [failed = std::move(failed)](bool started) {
            if (!started && failed)
                failed(noBrowserText());
        });
}

void SystemDesktop::reveal(const QString& file)
{
    FileReveal::show(file);
}

void SystemDesktop::revealFolder(const QString& folder)
{
    FileReveal::showFolder(folder);
}

} // namespace qh
