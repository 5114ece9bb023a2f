/*
 * Opens, reveals and follows up on the pages a build run made. openPreview and revealChange check
 * paths on the task runner, since they touch the disk, then act through the desktop on the GUI
 * thread while m_life lives. `opening` resolves a target to a web address, or to a local page file
 * inside the run's folder, or else to the notice that says why not. fixPage and askAboutPage turn
 * the previews' reported issues or picked element into a prompt and pass it on through the
 * continue callback.
 */
#include "BuildSide/PageActions.h"

#include "BuildSide/BuildDesktop.h"
#include "Model/BuildRunSummary.h"
#include "Session/ProjectSession.h"
#include "Session/SessionHost.h"
#include "Support/TaskRunner.h"
#include "Support/Text.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace qh {

namespace {

// At most this many issues are listed in a fix request; the rest are left out but still counted in
// the label.
constexpr qsizetype listedProblems = 12;
constexpr int elementTextWords = 30;

bool isWebAddress(const QString& target)
{
    // Case-insensitive, so an upper-case scheme counts too; any other target is treated as a path.
    return target.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || target.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

bool isWebPageFile(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    // Judged by suffix alone, lower-cased: PAGE.HTML passes.
    return suffix == QLatin1String("html") || suffix == QLatin1String("htm") || suffix == QLatin1String("svg")
        || suffix == QLatin1String("xhtml");
}

// `path` resolved, when it exists and lies strictly inside the resolved `root`.
std::optional<QString> inside(const QString& root, const QString& path)
{
    // canonicalFilePath is empty for a missing file, so a missing path fails here.
    const QString resolved = QFileInfo(path).canonicalFilePath();
    if (root.isEmpty() || resolved.isEmpty())
        return std::nullopt;
    // The slash keeps /a/site-old/x from passing as inside /a/site, and the root itself never
    // passes.
    const QString prefix = root == QLatin1String("/") ? root : root + u'/';
    if (!resolved.startsWith(prefix))
        return std::nullopt;
    return resolved;
}

// The path a target names on disk: a file address's path, an absolute path as it is, a
// relative one under the folder.
QString pathOf(const QString& folder, const QString& target)
{
    if (target.startsWith(QLatin1String("file://"), Qt::CaseInsensitive))
        return QUrl(target).toLocalFile();
    if (QDir::isAbsolutePath(target))
        return target;
    return QDir(folder).filePath(target);
}

// Hands `work`'s answer back to the GUI thread while `life` lives.
template<class Result>
void offThread(
    TaskRunner& runner, QObject* life, std::function<Result()> work, std::function<void(Result)> then)
{
    // Callers name Result explicitly, since lambdas alone can't deduce it for std::function.
    runner.runFor(life, std::move(work), std::move(then));
}

} // namespace

PageActions::PageActions(PagePreviews& previews, TaskRunner& runner, BuildDesktop& desktop, Continue follow)
    : m_previews(previews)
    , m_runner(runner)
    , m_desktop(desktop)
    , m_continue(std::move(follow))
{
}

QString PageActions::missingText(const QString& target)
{
    return QStringLiteral("Couldn't find ") + target + QStringLiteral(" in the folder.");
}

QString PageActions::outsideText()
{
    return QStringLiteral("This page lies outside the run's folder, so Quillhaven won't open it.");
}

QString PageActions::notPageText()
{
    return QStringLiteral("Only web pages open in the browser: .html, .htm, .svg or .xhtml files.");
}

std::optional<QString> PageActions::pageOf(const BuildRun& run)
{
    if (run.folder.isEmpty())
        return std::nullopt;
    return BuildRunSummary::page(run);
}

std::optional<QString> PageActions::pageOfCard(const Project& deck, const QUuid& cardID)
{
    const Card* card = deck.cards.find(cardID);
    return card && card->build ? BuildRunSummary::page(*card->build) : std::nullopt;
}

PageActions::Opening PageActions::opening(const QString& folder, const QString& target)
{
    if (isWebAddress(target)) {
        const QUrl address(target, QUrl::StrictMode);
        // A web address needs a host: one with none, or one that fails strict parsing, gets the
        // missing text.
        if (address.isValid() && !address.host().isEmpty())
            return { address, std::nullopt };
        return { std::nullopt, missingText(target) };
    }
    const QString path = pathOf(folder, target);
    if (!QFileInfo::exists(path))
        return { std::nullopt, missingText(target) };
    // Both sides are resolved, so a link inside the folder that leads out of it is refused.
    const std::optional<QString> resolved = inside(QFileInfo(folder).canonicalFilePath(), path);
    if (!resolved)
        return { std::nullopt, outsideText() };
    // The file as its links lead: a link named page.html that leads to a script is no page.
    if (!isWebPageFile(*resolved) || !QFileInfo(*resolved).isFile())
        return { std::nullopt, notPageText() };
    return { QUrl::fromLocalFile(*resolved), std::nullopt };
}

QString PageActions::revealed(const QString& folder, const QString& path)
{
    const QString root = QFileInfo(folder).canonicalFilePath();
    // Anything that doesn't resolve inside the folder, a missing file included, falls back to the
    // folder itself.
    if (QDir::isAbsolutePath(path))
        return inside(root, path).value_or(folder);
    return inside(root, QDir(folder).filePath(path)).value_or(folder);
}

void PageActions::openPreview(ProjectSession& session, const QUuid& cardID)
{
    const Card* card = session.project().cards.find(cardID);
    if (!card || !card->build || card->build->folder.isEmpty())
        return;
    const BuildRun& run = *card->build;
    // A blank preview counts as none and falls back to the run's page from its summary.
    const QString preview = run.preview.value_or(QString()).trimmed();
    const std::optional<QString> target = preview.isEmpty() ? BuildRunSummary::page(run) : preview;
    if (!target)
        return;
    QPointer<ProjectSession> held(&session);
    // A raw pointer is enough here, since the reply only runs while m_life, owned by this object,
    // lives.
    BuildDesktop* desktop = &m_desktop;
    offThread<Opening>(
        m_runner, &m_life, [folder = run.folder, target = *target] { return opening(folder, target); },
        [held, desktop](const Opening& opened) {
            if (opened.page) {
                // The browser's failure reason reaches the person only if the session still
                // exists.
                desktop->openInBrowser(*opened.page, [held](const QString& reason) {
                    if (held)
                        held->notify(reason);
                });
            } else if (held && opened.notice) {
                held->notify(*opened.notice);
            }
        });
}

void PageActions::revealChange(ProjectSession& session, const QUuid& cardID, const QString& path)
{
    const Card* card = session.project().cards.find(cardID);
    if (!card || !card->build || card->build->folder.isEmpty())
        return;
    const QString folder = card->build->folder;
    BuildDesktop* desktop = &m_desktop;
    offThread<QString>(
        m_runner, &m_life, [folder, path] { return revealed(folder, path); },
        [desktop, folder](const QString& shown) {
            // `revealed` returns the folder itself as its fallback, so equality means the folder
            // is revealed rather than a file in it.
            if (shown == folder)
                desktop->revealFolder(folder);
            else
                desktop->reveal(shown);
        });
}

QString PageActions::fixLabel(qsizetype problems)
{
    // E.g. 1 gives "Fix the problem on the page"; 3 gives "Fix the 3 problems on the page".
    return QStringLiteral("Fix ")
        + (problems == 1 ? QStringLiteral("the problem") : QStringLiteral("the %1 problems").arg(problems))
        + QStringLiteral(" on the page");
}

QString PageActions::fixText(const QString& page, const QList<PagePreviews::Issue>& issues)
{
    QStringList lines;
    // E.g. 15 issues: lines for the first 12 only, while "them" and the label still count 15.
    for (qsizetype i = 0; i < std::min(issues.size(), listedProblems); ++i) {
        const PagePreviews::Issue& issue = issues.at(i);
        QString line = QStringLiteral("- ") + issue.message;
        if (issue.source)
            line += QStringLiteral(" (") + *issue.source + u')';
        lines.append(line);
    }
    return QStringLiteral("What the page ") + page + QStringLiteral(" reported when it was opened:\n")
        + lines.join(u'\n') + QStringLiteral("\nFind what causes ")
        + (issues.size() == 1 ? QStringLiteral("it") : QStringLiteral("them"))
        + QStringLiteral(
            ". If something comes from outside the project and can't be fixed here, say so in notes.");
}

QString PageActions::askText(const QString& page, const PagePreviews::Element& element)
{
    const QString fence = QStringLiteral("```");
    // The prompt names the selector, the tag, the clipped text and a fenced start of the element's
    // HTML; the text line is left out when it collapses to nothing.
    QString text = QStringLiteral("They said this while pointing at an element on the page ") + page
        + QStringLiteral(":\n- selector: `") + element.selector + QStringLiteral("`\n- element: <")
        + element.tag + u'>';
    // Whitespace is collapsed first, then the text is clipped by elementTextWords.
    const QString shown = Text::clip(Text::collapse(element.text), elementTextWords);
    if (!shown.isEmpty())
        text += QStringLiteral("\n- its text: \u201C") + shown + QStringLiteral("\u201D");
    text += QStringLiteral("\n- its HTML (start):\n") + fence + QStringLiteral("html\n") + element.html
        + u'\n' + fence
        + QStringLiteral("\nChange that element as asked. Leave the rest of the page as it is unless the "
                         "request needs more.");
    return text;
}

void PageActions::fixPage(ProjectSession& session, const QUuid& cardID)
{
    // An unknown card gets an empty list from value(), so no request is made.
    const QList<PagePreviews::Issue> issues = m_previews.issues().value(cardID);
    if (issues.isEmpty())
        return;
    const std::optional<QString> page = pageOfCard(session.project(), cardID);
    if (!page)
        return;
    const QString label = fixLabel(issues.size());
    // The label is passed twice, as askAboutPage passes the request twice.
    m_continue(session, cardID, label, label, fixText(*page, issues));
}

void PageActions::askAboutPage(ProjectSession& session, const QUuid& cardID, const QString& request)
{
    const auto picked = m_previews.picked().constFind(cardID);
    if (picked == m_previews.picked().cend())
        return;
    const std::optional<QString> page = pageOfCard(session.project(), cardID);
    if (!page)
        return;
    const QString text = askText(*page, *picked);
    // Pointing stops only after the element has been read into the prompt text.
    m_previews.stopPointing(cardID);
    m_continue(session, cardID, request, request, text);
}

} // namespace qh
