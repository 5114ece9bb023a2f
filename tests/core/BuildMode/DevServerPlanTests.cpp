/*
 * Tests DevServerPlan's static helpers against files written into a temporary folder. The helpers
 * pick a package manager from lock files, build a plan from package.json scripts, read a port from
 * script text, find a local address in a server's output line, and tell whether a URL is local.
 */
#include "BuildMode/DevServerPlan.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qh {
namespace {

// Opening with WriteOnly truncates, so writing package.json again replaces its whole content, and
// an empty default makes a bare marker file.
void touchIn(const QTemporaryDir& folder, const char* name, const QByteArray& bytes = {})
{
    QFile file(folder.filePath(QString::fromUtf8(name)));
    // A failed ASSERT here only leaves this helper; the calling test goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(DevServerPlan, ManagerFromTheLockFile)
{
    QTemporaryDir folder;
    // With no lock file the manager is npm.
    EXPECT_EQ(DevServerPlan::managerIn(folder.path()), QStringLiteral("npm"));
    touchIn(folder, "bun.lock");
    EXPECT_EQ(DevServerPlan::managerIn(folder.path()), QStringLiteral("bun"));
    // With bun, yarn and pnpm lock files all present, pnpm wins over the other two.
    touchIn(folder, "yarn.lock");
    touchIn(folder, "pnpm-lock.yaml");
    EXPECT_EQ(DevServerPlan::managerIn(folder.path()), QStringLiteral("pnpm"));
}

TEST(DevServerPlan, PlanChoosesTheFirstUsableScript)
{
    QTemporaryDir folder;
    EXPECT_FALSE(DevServerPlan::plan(folder.path()));
    // The empty "dev" script is passed over, so "start" is chosen; the third field is true while
    // node_modules is missing, and that adds an install step to the command.
    touchIn(folder, "package.json", R"({"scripts":{"dev":"","start":"vite --port 5173"}})");
    EXPECT_EQ(DevServerPlan::plan(folder.path()),
        (DevServerPlan { "npm", "start", true, 5173, "vite --port 5173" }));
    EXPECT_EQ(DevServerPlan::plan(folder.path())->command(), QStringLiteral("npm install && npm run start"));
    // Scripts without a usable name give no plan, and so does a "scripts" value that is an array
    // rather than an object.
    touchIn(folder, "package.json", R"({"scripts":{"build":"x","test":"y"}})");
    EXPECT_FALSE(DevServerPlan::plan(folder.path()));
    touchIn(folder, "package.json", R"({"scripts":["dev"]})");
    EXPECT_FALSE(DevServerPlan::plan(folder.path()));
    touchIn(folder, "package.json", R"({"scripts":{"dev":"next dev"}})");
    touchIn(folder, "yarn.lock");
    // Once node_modules exists the third field is false and the command has no install step; yarn
    // runs the script as "yarn dev" without "run".
    QDir().mkpath(folder.filePath(QStringLiteral("node_modules")));
    EXPECT_EQ(DevServerPlan::plan(folder.path()),
        (DevServerPlan { "yarn", "dev", false, std::nullopt, "next dev" }));
    EXPECT_EQ(DevServerPlan::plan(folder.path())->command(), QStringLiteral("yarn dev"));
}

TEST(DevServerPlan, PortFromTheScriptText)
{
    // The port follows --port, -p or -l, or is the bare number after http.server. In "--port 99999
    // && … localhost:4000", 99999 is above 65535 and is passed over for the URL's 4000.
    const struct {
        const char* script;
        std::optional<int> port;
    } cases[] = {
        { "vite --port 5173", 5173 },
        { "next dev -p 3001", 3001 },
        { "serve -l 5000", 5000 },
        { "python3 -m http.server 8000", 8000 },
        { "x --port 99999 && open http://localhost:4000", 4000 },
        { "x --port=99999", std::nullopt },
        { "vite", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(DevServerPlan::portIn(QString::fromUtf8(c.script)), c.port) << c.script;
}

TEST(DevServerPlan, AddressInServerOutput)
{
    const struct {
        const char* line;
        std::optional<QUrl> address;
    } cases[] = {
        { "\x1B[32m  Local: \x1B[1mhttp://localhost:5173/\x1B[22m\x1B[39m",
            QUrl(QStringLiteral("http://localhost:5173/")) },
        { "Serving on http://0.0.0.0:8000 now", QUrl(QStringLiteral("http://localhost:8000")) },
        { "ready (http://[::]:3000)", QUrl(QStringLiteral("http://localhost:3000")) },
        { "see https://example.com:3000/", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(DevServerPlan::address(QString::fromUtf8(c.line)), c.address) << c.line;
}

TEST(DevServerPlan, IsLocal)
{
    for (const char* url :
        { "http://LOCALHOST:3000", "https://app.localhost/", "http://127.0.0.1/", "http://[::1]:80/" })
        EXPECT_TRUE(DevServerPlan::isLocal(QUrl(QString::fromUtf8(url)))) << url;
    // Only http and https count; "localhost:3000" parses with "localhost" as its scheme, so it is
    // not local.
    for (const char* url :
        { "file:///tmp/index.html", "ftp://localhost/", "https://example.com/", "localhost:3000" })
        EXPECT_FALSE(DevServerPlan::isLocal(QUrl(QString::fromUtf8(url)))) << url;
}

} // namespace
} // namespace qh
