/*
 * Tests how AgentBridge turns a run's page tools into places it may open and into capture
 * requests. pageTarget resolves a page argument, or the card's shown page, to a file URL inside
 * the run's folder or to a localhost or loopback address. Anything else becomes a refusal message.
 * pageLook reads the look tool's arguments into clamped capture settings. The LookAtPage and
 * ShowPage tools combine both with a RecordingCamera and the run's access level. SetUp builds a
 * "site" working folder, a sibling "site2" whose name starts the same, a file outside both, and
 * links that lead out of the folder and back into it.
 */
#include "AgentBridge/AgentBridge.h"

#include "support/ManualClock.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

namespace qh {
namespace {

// A camera that records what it was asked and answers with a prepared shot.
class RecordingCamera final : public PageCapture {
public:
    // Answers before returning, so the test's `call` helper already holds the result when perform
    // returns.
    void capture(const Request& request, std::function<void(Shot)> done) override
    {
        requests.append(request);
        done(shot);
    }
    QList<Request> requests;
    Shot shot;
};

class AgentBridgePagesTests : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        folder = QDir(dir.path()).filePath(QStringLiteral("site"));
        QDir().mkpath(folder + QStringLiteral("/docs"));
        QDir().mkpath(dir.filePath(QStringLiteral("site2")));
        for (const QString& name :
            { QStringLiteral("site/index.html"), QStringLiteral("site/docs/about.html"),
                QStringLiteral("site2/index.html"), QStringLiteral("outside.html") }) {
            QFile file(dir.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        // escape.html lies inside the folder, but its link target lies outside it. alias.html
        // resolves back to index.html.
        QFile::link(dir.filePath(QStringLiteral("outside.html")), folder + QStringLiteral("/escape.html"));
        QFile::link(folder + QStringLiteral("/index.html"), folder + QStringLiteral("/alias.html"));
        // Expected URLs use the canonical path because pageTarget reports files with their links
        // resolved.
        canonical = QFileInfo(folder).canonicalFilePath();
    }

    AgentToolResult call(AgentTool tool, const QJsonObject& arguments, BuildAccess access = BuildAccess::Edit)
    {
        // Every call registers a fresh run with new ids, so earlier calls leave nothing behind for
        // later ones.
        const AgentBridge::Run run { QUuid::createUuid(), QUuid::createUuid(), folder, AgentKind::ClaudeCode,
            access };
        bridge.prepare();
        EXPECT_TRUE(bridge.registerRun(run) || bridge.registerRun(run));
        std::optional<AgentToolResult> result;
        // The reply is caught by reference, so the check below only holds if the bridge answers
        // before perform returns, which RecordingCamera does.
        bridge.perform(tool, arguments, run, [&](const AgentToolResult& answer) { result = answer; });
        EXPECT_TRUE(result);
        return result.value_or(AgentToolResult());
    }

    QTemporaryDir dir;
    QString folder;
    QString canonical;
    ManualClock clock;
    AgentBridge bridge { clock };
};

// With neither a page nor a shown page, the target is index.html; a shown page is used only when
// no page is given. Links are followed before the containment check, so alias.html is allowed and
// escape.html is refused. "../site2" is refused even though its path begins with the folder's
// name. The folder itself is refused, and so is any path when the folder is empty. Only localhost
// or loopback URLs pass, matched without regard to case, while an outside host or a URL with no
// host gets the same refusal.
TEST_F(AgentBridgePagesTests, PagesResolveInsideTheFolderOrOnThisComputerOnly)
{
    const QString refusedAddress
        = QStringLiteral("Only pages in the working folder or on this computer (localhost) can be shown.");
    struct Case {
        const char* name;
        std::optional<QString> page;
        std::optional<QString> shown;
        std::variant<QUrl, QString> expected;
    };
    const QList<Case> cases {
        { "default index", std::nullopt, std::nullopt, QUrl::fromLocalFile(canonical + "/index.html") },
        { "the card's page", std::nullopt, QStringLiteral("docs/about.html"),
            QUrl::fromLocalFile(canonical + "/docs/about.html") },
        { "a folder", QStringLiteral("docs"), std::nullopt, QUrl::fromLocalFile(canonical + "/docs") },
        { "absolute inside", canonical + "/docs/about.html", std::nullopt,
            QUrl::fromLocalFile(canonical + "/docs/about.html") },
        { "link inside", QStringLiteral("alias.html"), std::nullopt,
            QUrl::fromLocalFile(canonical + "/index.html") },
        { "missing", QStringLiteral("nope.html"), std::nullopt,
            QStringLiteral("There's no nope.html in the working folder yet.") },
        { "climbs out", QStringLiteral("../outside.html"), std::nullopt,
            QStringLiteral("../outside.html is outside the working folder.") },
        { "sibling with the same start", QStringLiteral("../site2/index.html"), std::nullopt,
            QStringLiteral("../site2/index.html is outside the working folder.") },
        { "link out", QStringLiteral("escape.html"), std::nullopt,
            QStringLiteral("escape.html is outside the working folder.") },
        { "absolute elsewhere", QStringLiteral("/etc/hostname"), std::nullopt,
            QStringLiteral("/etc/hostname is outside the working folder.") },
        { "the folder itself", QStringLiteral("."), std::nullopt,
            QStringLiteral(". is outside the working folder.") },
        { "local address", QStringLiteral("HTTP://LOCALHOST:5173/a"), std::nullopt,
            QUrl(QStringLiteral("HTTP://LOCALHOST:5173/a")) },
        { "loopback", QStringLiteral("http://127.0.0.1:8080/"), std::nullopt,
            QUrl(QStringLiteral("http://127.0.0.1:8080/")) },
        { "outside host", QStringLiteral("https://example.com/"), std::nullopt, refusedAddress },
        { "not an address", QStringLiteral("https://"), std::nullopt, refusedAddress },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AgentBridge::pageTarget(c.page, c.shown, folder), c.expected);
    }
    EXPECT_EQ(AgentBridge::pageTarget(QStringLiteral("index.html"), std::nullopt, QString()),
        AgentBridge::PageTarget(QStringLiteral("index.html is outside the working folder.")));
}

// The defaults are 1280×800, no full page, no script and a 700 ms wait. Width is clamped to
// 240–2560, height to 200–2000 and the wait to 0–8000. Digit strings are read as numbers and
// fractions are cut, so 1024.7 becomes 1024, while unreadable values fall back to the defaults.
// full_page counts only as a JSON true, not the text "true". A script is trimmed, and a blank one
// becomes no script.
TEST_F(AgentBridgePagesTests, LookArgumentsAreReadAndClamped)
{
    struct Case {
        const char* name;
        QJsonObject arguments;
        AgentBridge::PageLook expected;
    };
    const QList<Case> cases {
        { "defaults", {}, { 1280, 800, false, std::nullopt, 700 } },
        { "too small", { { "width", 100 }, { "height", 10 }, { "wait_ms", -5 } },
            { 240, 200, false, std::nullopt, 0 } },
        { "too large", { { "width", 5000 }, { "height", 9000 }, { "wait_ms", 20000 } },
            { 2560, 2000, false, std::nullopt, 8000 } },
        { "decimal text and fractions", { { "width", "800" }, { "height", 1024.7 } },
            { 800, 1024, false, std::nullopt, 700 } },
        { "unreadable", { { "width", "wide" }, { "height", QJsonArray() } },
            { 1280, 800, false, std::nullopt, 700 } },
        { "full page as text", { { "full_page", "true" } }, { 1280, 800, false, std::nullopt, 700 } },
        { "full page and script", { { "full_page", true }, { "script", "  return 3;  " } },
            { 1280, 800, true, QStringLiteral("return 3;"), 700 } },
        { "blank script", { { "script", "   " } }, { 1280, 800, false, std::nullopt, 700 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AgentBridge::pageLook(c.arguments), c.expected);
    }
}

TEST_F(AgentBridgePagesTests, LookCapturesWithTheRunsRulesAndAnswersWithTheShot)
{
    RecordingCamera camera;
    bridge.setCamera(&camera);
    camera.shot.image = QByteArray("jpeg");
    camera.shot.title = QStringLiteral("Home");
    camera.shot.size = QSizeF(1280, 3200);
    camera.shot.problems = { QStringLiteral("Couldn’t load a.png"), QStringLiteral("boom (app.js:3)") };
    camera.shot.scriptResult = QStringLiteral("3");

    // Width 99 is clamped to 240 in the request. The reply reports the shot's own 1280×3200 size
    // instead.
    const AgentToolResult result = call(AgentTool::LookAtPage,
        { { "page", "docs/about.html" }, { "full_page", true }, { "script", "return 3" }, { "width", 99 } });
    ASSERT_EQ(camera.requests.size(), 1);
    const PageCapture::Request& asked = camera.requests.first();
    EXPECT_EQ(asked.page, QUrl::fromLocalFile(canonical + "/docs/about.html"));
    EXPECT_EQ(asked.width, 240);
    EXPECT_TRUE(asked.fullPage);
    // An edit-access run captures offline. The full-access run below captures with the network
    // open.
    EXPECT_TRUE(asked.offline);
    EXPECT_FALSE(asked.deadline);
    EXPECT_FALSE(asked.cancelled());
    EXPECT_FALSE(result.isError);
    ASSERT_EQ(result.parts.size(), 2);
    // The text names the page relative to the folder, then gives the shot's size, its title, each
    // reported problem and the script result, and it comes before the image part.
    EXPECT_EQ(result.parts[0].text,
        QStringLiteral(
            "docs/about.html at 1280×3200 CSS px, titled “Home”.\nThe page reported:\n- Couldn’t load "
            "a.png\n- boom (app.js:3)\nScript result: 3"));
    EXPECT_EQ(result.parts[1], AgentToolResult::Part::fromImage("jpeg", QStringLiteral("image/jpeg")));

    // A run that may run commands looks with the network open.
    call(AgentTool::LookAtPage, {}, BuildAccess::Full);
    EXPECT_FALSE(camera.requests.last().offline);

    // A failed capture is an error without a picture.
    camera.shot = {};
    // A failure turns the reply into an error that keeps the reported problems and carries no
    // image.
    camera.shot.failure = QStringLiteral("The page took longer than 20 seconds to load.");
    camera.shot.problems = { QStringLiteral("late") };
    EXPECT_EQ(call(AgentTool::LookAtPage, {}),
        AgentToolResult::error(
            QStringLiteral("The page took longer than 20 seconds to load.\nThe page reported:\n- late")));
    camera.shot.failure.reset();
    camera.shot.problems.clear();
    camera.shot.size = QSizeF(1280, 800);
    // With no title and no problems, the title clause is left out and the reply is text alone.
    EXPECT_EQ(call(AgentTool::LookAtPage, {}),
        AgentToolResult::text(
            QStringLiteral("index.html at 1280×800 CSS px.\nThe page reported no problems.")));
}

TEST_F(AgentBridgePagesTests, ShowNeedsAPageInsideTheFolder)
{
    // A blank page argument is refused. Unlike the look tool, show does not fall back to
    // index.html.
    EXPECT_EQ(call(AgentTool::ShowPage, { { "page", "  " } }),
        AgentToolResult::error(QStringLiteral("Say which page to show.")));
    EXPECT_EQ(call(AgentTool::ShowPage, { { "page", "../outside.html" } }),
        AgentToolResult::error(QStringLiteral("../outside.html is outside the working folder.")));
    // An absolute path inside the folder is answered with its name relative to the folder.
    EXPECT_EQ(call(AgentTool::ShowPage, { { "page", canonical + "/docs/about.html" } }),
        AgentToolResult::text(QStringLiteral("docs/about.html is on the person's card now.")));
}

} // namespace
} // namespace qh
