/*
 * Turns a BuildRun into short display text: card lines, kicker, outcome label, page path and
 * loadable address, latest plan and durations. page picks the run's page from its preview or its
 * changed HTML files. cardLines passes that page through shareable, and pageURL resolves it
 * against the run's folder. outcomeLabel consults BuildVerdict::effective only for done runs.
 * Every function is a free function with no shared state, so they can be called in any order.
 */
#include "Model/BuildRunSummary.h"

#include "Model/BuildVerdict.h"

#include <QDir>
#include <QUrl>

#include <cmath>

namespace qh::BuildRunSummary {

namespace {

// How many changed files changesLine names before summing up the rest; 11 changes name 8, then ",
// and 3 more".
constexpr qsizetype namedChanges = 8;

// The last component of a path, ignoring a trailing separator; the whole path when
// there is none.
QString lastComponent(const QString& path)
{
    QStringView view(path);
    // The size check keeps a lone "/" from being chopped to nothing; "a/b/" becomes "a/b", while
    // "/" stays and gets an empty last part, so the whole path is returned.
    while (view.size() > 1 && view.endsWith(QLatin1Char('/')))
        view.chop(1);
    // With no separator lastIndexOf gives -1, so mid(0) keeps the whole view.
    const QString last = view.mid(view.lastIndexOf(QLatin1Char('/')) + 1).toString();
    return last.isEmpty() ? path : last;
}

bool isHtml(const QString& path)
{
    const QString name = lastComponent(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot at 0 or none at all is not an extension, so ".html" alone or "README" is not a page.
    if (dot <= 0)
        return false;
    const QString extension = name.mid(dot + 1).toLower();
    return extension == QLatin1String("html") || extension == QLatin1String("htm");
}

bool isAddress(const QString& page)
{
    for (const char* scheme : { "http://", "https://", "file://" }) {
        if (page.startsWith(QLatin1String(scheme), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QString changeName(const FileChange& change)
{
    QString name = lastComponent(change.path);
    if (change.kind == FileChange::Kind::Added)
        name += QStringLiteral(" (new)");
    else if (change.kind == FileChange::Kind::Deleted)
        name += QStringLiteral(" (deleted)");
    return name;
}

QString changesLine(const BuildRun& run)
{
    const qsizetype count = run.changes.size();
    // One change reads "Changed 1 file", three read "Changed 3 files".
    QString line = QStringLiteral("Changed %1 file%2").arg(count).arg(count == 1 ? "" : "s");
    if (run.undone)
        line += QStringLiteral(", since undone");
    QStringList names;
    for (qsizetype i = 0; i < std::min(count, namedChanges); ++i)
        names.append(changeName(run.changes.at(i)));
    // The colon is always added; cardLines calls this only when there are changes.
    line += QStringLiteral(": ") + names.join(QStringLiteral(", "));
    if (count > namedChanges)
        line += QStringLiteral(", and %1 more").arg(count - namedChanges);
    return line;
}

bool isLocalHost(const QString& host)
{
    const QString lower = host.toLower();
    return lower == QLatin1String("localhost") || lower.endsWith(QLatin1String(".localhost"))
        || lower.startsWith(QLatin1String("127.")) || lower == QLatin1String("0.0.0.0")
        || lower == QLatin1String("::1");
}

} // namespace

QList<QString> cardLines(const BuildRun& run)
{
    QList<QString> lines;
    // Lines come in a fixed order: notes, then changes, then page. The page line is added only
    // when shareable yields a name, so pages on local servers are left out.
    if (!run.notes.isEmpty())
        lines.append(QStringLiteral("Worth knowing: ") + run.notes.join(QStringLiteral(" · ")));
    if (!run.changes.isEmpty())
        lines.append(changesLine(run));
    if (const auto made = page(run)) {
        if (const auto shared = shareable(*made))
            lines.append(QStringLiteral("Page: ") + *shared);
    }
    return lines;
}

QString cardKicker(const BuildRun& run)
{
    // Queued and Running fall through to "still building", as does any value outside the enum.
    switch (run.status) {
    case BuildRun::Status::Done:
        return QStringLiteral("built with ") + agentDisplayName(run.agent);
    case BuildRun::Status::Failed:
        return agentDisplayName(run.agent) + QStringLiteral(" couldn't finish");
    case BuildRun::Status::Stopped:
        return QStringLiteral("stopped");
    case BuildRun::Status::Queued:
    case BuildRun::Status::Running:
        break;
    }
    return QStringLiteral("still building");
}

std::optional<QString> page(const BuildRun& run)
{
    const bool hasPreview = run.preview.has_value();
    // Only a done run, or a running run that already has a preview, can have a page. Queued,
    // failed and stopped runs get nothing.
    if (!(run.status == BuildRun::Status::Done || (run.status == BuildRun::Status::Running && hasPreview)))
        return std::nullopt;
    if (hasPreview) {
        const QString preview = run.preview->trimmed();
        // A blank preview, or one that is neither an address nor an HTML file, is passed over in
        // favour of the changed files.
        if (!preview.isEmpty() && (isAddress(preview) || isHtml(preview)))
            return preview;
    }
    std::optional<QString> first;
    for (const FileChange& change : run.changes) {
        // Deleted and non-HTML files are skipped. Any index.html, in any case, wins at once;
        // otherwise the first HTML file in change order is used. With [about.html,
        // site/Index.HTML], site/Index.HTML is chosen.
        if (change.kind == FileChange::Kind::Deleted || !isHtml(change.path))
            continue;
        if (lastComponent(change.path).toLower() == QLatin1String("index.html"))
            return change.path;
        if (!first)
            first = change.path;
    }
    return first;
}

std::optional<QString> shareable(const QString& page)
{
    const QString lower = page.toLower();
    if (lower.startsWith(QLatin1String("file://"))) {
        const QUrl url(page);
        if (!url.isValid())
            return std::nullopt;
        return lastComponent(url.path());
    }
    if (lower.startsWith(QLatin1String("http://")) || lower.startsWith(QLatin1String("https://"))) {
        const QUrl url(page);
        // Invalid addresses, addresses with no host and local ones give nothing.
        if (!url.isValid() || url.host().isEmpty() || isLocalHost(url.host()))
            return std::nullopt;
        return page;
    }
    // An absolute path is cut down to its file name; relative paths and anything else are returned
    // unchanged.
    if (page.startsWith(QLatin1Char('/')))
        return lastComponent(page);
    return page;
}

QString outcomeLabel(const BuildRun& run)
{
    switch (run.status) {
    case BuildRun::Status::Queued:
        return QStringLiteral("Queued");
    case BuildRun::Status::Running:
        return QStringLiteral("Working");
    case BuildRun::Status::Failed:
        return QStringLiteral("Needs attention");
    case BuildRun::Status::Stopped:
        return QStringLiteral("Stopped");
    case BuildRun::Status::Done:
        break;
    }
    // Only Done reaches the verdict, which supplies the finer labels.
    return verificationLabel(BuildVerdict::effective(run));
}

std::optional<QUrl> pageURL(const BuildRun& run)
{
    const auto made = page(run);
    if (!made)
        return std::nullopt;
    if (isAddress(*made)) {
        // Strict parsing rejects a malformed address instead of letting it be repaired.
        const QUrl url(*made, QUrl::StrictMode);
        if (!url.isValid())
            return std::nullopt;
        return url;
    }
    QString path = *made;
    // A relative page is joined under the folder and then cleaned. Folder "/p/site" with
    // "out/../index.html" gives "/p/site/index.html".
    if (!path.startsWith(QLatin1Char('/'))) {
        if (run.folder.isEmpty())
            return std::nullopt;
        path = run.folder + QLatin1Char('/') + path;
    }
    return QUrl::fromLocalFile(QDir::cleanPath(path));
}

std::optional<QList<PlanItem>> plan(const BuildRun& run)
{
    // Scanned from the end so the latest plan step wins. Its plan is returned as it stands, which
    // may itself be absent.
    for (auto it = run.steps.crbegin(); it != run.steps.crend(); ++it) {
        if (it->kind == BuildStep::Kind::Plan)
            return it->plan;
    }
    return std::nullopt;
}

namespace {

// Out-of-range times never come from a run's dates; they read as the nearest end.
qint64 wholeSeconds(double seconds, bool rounded)
{
    // NaN, infinity, zero and negative values all read as 0.
    if (!std::isfinite(seconds) || seconds <= 0)
        return 0;
    const double whole = rounded ? std::round(seconds) : std::trunc(seconds);
    // Capped at 9e15 so the cast to qint64 cannot overflow.
    return whole >= 9.0e15 ? qint64(9.0e15) : qint64(whole);
}

} // namespace

QString clock(double seconds)
{
    // Truncated, so 59.9 reads "0:59".
    const qint64 total = wholeSeconds(seconds, false);
    const qint64 minutes = total / 60 % 60;
    const qint64 rest = total % 60;
    if (total >= 3600)
        return QString::asprintf("%lld:%02lld:%02lld", total / 3600, minutes, rest);
    return QString::asprintf("%lld:%02lld", total / 60, rest);
}

QString spoken(double seconds)
{
    // Rounded, so 59.6 becomes 60 and reads "1m".
    const qint64 total = wholeSeconds(seconds, true);
    if (total < 60)
        return QStringLiteral("%1s").arg(total);
    if (total < 3600) {
        const qint64 rest = total % 60;
        return rest == 0 ? QStringLiteral("%1m").arg(total / 60)
                         : QStringLiteral("%1m %2s").arg(total / 60).arg(rest);
    }
    // From an hour on, seconds are dropped: 3725 gives "1h 2m".
    return QStringLiteral("%1h %2m").arg(total / 3600).arg(total / 60 % 60);
}

} // namespace qh::BuildRunSummary
