// The folder panel on the desktop: a path typed into it shows its completions, and a click
// on "Build Here" then closes the list and chooses the folder, all at once. Skipped without
// Node.js or the pinned program, except on CI.

#include "MockEndpoint.h"
#include "ProgramRun.h"

#include "Store/ProjectStore.h"

#include "app/Session/SessionTestSupport.h"
#include "support/AgentModelDouble.h"
#include "support/PinnedAgents.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace qh;
using namespace qh::e2e;

TEST(FolderPanelEndToEnd, BuildHereActsOnTheFirstClickWhileCompletionsShow)
{
    QH_REQUIRE_PINNED_AGENTS(QStringLiteral("claude"));
    // The pinned agent, found through the model double, so the panel names it.
    test::AgentModelDouble model;
    model.script(QStringLiteral("harbour page"),
        { test::ModelStep::report({ { "title", "A harbour page" }, { "summary", "Nothing written." },
            { "notes", QJsonArray() }, { "next", QJsonArray() } }) });
    MockEndpoint endpoint;
    ProgramHome home;
    home.useAgentModel(model);
    const QString root = home.path(QStringLiteral("picks"));
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("alpha/inner")));
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("alpine")));

    // No folder yet, so B on the focused card asks for one.
    Project deck = sessiontest::settledDeck(
        QStringLiteral("Harbour"), { "A page about boats", "Make a harbour page" });
    QUuid aimed;
    for (const Card& card : deck.cards)
        if (card.serial == 1)
            aimed = card.id;
    const Card target = *deck.cards.find(aimed);
    deck.camera = Camera { target.frame().center().x() + 350, target.frame().center().y() + 250, 0.8 };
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
        { "buildAgent", "claudeCode" },
    });

    ProgramRun run(home);
    ASSERT_TRUE(run.waitForWindow());
    const std::optional<QRect> frame = run.windowGeometry();
    ASSERT_TRUE(frame);
    // The table is painted before the card is clicked.
    ASSERT_TRUE(waitUntil(
        [&] {
            return screenshot(QStringLiteral("folder-panel-00-table")).pixelColor(frame->center()).lightness()
                > 60;
        },
        20000))
        << "the table is not painted";
    const QPoint card = frame->center() - QPoint(280, 200) + QPoint(0, 12);
    const auto chooser = [] {
        return xdotool({ QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
            QStringLiteral("Choose the folder Claude Code will work in") });
    };
    // The card takes the focus with a click, and B builds it; again while the table settles.
    for (int i = 0; i < 5 && !chooser(); ++i) {
        ASSERT_TRUE(xdotool({ QStringLiteral("mousemove"), QString::number(card.x()),
            QString::number(card.y()), QStringLiteral("click"), QStringLiteral("1") }));
        ASSERT_TRUE(run.press(QStringLiteral("b")));
        (void)waitUntil([&] { return chooser().has_value(); }, 3000);
    }
    ASSERT_TRUE(chooser()) << "no folder panel" << qPrintable(run.output());
    const QString panel = chooser()->section(u'\n', 0, 0);

    // All but the last letter goes in as pasted; the last, typed, brings up the completions.
    const QString typed = QDir(root).filePath(QStringLiteral("alph"));
    QGuiApplication::clipboard()->setText(typed);
    ASSERT_TRUE(waitUntil([&] { return QGuiApplication::clipboard()->text() == typed; }, 5000));
    ASSERT_TRUE(xdotool({ QStringLiteral("windowfocus"), QStringLiteral("--sync"), panel }));
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("ctrl+v") }));
    const auto geometry = xdotool({ QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), panel });
    ASSERT_TRUE(geometry);
    QRect box;
    for (const QString& line : geometry->split(u'\n', Qt::SkipEmptyParts)) {
        const int value = line.section(u'=', 1).toInt();
        if (line.startsWith(u"X="))
            box.moveLeft(value);
        else if (line.startsWith(u"Y="))
            box.moveTop(value);
        else if (line.startsWith(u"WIDTH="))
            box.setWidth(value);
        else if (line.startsWith(u"HEIGHT="))
            box.setHeight(value);
    }
    ASSERT_GT(box.height(), 100);
    // The list is a window of its own, shown under the field.
    const auto shown = [] {
        return xdotool({ QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--class"),
                           QStringLiteral("quillhaven") })
            .value_or(QString())
            .split(u'\n', Qt::SkipEmptyParts);
    };
    const QStringList before = shown();
    screenshot(QStringLiteral("folder-panel-01-typed"));
    ASSERT_TRUE(xdotool({ QStringLiteral("type"), QStringLiteral("a") }));
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const QString& id : shown())
                if (!before.contains(id))
                    return true;
            return false;
        },
        5000))
        << "no completion list under the field";
    screenshot(QStringLiteral("folder-panel-02-completions"));

    // "Build Here" sits in the panel's lower right corner, over "Cancel".
    const QPoint build = box.bottomRight() - QPoint(57, 54);
    ASSERT_TRUE(xdotool({ QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(build.x()),
        QString::number(build.y()), QStringLiteral("click"), QStringLiteral("1") }));
    const bool closed = waitUntil([&] { return !chooser(); }, 5000);
    screenshot(QStringLiteral("folder-panel-03-clicked"));
    ASSERT_TRUE(closed) << "the first click only closed the completion list";
    EXPECT_TRUE(waitUntil(
        [&] {
            auto store = ProjectStore::open(home.libraryPath());
            if (!store)
                return false;
            const auto stored = (*store)->load(deck.id);
            return stored && stored->workspace == QDir(root).filePath(QStringLiteral("alpha"));
        },
        10000))
        << "the deck builds in the folder chosen";
    run.terminate();
}
