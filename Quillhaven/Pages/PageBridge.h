#pragma once

#include <QJsonValue>
#include <QString>
#include <QUrl>
#include <QWebEnginePage>

#include <functional>
#include <optional>
#include <variant>

namespace qh {

// A page of a page view or capture with the page script's channel: the script's tagged
// console lines are read here, checked and clipped (a page can write such lines too, so
// nothing in them is trusted), and handed on. It also keeps navigation to the page's own
// site: anything else is cancelled, and only a link the person clicked opens, in their
// browser, when it is a web address.
class PageBridge final : public QWebEnginePage {
    Q_OBJECT

public:
    struct Issue {
        enum class Kind { Error, Missing, Console };
        Kind kind = Kind::Error;
        QString message; // at most 60 words
        QString source; // "file:line", or empty
        bool operator==(const Issue&) const = default;
    };
    struct Picked {
        QString selector;
        QString tag;
        QString text; // at most 200 characters
        QString html; // at most 900 characters
        bool operator==(const Picked&) const = default;
    };
    // The outcome of a script the program ran in the page.
    struct Result {
        QString id;
        bool ok = false;
        QJsonValue value;
        bool operator==(const Result&) const = default;
    };
    using Message = std::variant<Issue, Picked, Result>;

    // The tag the page script puts before each message.
    static QString tag();
    // A console line read as a message of the page script; none for anything else.
    static std::optional<Message> read(const QString& line);

    // The longest texts kept of a message, whatever the page sent.
    static constexpr qsizetype longestLine = 256 * 1024;
    static constexpr qsizetype longestMessage = 2000;
    static constexpr qsizetype longestSource = 300;
    static constexpr qsizetype longestSelector = 1000;
    static constexpr qsizetype longestTag = 64;
    static constexpr qsizetype longestText = 200;
    static constexpr qsizetype longestHtml = 900;

    explicit PageBridge(QWebEngineProfile* profile, QObject* parent = nullptr);

    // Called for each message, in order. Never delete the page from inside it.
    void setReceiver(std::function<void(const Message&)> receiver) { m_receiver = std::move(receiver); }
    // The page address navigation stays with; none lets everything through (the camera).
    void setHome(const std::optional<QUrl>& home) { m_home = home; }
    // Whether the person has just clicked in the page: only then does a link open outside.
    void setPersonClicked(std::function<bool()> clicked) { m_personClicked = std::move(clicked); }
    // Where an outside link goes: the person's browser, normally.
    void setOpener(std::function<void(const QUrl&)> opener) { m_opener = std::move(opener); }

    // Whether a navigation stays in the page, by the rules above; pure.
    static bool staysInPage(const QUrl& url, const std::optional<QUrl>& home, bool isMainFrame);

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
        const QString& source) override;
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    void openOutside(const QUrl& url);

    std::function<void(const Message&)> m_receiver;
    std::optional<QUrl> m_home;
    std::function<bool()> m_personClicked;
    std::function<void(const QUrl&)> m_opener;
};

} // namespace qh
