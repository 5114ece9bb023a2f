/*
 * Reads the page script's tagged console lines into typed messages, and decides where the page may
 * navigate. read() is static and pure: it checks the tag and the size, parses the JSON, and builds
 * an Issue, Picked or Result with every text clipped to its limit. javaScriptConsoleMessage hands
 * each message to the receiver. acceptNavigationRequest asks staysInPage, and for a refused
 * clicked link it calls openOutside. openOutside opens only web addresses, and only while the
 * person-clicked callback says yes.
 */
#include "Pages/PageBridge.h"

#include "Pages/PageAddress.h"
#include "Support/Json.h"
#include "Support/Text.h"

#include <QJsonObject>
#include <QWebEngineNewWindowRequest>

namespace qh {

namespace {

QString messageText(const QJsonObject& object, const QString& key, qsizetype longest)
{
    const QJsonValue value = object.value(key);
    // A missing or non-string value gives an empty text, so a message with gaps in it still reads.
    return value.isString() ? value.toString().left(longest) : QString();
}

bool isWeb(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace

QString PageBridge::tag()
{
    return QStringLiteral("\u0001quillhaven:");
}

std::optional<PageBridge::Message> PageBridge::read(const QString& line)
{
    // The length check comes before parsing, so an oversized line is never parsed.
    if (!line.startsWith(tag()) || line.size() > longestLine)
        return std::nullopt;
    const auto parsed = Json::parseObject(line.mid(tag().size()).toUtf8());
    if (!parsed)
        return std::nullopt;
    const QJsonObject& object = *parsed;
    const QJsonValue type = object.value(QStringLiteral("type"));
    if (!type.isString())
        return std::nullopt;
    if (type.toString() == QLatin1String("issue")) {
        Issue issue;
        const QString kind = object.value(QStringLiteral("kind")).toString();
        // Any unknown or missing kind counts as an error.
        issue.kind = kind == QLatin1String("missing") ? Issue::Kind::Missing
            : kind == QLatin1String("console")        ? Issue::Kind::Console
                                                      : Issue::Kind::Error;
        issue.message = Text::clip(messageText(object, QStringLiteral("message"), longestMessage), 60);
        // The source has its runs of whitespace collapsed to single spaces.
        issue.source = messageText(object, QStringLiteral("source"), longestSource).simplified();
        return issue;
    }
    if (type.toString() == QLatin1String("picked")) {
        return Picked { messageText(object, QStringLiteral("selector"), longestSelector),
            messageText(object, QStringLiteral("tag"), longestTag),
            messageText(object, QStringLiteral("text"), longestText),
            messageText(object, QStringLiteral("html"), longestHtml) };
    }
    if (type.toString() == QLatin1String("result")) {
        const QJsonValue id = object.value(QStringLiteral("id"));
        const QJsonValue ok = object.value(QStringLiteral("ok"));
        // A result needs a string id and a boolean ok; its value is kept as sent, whatever JSON it
        // is.
        if (!id.isString() || !ok.isBool())
            return std::nullopt;
        return Result { id.toString().left(64), ok.toBool(), object.value(QStringLiteral("value")) };
    }
    // Any other type is ignored.
    return std::nullopt;
}

PageBridge::PageBridge(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent)
{
    // No window is ever made for a page: a web link the person clicked opens outside,
    // anything else is dropped.
    connect(this, &QWebEnginePage::newWindowRequested, this,
        [this](QWebEngineNewWindowRequest& request) { openOutside(request.requestedUrl()); });
}

void PageBridge::javaScriptConsoleMessage(
    JavaScriptConsoleMessageLevel, const QString& message, int, const QString&)
{
    // Only tagged lines become messages; the level, line and source of the console line are not
    // used.
    std::optional<Message> read = PageBridge::read(message);
    if (!read || !m_receiver)
        return;
    // A copy: the receiver may replace itself.
    const auto receiver = m_receiver;
    receiver(*read);
}

bool PageBridge::staysInPage(const QUrl& url, const std::optional<QUrl>& home, bool isMainFrame)
{
    if (url.isEmpty() || !home)
        return true;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String(PageAddress::scheme) || scheme == QLatin1String("about")
        || scheme == QLatin1String("data") || scheme == QLatin1String("blob"))
        return true;
    const bool homeIsFile = home->scheme() == QLatin1String(PageAddress::scheme) || home->isLocalFile();
    if (!homeIsFile && !url.isLocalFile() && isWeb(url) && url.host().toLower() == home->host().toLower()
        && url.port() == home->port())
        return true;
    // Other addresses may still load in a frame; only the main frame is held back.
    return !isMainFrame;
}

bool PageBridge::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (staysInPage(url, m_home, isMainFrame))
        return true;
    // Any other refused navigation, such as one a script starts, is only cancelled.
    if (type == NavigationTypeLinkClicked)
        openOutside(url);
    return false;
}

void PageBridge::openOutside(const QUrl& url)
{
    // Both callbacks must be set and the person must have just clicked; otherwise the link is
    // dropped.
    if (!isWeb(url) || !m_opener || !m_personClicked || !m_personClicked())
        return;
    m_opener(url);
}

} // namespace qh
