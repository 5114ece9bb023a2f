// A build card whose page is its folder's dev server: nothing answers at first, so its
// pane offers "Start the dev server" with the command it will run; a click starts the
// project's own dev script (a tiny Node.js server the test writes), the pane shows the
// served page, and quitting the program leaves no server process behind. Skipped without
// Node.js and npm, except on CI.

#include "MockEndpoint.h"
#include "ProgramRun.h"

#include "Store/ProjectStore.h"

#include "app/Session/SessionTestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTcpServer>
#include <QThread>

#include <gtest/gtest.h>

using namespace qh;
using namespace qh::e2e;

namespace {

// The served page's colour, #e76f51, give or take a little.
int servedPagePixels(const QImage& screen, const QRect& area)
{
    return pixelsNear(screen, area, QColor(231, 111, 81), 8);
}

// The start button's copper capsule on the server panel's white: its centre on the
// screen, when there is one.
std::optional<QPoint> startButtonAt(const QImage& screen, const QRect& window)
{
    QRect panel;
    for (int y = std::max(0, window.top()); y <= std::min(screen.height() - 1, window.bottom()); ++y)
        for (int x = std::max(0, window.left()); x <= std::min(screen.width() - 1, window.right()); ++x)
            if (screen.pixel(x, y) == qRgb(255, 255, 255))
                panel |= QRect(x, y, 1, 1);
    QPoint sum;
    int count = 0;
    for (int y = panel.top(); y <= panel.bottom(); ++y)
        for (int x = panel.left(); x <= panel.right(); ++x) {
            const QColor c = screen.pixelColor(x, y);
            // Brand copper, #B87333, filled.
            if (std::abs(c.red() - 184) < 10 && std::abs(c.green() - 115) < 10
                && std::abs(c.blue() - 51) < 10) {
                sum += QPoint(x, y);
                ++count;
            }
        }
    if (count < 40)
        return std::nullopt;
    return sum / count;
}

// The processes whose command line mentions `needle`.
QStringList processesNaming(const QString& needle)
{
    QStringList found;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        pid.toLongLong(&number);
        if (!number)
            continue;
        QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = file.readAll().replace('\0', ' ');
        if (line.contains(needle.toUtf8()))
            found.append(pid + u' ' + QString::fromUtf8(line));
    }
    return found;
}

int freeLoopbackPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

} // namespace

TEST(DevServerEndToEnd, TheCardStartsItsFoldersDevServerShowsItsPageAndQuittingStopsIt)
{
    if (QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("npm")).isEmpty()) {
        if (qEnvironmentVariableIsSet("CI"))
            FAIL() << "Node.js and npm are needed on CI";
        GTEST_SKIP() << "needs Node.js and npm";
    }
    MockEndpoint endpoint;
    ProgramHome home;
    const QString workspace = home.workspace(QStringLiteral("Harbour site"));
    const int port = freeLoopbackPort();
    ASSERT_GT(port, 0);
    const auto write = [&workspace](const QString& name, const QByteArray& text) {
        QFile file(QDir(workspace).filePath(name));
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    };
    // The project's own dev server: it prints where it listens, as dev servers do.
    ASSERT_TRUE(write(QStringLiteral("harbour-server.js"),
        "const http = require('http');\n"
        "const port = Number(process.argv[process.argv.indexOf('--port') + 1]);\n"
        "http.createServer((req, res) => {\n"
        "  res.writeHead(200, {'Content-Type': 'text/html; charset=utf-8'});\n"
        "  res.end('<body style=\"margin:0;background:#e76f51\"><h1>The harbour</h1></body>');\n"
        "}).listen(port, () => console.log('Local: http://localhost:' + port + '/'));\n"));
    ASSERT_TRUE(write(QStringLiteral("package.json"),
        QStringLiteral("{\"name\":\"harbour\",\"private\":true,\"scripts\":{\"dev\":\"node harbour-server.js "
                       "--port %1\"}}\n")
            .arg(port)
            .toUtf8()));
    // Nothing to install.
    ASSERT_TRUE(QDir(workspace).mkpath(QStringLiteral("node_modules")));

    Project deck = sessiontest::settledDeck(QStringLiteral("Harbour"), { "Harbours", "A harbour page" });
    deck.workspace = workspace;
    Card card;
    for (const Card& each : deck.cards)
        if (each.serial == 1)
            card = each;
    ASSERT_FALSE(card.id.isNull());
    card.origin = CardOrigin::Build;
    BuildRun run = BuildRun::make(AgentKind::ClaudeCode, workspace, QStringLiteral("Make a harbour page"),
        BuildRun::Status::Done, QDateTime::currentDateTimeUtc().addSecs(-60), std::nullopt, std::nullopt,
        BuildAccess::Edit);
    run.endedAt = QDateTime::currentDateTimeUtc().addSecs(-30);
    run.preview = QStringLiteral("http://localhost:%1/").arg(port);
    card.build = run;
    // Measured as a build card with its page.
    card.height = 560;
    card.metrics = Card::currentMetrics;
    card.themeHeights = QMap<QString, double> { { QStringLiteral("paper"), card.height } };
    deck.cards.insert(card.id, card);
    // The card at the top left of the view, its page in view below its header.
    deck.camera = Camera { card.frame().center().x() + 350, card.frame().center().y() + 250, 0.8 };
    {
        auto store = ProjectStore::open(home.libraryPath());
        ASSERT_TRUE(store);
        ASSERT_TRUE((*store)->save(deck));
    }
    home.writeSettings(QJsonObject {
        { "providerKind", "custom" },
        { "customBaseURL", endpoint.baseURL().toString() },
        { "customModel", "mock" },
        { "lastProject", deck.id.toString(QUuid::WithoutBraces).toUpper() },
        { "buildConsented", true },
    });

    ProgramRun program(home);
    ASSERT_TRUE(program.waitForWindow());
    const std::optional<QRect> frame = program.windowGeometry();
    ASSERT_TRUE(frame);
    // Nothing answers yet: the pane offers to start the server.
    std::optional<QPoint> start;
    (void)waitUntil(
        [&] {
            start = startButtonAt(screenshot(QStringLiteral("90-dev-server-needed")), *frame);
            return start.has_value();
        },
        30000);
    ASSERT_TRUE(start) << "the start button over the page nothing serves";
    EXPECT_TRUE(processesNaming(QStringLiteral("harbour-server.js")).isEmpty());
    ASSERT_TRUE(xdotool({ QStringLiteral("mousemove"), QString::number(start->x()),
        QString::number(start->y()), QStringLiteral("click"), QStringLiteral("1") }));

    // The server runs and its page shows in the pane.
    int served = 0;
    (void)waitUntil(
        [&] {
            served = servedPagePixels(screenshot(QStringLiteral("91-dev-server-page")), *frame);
            return served > 3000;
        },
        60000);
    EXPECT_GT(served, 3000) << "the served page's colour in the card's pane" << qPrintable(program.output());
    EXPECT_FALSE(processesNaming(QStringLiteral("harbour-server.js")).isEmpty());

    // Quitting stops it: no server is left.
    ASSERT_TRUE(program.press(QStringLiteral("ctrl+q")));
    EXPECT_TRUE(program.waitForExit(30000));
    EXPECT_TRUE(
        waitUntil([] { return processesNaming(QStringLiteral("harbour-server.js")).isEmpty(); }, 15000))
        << qPrintable(processesNaming(QStringLiteral("harbour-server.js")).join(u'\n'));
}
