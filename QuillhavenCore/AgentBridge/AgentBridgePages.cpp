/*
 * Turns an agent's page request into either a page it may see or a refusal, then either captures
 * that page or puts its name on the person's card. pageTarget accepts only http or https URLs that
 * DevServerPlan::isLocal allows, or existing files strictly inside the run's folder, with links
 * resolved on both sides by resolvedPagePath. look adds viewport and script options from pageLook,
 * hands a request to the camera and turns the shot into a tool result. show answers at once
 * without capturing.
 */
#include "AgentBridge/AgentBridge.h"

#include "AgentTools/StepText.h"
#include "AgentTools/ToolArguments.h"
#include "BuildMode/DevServerPlan.h"

#include <QDir>
#include <QFileInfo>

namespace qh {

namespace {

// A path with its links resolved as far as it exists.
QString resolvedPagePath(const QString& path)
{
    QString existing = QDir::cleanPath(path);
    QString rest;
    while (!existing.isEmpty()) {
        const QString canonical = QFileInfo(existing).canonicalFilePath();
        if (!canonical.isEmpty())
            return rest.isEmpty() ? canonical : QDir::cleanPath(canonical + u'/' + rest);
        const qsizetype slash = existing.lastIndexOf(u'/');
        // A slash in first place ends the loop before it would test an empty path. A relative path
        // with no slash left ends it too.
        if (slash <= 0)
            break;
        rest = rest.isEmpty() ? existing.mid(slash + 1) : existing.mid(slash + 1) + u'/' + rest;
        existing = existing.left(slash);
    }
    return QDir::cleanPath(path);
}

// A missing value gives the fallback; a given one is clamped, so a width of 5000 becomes 2560 and
// a width of 100 becomes 240.
int clamped(const QJsonObject& arguments, const QString& key, int fallback, int low, int high)
{
    const std::optional<qint64> given = ToolArguments::integer(arguments, key);
    if (!given)
        return fallback;
    return int(std::clamp<qint64>(*given, low, high));
}

} // namespace

AgentBridge::PageTarget AgentBridge::pageTarget(
    const std::optional<QString>& page, const std::optional<QString>& shown, const QString& folder)
{
    // An explicit page wins over the run's shown preview, and index.html is used when neither is
    // given.
    const QString text = page ? *page : shown ? *shown : QStringLiteral("index.html");
    const QString lower = text.toLower();
    if (lower.startsWith(QLatin1String("http://")) || lower.startsWith(QLatin1String("https://"))) {
        const QUrl address(text, QUrl::StrictMode);
        if (address.isValid() && DevServerPlan::isLocal(address))
            return address;
        return QStringLiteral(
            "Only pages in the working folder or on this computer (localhost) can be shown.");
    }
    const QString outside = text + QStringLiteral(" is outside the working folder.");
    // A blank folder, or text containing a NUL character, is refused as outside.
    if (folder.trimmed().isEmpty() || text.contains(QChar(0)))
        return outside;
    const QString root = resolvedPagePath(folder);
    // Absolute text is taken as it stands; relative text is joined to the folder. With root
    // /srv/site, "../x.html" resolves to /srv/x.html and is refused. The folder itself lacks the
    // trailing slash, so it is refused too.
    const QString candidate = resolvedPagePath(text.startsWith(u'/') ? text : root + u'/' + text);
    if (!candidate.startsWith(root + u'/'))
        return outside;
    if (!QFileInfo::exists(candidate))
        return QStringLiteral("There's no ") + text + QStringLiteral(" in the working folder yet.");
    return QUrl::fromLocalFile(candidate);
}

AgentBridge::PageLook AgentBridge::pageLook(const QJsonObject& arguments)
{
    PageLook look;
    look.width = clamped(arguments, QStringLiteral("width"), 1280, 240, 2560);
    look.height = clamped(arguments, QStringLiteral("height"), 800, 200, 2000);
    look.fullPage = ToolArguments::boolean(arguments, QStringLiteral("full_page"));
    look.script = ToolArguments::string(arguments, QStringLiteral("script"));
    look.waitMs = clamped(arguments, QStringLiteral("wait_ms"), 700, 0, 8000);
    return look;
}

QString AgentBridge::pageName(const QUrl& target, const QString& folder)
{
    if (!target.isLocalFile())
        return target.toString();
    return StepText::relative(target.toLocalFile(), resolvedPagePath(folder));
}

// The first line is either the failure or the page name with its size and title. Reported problems
// and any script result follow, and the image is attached only to a successful shot.
AgentToolResult AgentBridge::lookAnswer(const QString& name, const PageCapture::Shot& shot)
{
    QStringList lines;
    if (shot.failure) {
        lines.append(*shot.failure);
    } else {
        QString first = name
            + QStringLiteral(" at %1×%2 CSS px")
                  .arg(qRound64(shot.size.width()))
                  .arg(qRound64(shot.size.height()));
        if (!shot.title.isEmpty())
            first += QStringLiteral(", titled “") + shot.title + QStringLiteral("”");
        lines.append(first + u'.');
    }
    if (!shot.problems.isEmpty()) {
        QStringList listed;
        for (const QString& problem : shot.problems)
            listed.append(QStringLiteral("- ") + problem);
        lines.append(QStringLiteral("The page reported:\n") + listed.join(u'\n'));
    } else {
        lines.append(QStringLiteral("The page reported no problems."));
    }
    if (shot.scriptResult)
        lines.append(QStringLiteral("Script result: ") + *shot.scriptResult);
    AgentToolResult result
        = shot.failure ? AgentToolResult::error(lines.join(u'\n')) : AgentToolResult::text(lines.join(u'\n'));
    if (shot.image && !shot.failure)
        result.parts.append(AgentToolResult::Part::fromImage(*shot.image, QStringLiteral("image/jpeg")));
    return result;
}

std::optional<QString> AgentBridge::shownPage(const QUuid& cardID) const
{
    if (!m_manager)
        return std::nullopt;
    const LiveBuild* build = m_manager->live(cardID);
    if (!build)
        return std::nullopt;
    return build->run.preview;
}

void AgentBridge::look(const QJsonObject& arguments, const Run& run, AgentToolServer::Answer answer)
{
    const PageTarget target = pageTarget(
        ToolArguments::string(arguments, QStringLiteral("page")), shownPage(run.cardID), run.folder);
    if (const QString* refusal = std::get_if<QString>(&target)) {
        answer(AgentToolResult::error(*refusal));
        return;
    }
    if (!m_camera) {
        answer(AgentToolResult::error(QStringLiteral("Pages can't be shown yet.")));
        return;
    }
    const QUrl page = std::get<QUrl>(target);
    const PageLook look = pageLook(arguments);
    PageCapture::Request request;
    request.page = page;
    request.folder = run.folder;
    request.width = look.width;
    request.height = look.height;
    request.fullPage = look.fullPage;
    request.script = look.script;
    request.waitMs = look.waitMs;
    // Edit-access runs capture with offline set, and the request never reports itself cancelled.
    request.offline = run.access == BuildAccess::Edit;
    request.cancelled = [] { return false; };
    const QString name = pageName(page, run.folder);
    m_camera->capture(request, [answer = std::move(answer), name](const PageCapture::Shot& shot) {
        answer(lookAnswer(name, shot));
    });
}

AgentToolResult AgentBridge::show(const QJsonObject& arguments, const Run& run)
{
    // Requires an explicit page: unlike look, it doesn't fall back to the shown preview or
    // index.html, and it returns at once without capturing.
    const std::optional<QString> page = ToolArguments::string(arguments, QStringLiteral("page"));
    if (!page)
        return AgentToolResult::error(QStringLiteral("Say which page to show."));
    const PageTarget target = pageTarget(page, std::nullopt, run.folder);
    if (const QString* refusal = std::get_if<QString>(&target))
        return AgentToolResult::error(*refusal);
    const QString name = pageName(std::get<QUrl>(target), run.folder);
    if (m_manager)
        m_manager->showPage(name, run.cardID);
    return AgentToolResult::text(name + QStringLiteral(" is on the person's card now."));
}

} // namespace qh
