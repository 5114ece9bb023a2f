// Build mode set up from the program: the composer in Build without an agent offers the
// set-up link, which opens Settings on Build with "Install…"; once the agent program is
// where only the login shell's files name it, "Check again" finds it and the composer
// names it.

#include "ProgramRun.h"

#include "Design/Brand/Brand.h"
#include "support/PinnedAgents.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace qh::e2e {
namespace {

int colourDistance(QRgb a, const QColor& b)
{
    return std::abs(qRed(a) - b.red()) + std::abs(qGreen(a) - b.green()) + std::abs(qBlue(a) - b.blue());
}

// The runs of pixels close to `colour` in `area`, left to right: each the box of pixels
// no more than `gap` apart horizontally.
QList<QRect> colourRuns(const QImage& screen, const QRect& area, const QColor& colour, int gap = 24)
{
    QList<QPoint> found;
    const QRect inside = area.intersected(screen.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (colourDistance(screen.pixel(x, y), colour) < 40)
                found.append({ x, y });
        }
    }
    std::sort(found.begin(), found.end(), [](const QPoint& a, const QPoint& b) { return a.x() < b.x(); });
    QList<QRect> runs;
    for (const QPoint& point : found) {
        if (!runs.isEmpty() && point.x() - runs.last().right() <= gap)
            runs.last() = runs.last().united(QRect(point, QSize(1, 1)));
        else
            runs.append(QRect(point, QSize(1, 1)));
    }
    // Stray pixels of another colour's edge aren't a text or a button.
    runs.removeIf([](const QRect& run) { return run.width() < 12; });
    return runs;
}

bool clickAt(const QPoint& place)
{
    return xdotool({ QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(place.x()),
                       QString::number(place.y()), QStringLiteral("click"), QStringLiteral("1") })
        .has_value();
}

std::optional<QRect> settingsWindow()
{
    const QString id = xdotool({ QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                   QStringLiteral("--name"), QStringLiteral("^Settings$") })
                           .value_or(QString())
                           .section(u'\n', 0, 0);
    if (id.isEmpty())
        return std::nullopt;
    const auto shell = xdotool({ QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id });
    if (!shell)
        return std::nullopt;
    const auto at = [&](const QString& name) {
        const QString field = QStringLiteral("\n") + name + u'=';
        const int from = shell->indexOf(field) + field.size();
        return shell->mid(from, shell->indexOf(u'\n', from) - from).toInt();
    };
    return QRect(at(QStringLiteral("X")), at(QStringLiteral("Y")), at(QStringLiteral("WIDTH")),
        at(QStringLiteral("HEIGHT")));
}

TEST(BuildSetUpTest, TheComposersSetUpLinkLeadsToInstallAndCheckAgainFindsClaudeCode)
{
    QH_REQUIRE_PINNED_AGENTS(QStringLiteral("claude"));
    ProgramHome home;
    // Build mode chosen before; no agent program on the login PATH or in the usual folders.
    home.writeSettings(QJsonObject { { "composerBuilds", true } });
    ProgramRun run(home);
    ASSERT_TRUE(run.waitForWindow()) << run.output().toStdString();
    const auto window = run.windowGeometry();
    ASSERT_TRUE(window);
    // The composer's links are copper on the dark paper of the starting card: "Choose a
    // folder…", and, once the programs were looked for, the set-up link to its right.
    // The set-up link comes once the programs were looked for, as the widest link on the
    // row; the camera may still be bringing the starting card into view, so the links are
    // taken once the window stands still.
    QList<QRect> links;
    const std::optional<QImage> composed = waitForStillScreen(*window,
        { .name = QStringLiteral("80-composer-build-no-agent"),
            .timeoutMs = 20000,
            .ready = [&](const QImage& now) {
                links = colourRuns(now, *window, Brand::copperHi);
                return links.size() >= 2 && links.last().width() >= 120;
            } });
    ASSERT_TRUE(composed) << "the composer shows the folder and the set-up links";
    QImage screen = *composed;
    const QRect setUp = links.last();
    const QRect folder = links.at(links.size() - 2);
    ASSERT_TRUE(clickAt(setUp.center()));
    std::optional<QRect> settings;
    ASSERT_TRUE(waitUntil([&] { return (settings = settingsWindow()).has_value(); }, 10000))
        << "the set-up link opens the settings window";
    // Build's pane offers "Install…" on a copper capsule; its buttons are clicked once the
    // window stands still.
    QList<QRect> install;
    ASSERT_TRUE(waitForStillScreen(*settings,
        { .name = QStringLiteral("81-settings-build-install"),
            .ready =
                [&](const QImage& now) {
                    install = colourRuns(now, settings->adjusted(200, 0, 0, 0), Brand::copper, 4);
                    return !install.isEmpty();
                } }))
        << "Settings ▸ Build shows Install…";

    // The install put the program in a folder that only the login shell's files name, as
    // an npm prefix of the person's own does: "Check again" reads the login PATH afresh.
    ASSERT_TRUE(QDir().mkpath(home.path(QStringLiteral("home/tools/bin"))));
    ASSERT_TRUE(QFile::link(
        test::pinnedAgent(QStringLiteral("claude")), home.path(QStringLiteral("home/tools/bin/claude"))));
    for (const char* name : { "home/.profile", "home/.zprofile" }) {
        QFile profile(home.path(QString::fromLatin1(name)));
        ASSERT_TRUE(profile.open(QIODevice::WriteOnly | QIODevice::Append));
        profile.write("export PATH=\"$HOME/tools/bin:$PATH\"\n");
    }
    // "Check again" sits just right of "Install…".
    const QRect capsule = install.first();
    ASSERT_TRUE(clickAt(QPoint(capsule.right() + 45, capsule.center().y())));
    ASSERT_TRUE(waitUntil(
        [&] {
            screen = screenshot(QStringLiteral("82-settings-build-found"));
            return colourRuns(screen, settings->adjusted(200, 0, 0, 0), Brand::copper, 4).isEmpty();
        },
        15000))
        << "Check again finds Claude Code and the install offer goes";

    // The composer now names the agent where the set-up link was, in muted ink.
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+w") }));
    ASSERT_TRUE(waitUntil(
        [&] {
            screen = screenshot(QStringLiteral("83-composer-build-claude"));
            return colourRuns(screen, setUp.adjusted(-2, -4, 2, 4), Brand::copperHi).isEmpty()
                && !colourRuns(screen, folder.adjusted(-2, -4, 2, 4), Brand::copperHi).isEmpty();
        },
        10000))
        << "the composer's row names Claude Code";

    // Think swaps the row for the dealer and model chips; Build brings it back.
    const QPoint think(folder.left() + 372, folder.center().y() - 120);
    ASSERT_TRUE(clickAt(think));
    EXPECT_TRUE(waitUntil(
        [&] {
            screen = screenshot(QStringLiteral("84-composer-think"));
            return colourRuns(screen, folder.adjusted(-2, -4, 2, 4), Brand::copperHi).isEmpty();
        },
        10000))
        << "Think shows the chips in place of the folder";
    ASSERT_TRUE(clickAt(think + QPoint(48, 0)));
    EXPECT_TRUE(waitUntil(
        [&] {
            screen = screenshot(QStringLiteral("85-composer-build-again"));
            return !colourRuns(screen, folder.adjusted(-2, -4, 2, 4), Brand::copperHi).isEmpty();
        },
        10000))
        << "Build shows the folder again";
    run.terminate();
}

} // namespace
} // namespace qh::e2e
