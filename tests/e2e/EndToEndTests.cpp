#include "MockEndpoint.h"
#include "ProgramRun.h"

#include "Chrome/ChromeLayer.h"
#include "DeckExport/ExportCanvas.h"
#include "Design/Brand/Brand.h"
#include "Design/Theme/DeckTheme.h"
#include "Faces/CardMeasurer.h"
#include "Faces/FaceData.h"
#include "Faces/FaceLayout.h"
#include "Layout/CardLayout.h"
#include "Providers/ChatCompletionsProvider.h"
#include "Session/CameraMath.h"
#include "Session/PendingSlot.h"
#include "Store/Exchange.h"
#include "Store/ProjectStore.h"
#include "Support/Json.h"
#include "support/MockProvider.h"

#include "app/Session/SessionTestSupport.h"
#include "app/Shell/PaperProbe.h"
#include "support/AgentModelDouble.h"
#include "support/PinnedAgents.h"

#include <QClipboard>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <cstdio>
#include <tuple>

#include <gtest/gtest.h>

using namespace qh;
using namespace qh::e2e;

namespace {

const DeckTheme theme = DeckTheme::make(ThemeID::Paper, false);

bool near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 24;
}

// The table's rectangle on the screen: the window below its menu bar, whose end shows at
// the window's right edge.
std::optional<QRect> tableOnScreen(const QImage& screen, const QRect& window)
{
    const int x = window.right() - 3;
    const QColor bar = screen.pixelColor(x, window.top());
    for (int y = window.top(); y < window.top() + 80; ++y) {
        if (!near(screen.pixelColor(x, y), bar) && !near(screen.pixelColor(x, y + 1), bar))
            return QRect(window.left(), y + 1, window.width(), window.bottom() - y);
    }
    return std::nullopt;
}

// Whether card paper shows on the cards the deck's camera puts on the table (a card
// below the window's edge is passed over), and at least one card is there. With four
// or more in view one probe may miss: a face drawn at a coarser detail can put a line
// of its own under the probe, while a camera elsewhere misses nearly every card.
bool paperWhereTheCameraPutsIt(const QImage& screen, const QRect& window, const Project& deck)
{
    const auto table = tableOnScreen(screen, window);
    if (!table)
        return false;
    int shown = 0;
    QStringList missed;
    for (const Card& card : deck.cards) {
        const QPointF probe
            = CameraMath::screenPoint(deck.camera, QSizeF(table->size()), test::paperProbe(card));
        const QPoint onScreen = table->topLeft() + probe.toPoint();
        if (!table->contains(onScreen))
            continue;
        if (test::looksLikePaper(screen.pixelColor(onScreen), card, theme))
            ++shown;
        else
            missed.append(QStringLiteral("\"%1\" at %2,%3 is %4")
                              .arg(card.title)
                              .arg(onScreen.x())
                              .arg(onScreen.y())
                              .arg(screen.pixelColor(onScreen).name()));
    }
    const bool found = shown > 0 && (missed.isEmpty() || (missed.size() == 1 && shown >= 3));
    // Said once per different miss, so a failing wait shows what it saw.
    static QString lastSaid;
    if (!missed.isEmpty() && missed.join(QStringLiteral("; ")) != lastSaid) {
        lastSaid = missed.join(QStringLiteral("; "));
        std::fprintf(stderr, "No card paper where the camera puts: %s\n", qPrintable(lastSaid));
    }
    return found;
}

// The table's size in the last run that looked for the dock.
QSize lastTableSize;

// The centre of the dock's button `index` (0: zoom out, 1: the readout, 2: zoom in,
// 3: see everything): the plate is found by its paper, centred at the bottom of the table.
std::optional<QPoint> dockButton(const QImage& screen, const QRect& window, int index)
{
    const auto table = tableOnScreen(screen, window);
    if (!table)
        return std::nullopt;
    lastTableSize = table->size();
    const QColor plate(247, 241, 231);
    const int y = table->bottom() - 16 - 8; // the plate's lower half, under its sheen
    int x = table->center().x();
    if (!near(screen.pixelColor(x, y), plate))
        return std::nullopt;
    while (x > table->left() && near(screen.pixelColor(x - 1, y), plate))
        --x;
    // From the plate's edge: 6 points of padding, then the controls 2 points apart.
    const int widths[] = { 34, 44, 34, 34 };
    int left = x + 6;
    for (int i = 0; i < index; ++i)
        left += widths[i] + 2;
    return QPoint(left + widths[index] / 2, table->bottom() - 16 - 21);
}

// Whether every card's frame lies inside a table of this size under the deck's camera.
bool cameraShowsEveryCard(const Project& deck, const QSize& table)
{
    if (table.isEmpty())
        return false;
    const QRectF view(QPointF(0, 0), QSizeF(table));
    for (const Card& card : deck.cards) {
        const QRectF frame = card.frame();
        for (const QPointF corner : { frame.topLeft(), frame.bottomRight() }) {
            if (!view.contains(CameraMath::screenPoint(deck.camera, QSizeF(table), corner)))
                return false;
        }
    }
    return true;
}

// Waits for the "Export" save dialog to take the keyboard, shows it as `shot`, replaces
// the proposed name with the whole of `path` and saves; false when the dialog never came.
bool saveInTheExportDialog(const QString& path, const QString& shot)
{
    const bool opened = waitUntil(
        [&] {
            return xdotool({ QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^Export$"),
                               QStringLiteral("windowfocus"), QStringLiteral("--sync") })
                .has_value();
        },
        10000);
    if (!opened)
        return false;
    screenshot(shot);
    return xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+a") })
        && xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), path })
        && xdotool({ QStringLiteral("key"), QStringLiteral("Return") });
}

std::optional<Project> stored(const QString& library, const QUuid& id)
{
    auto store = ProjectStore::open(library);
    if (!store)
        return std::nullopt;
    return (*store)->load(id);
}

class EndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("QH_QUILLHAVEN")) << "QH_QUILLHAVEN names the program";
        seeded = sessiontest::settledDeck(QStringLiteral("Seeded"));
        seeded.camera = Camera { 400, 100, 0.8 };
        {
            auto store = ProjectStore::open(home.libraryPath());
            ASSERT_TRUE(store);
            ASSERT_TRUE((*store)->save(seeded));
        }
        useStandIn(home, seeded.id);
    }

    // Settings that deal from the stand-in model, opening the given deck at start.
    void useStandIn(ProgramHome& at, const std::optional<QUuid>& lastProject = std::nullopt)
    {
        QJsonObject settings {
            { "providerKind", "custom" },
            { "customBaseURL", endpoint.baseURL().toString() },
            { "customModel", "mock" },
        };
        if (lastProject)
            settings.insert(
                QStringLiteral("lastProject"), lastProject->toString(QUuid::WithoutBraces).toUpper());
        at.writeSettings(settings);
    }

    // Starts the program and waits for its window with the open deck painted.
    std::unique_ptr<ProgramRun> launch(const Project& expected, const QString& shot)
    {
        auto run = std::make_unique<ProgramRun>(home);
        if (!run->waitForWindow())
            return nullptr;
        const auto window = run->windowGeometry();
        bool painted = false;
        waitUntil(
            [&] {
                return painted = window && paperWhereTheCameraPutsIt(screenshot(shot), *window, expected);
            },
            10000);
        EXPECT_TRUE(painted) << "no card paper where the saved camera puts the cards of "
                             << expected.name.toStdString();
        return run;
    }

    // A deck whose card "A long shared table" has four doors, alone in view at actual
    // size; the starting card lies far off to the left.
    static Project doorsDeck(QUuid& tableID)
    {
        Project deck = sessiontest::settledDeck(
            QStringLiteral("Doors"), { "Where do we eat?", "A long shared table" });
        for (const Card& card : deck.cards)
            if (card.serial == 1)
                tableID = card.id;
        deck.cards.update(tableID, [](Card& card) {
            card.body = QStringLiteral("Everyone brings one dish and one question.");
            for (const char* label :
                { "Who sets the table?", "What if it rains?", "How often?", "Who cooks?" })
                card.doors.append(Door { QUuid::createUuid(), QString::fromUtf8(label), {}, false, {} });
        });
        for (const QUuid& id : deck.cards.keys())
            deck.cards.update(id, [&](Card& card) {
                card.x = card.id == tableID ? 0 : -3000;
                card.y = 0;
                card.branch = card.id == tableID ? 1 : -1;
                const CardMeasurer::Result measured = CardMeasurer::measureFace(card, false);
                card.height = measured.height;
                card.themeHeights = measured.perTheme;
            });
        deck.camera = Camera { 450, 200, 1 };
        return deck;
    }

    // A home whose library holds the deck, opened at start against the stand-in model.
    bool keep(ProgramHome& other, const Project& deck)
    {
        {
            auto store = ProjectStore::open(other.libraryPath());
            if (!store || !(*store)->save(deck))
                return false;
        }
        useStandIn(other, deck.id);
        return true;
    }

    ProgramHome home;
    MockEndpoint endpoint;
    Project seeded;
};

TEST_F(EndToEndTest, OpensTheLastDeckQuitsWithCtrlQAndKeepsTheLibrary)
{
    {
        auto run = launch(seeded, QStringLiteral("01-last-deck-open"));
        ASSERT_TRUE(run) << "no main window";
        ASSERT_TRUE(run->press(QStringLiteral("ctrl+q")));
        EXPECT_EQ(run->waitForExit(), 0) << run->output().toStdString();
    }
    const auto after = stored(home.libraryPath(), seeded.id);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->cards.sortedKeys(), seeded.cards.sortedKeys());

    // A second launch hands its deck file to the running program and ends.
    Project imported = sessiontest::settledDeck(QStringLiteral("Imported deck"), { "Another root", "Next" });
    imported.camera = Camera { 200, 50, 1 };
    const QString deckFile = home.path(QStringLiteral("Imported deck.quillhaven"));
    {
        QFile file(deckFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(*Exchange::encode(imported));
    }
    {
        auto run = launch(seeded, QStringLiteral("02-before-hand-over"));
        ASSERT_TRUE(run);
        ProgramRun second(home, { deckFile });
        EXPECT_EQ(second.waitForExit(), 0) << "a later launch hands over and ends";
        EXPECT_TRUE(waitUntil(
            [&] {
                return storetest::columnOn(home.libraryPath(), "SELECT name FROM projects")
                    .contains(QStringLiteral("Imported deck"));
            },
            10000));
        screenshot(QStringLiteral("03-imported"));
        ASSERT_TRUE(run->press(QStringLiteral("ctrl+q")));
        EXPECT_EQ(run->waitForExit(), 0);
    }

    // Start again: the imported deck was opened last, and shows where its camera stood.
    const QStringList ids
        = storetest::columnOn(home.libraryPath(), "SELECT id FROM projects WHERE name = 'Imported deck'");
    ASSERT_EQ(ids.size(), 1);
    const auto reopened = stored(home.libraryPath(), QUuid(ids.front()));
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->cards.size(), 2);
    {
        auto run = launch(*reopened, QStringLiteral("04-restarted"));
        ASSERT_TRUE(run);
        // The desktop ending the program: saved, no questions.
        run->terminate();
        EXPECT_EQ(run->waitForExit(), 0);
    }
    EXPECT_TRUE(stored(home.libraryPath(), seeded.id));
}

// The deck's name in the top bar opens the projects popover; "New project" there starts
// an empty deck whose first thought makes it the library's second.
TEST_F(EndToEndTest, TheDecksNameStartsANewProjectFromTheBar)
{
    auto run = launch(seeded, QStringLiteral("60-before-new-project"));
    ASSERT_TRUE(run);
    const auto window = run->windowGeometry();
    ASSERT_TRUE(window);
    const QImage before = screenshot(QStringLiteral("61-bar"));
    const auto onScreen = tableOnScreen(before, *window);
    ASSERT_TRUE(onScreen);
    const auto changedAt = [&](const QString& shot, QPoint at) {
        const QImage now = screenshot(shot);
        return now.size() == before.size() && now.pixel(at) != before.pixel(at);
    };
    const QPoint name = onScreen->topLeft() + QPoint(ChromeLayer::projectButtonLeft() + 20, 26);
    ASSERT_TRUE(xdotool({ QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(name.x()),
        QString::number(name.y()), QStringLiteral("click"), QStringLiteral("1") }));
    // The popover hangs under the button; its first row is "New project".
    const QPoint newRow = name + QPoint(40, 36);
    ASSERT_TRUE(
        waitUntil([&] { return changedAt(QStringLiteral("62-projects"), newRow + QPoint(60, 0)); }, 5000))
        << "the projects popover opens under the deck's name";
    {
        // No compositor runs here: the popover is opaque paper, with no clear corners or
        // shadow room left as black blocks around it (text strokes are thinner).
        const QImage open = screenshot(QStringLiteral("62-projects-paper"));
        const QRect around = QRect(name - QPoint(220, 10), QSize(640, 420)).intersected(open.rect());
        const auto blackAt = [&](int x, int y) { return (open.pixel(x, y) & 0xffffff) == 0; };
        int black = 0;
        for (int y = around.top(); y + 5 <= around.bottom(); ++y) {
            for (int x = around.left(); x + 5 <= around.right(); ++x) {
                bool block = true;
                for (int dy = 0; dy < 6 && block; ++dy) {
                    for (int dx = 0; dx < 6 && block; ++dx)
                        block = blackAt(x + dx, y + dy);
                }
                black += block;
            }
        }
        EXPECT_EQ(black, 0) << "black blocks around the popover";
    }
    ASSERT_TRUE(xdotool({ QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(newRow.x()),
        QString::number(newRow.y()), QStringLiteral("click"), QStringLiteral("1") }));
    // The seeded cards leave the table for the empty deck's composer.
    const QPoint middle = onScreen->center();
    ASSERT_TRUE(waitUntil([&] { return changedAt(QStringLiteral("63-new-deck"), middle); }, 5000));
    ASSERT_TRUE(xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"),
        QStringLiteral("A second deck") }));
    ASSERT_TRUE(run->press(QStringLiteral("Return")));
    EXPECT_TRUE(waitUntil(
        [&] { return storetest::columnOn(home.libraryPath(), "SELECT id FROM projects").size() == 2; },
        20000))
        << "the new deck reaches the library beside the seeded one";
    screenshot(QStringLiteral("64-second-deck"));
    ASSERT_TRUE(run->press(QStringLiteral("ctrl+q")));
    EXPECT_EQ(run->waitForExit(), 0) << run->output().toStdString();
}

// Ctrl+F opens the search field with the keyboard in it: typing lists the matching cards,
// another deck's too, under the field; Escape closes it, and Return on a match of the open
// deck brings that card into view.
TEST_F(EndToEndTest, TheKeyboardSearchesTheDecksAndRevealsACard)
{
    // "Second" lies far right of the view, so revealing it must move the camera.
    for (const Card& card : seeded.cards)
        if (card.title == QStringLiteral("Second"))
            seeded.cards.update(card.id, [](Card& c) { c.x = 3000; });
    Project harbour
        = sessiontest::settledDeck(QStringLiteral("Harbour"), { "Root thought", "Lantern by the quay" });
    harbour.updatedAt = seeded.updatedAt.addSecs(-60);
    {
        auto store = ProjectStore::open(home.libraryPath());
        ASSERT_TRUE(store);
        ASSERT_TRUE((*store)->save(seeded));
        ASSERT_TRUE((*store)->save(harbour));
    }
    auto run = launch(seeded, QStringLiteral("70-before-search"));
    ASSERT_TRUE(run);
    const auto window = run->windowGeometry();
    ASSERT_TRUE(window);
    const QImage before = screenshot(QStringLiteral("71-table"));
    const auto table = tableOnScreen(before, *window);
    ASSERT_TRUE(table);
    // The list hangs under the field, which stands left of the look button: a band there
    // changes when it opens.
    const QRect list(table->right() - 300, table->top() + 58, 200, 40);
    const auto listShows = [&](const QString& shot) {
        const QImage now = screenshot(shot);
        if (now.size() != before.size())
            return false;
        int changed = 0;
        for (int y = list.top(); y <= list.bottom(); y += 2)
            for (int x = list.left(); x <= list.right(); x += 2)
                changed += near(now.pixelColor(x, y), before.pixelColor(x, y)) ? 0 : 1;
        return changed > 40;
    };
    const auto type = [&](const QString& text) {
        return xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text });
    };
    ASSERT_TRUE(run->press(QStringLiteral("ctrl+f")));
    ASSERT_TRUE(type(QStringLiteral("Lantern")));
    ASSERT_TRUE(waitUntil([&] { return listShows(QStringLiteral("72-search-other-deck")); }, 20000))
        << "the list of matches opens under the field";
    ASSERT_TRUE(run->press(QStringLiteral("Escape")));
    ASSERT_TRUE(waitUntil([&] { return !listShows(QStringLiteral("73-search-closed")); }, 20000))
        << "Escape closes the search and its list";

    ASSERT_TRUE(run->press(QStringLiteral("ctrl+f")));
    ASSERT_TRUE(type(QStringLiteral("Second")));
    ASSERT_TRUE(waitUntil([&] { return listShows(QStringLiteral("74-search-this-deck")); }, 20000));
    ASSERT_TRUE(run->press(QStringLiteral("Return")));
    const auto cameraMovedToSecond = [&] {
        const auto deck = stored(home.libraryPath(), seeded.id);
        return deck && deck->camera.centerX > 1500;
    };
    EXPECT_TRUE(waitUntil(cameraMovedToSecond, 20000)) << "Return brings the card into view";
    screenshot(QStringLiteral("75-revealed"));

    // Down, then Return on the other deck's match opens that deck, as a click does.
    ASSERT_TRUE(run->press(QStringLiteral("Escape")));
    ASSERT_TRUE(run->press(QStringLiteral("ctrl+f")));
    ASSERT_TRUE(type(QStringLiteral("Lantern")));
    ASSERT_TRUE(waitUntil([&] { return listShows(QStringLiteral("76-search-other-deck-again")); }, 20000));
    ASSERT_TRUE(run->press(QStringLiteral("Down")));
    ASSERT_TRUE(run->press(QStringLiteral("Return")));
    const auto harbourOpened = [&] {
        QFile file(home.settingsPath());
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QString last = QJsonDocument::fromJson(file.readAll()).object().value("lastProject").toString();
        return QUuid(last) == harbour.id;
    };
    EXPECT_TRUE(waitUntil(harbourOpened, 20000)) << "Down and Return open the other deck";
    screenshot(QStringLiteral("77-other-deck-opened"));
    ASSERT_TRUE(run->press(QStringLiteral("ctrl+q")));
    EXPECT_EQ(run->waitForExit(), 0) << run->output().toStdString();
}

// Ctrl+, opens the 860 × 640 settings window on its first tab; its sidebar rows change the pane.
TEST_F(EndToEndTest, CtrlCommaOpensTheSettingsWindowOnModel)
{
    auto run = launch(seeded, QStringLiteral("60-before-settings"));
    ASSERT_TRUE(run) << "no main window";
    ASSERT_TRUE(run->press(QStringLiteral("ctrl+comma")));
    const auto settingsWindow = [] {
        return xdotool({ QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                           QStringLiteral("^Settings$") })
            .value_or(QString())
            .section(u'\n', 0, 0);
    };
    ASSERT_TRUE(waitUntil([&] { return !settingsWindow().isEmpty(); }, 10000)) << "the settings window opens";
    const auto shell
        = xdotool({ QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), settingsWindow() });
    ASSERT_TRUE(shell);
    EXPECT_TRUE(shell->contains(QStringLiteral("WIDTH=860"))) << shell->toStdString();
    EXPECT_TRUE(shell->contains(QStringLiteral("HEIGHT=640"))) << shell->toStdString();
    const QImage model = screenshot(QStringLiteral("61-settings-model"));

    // A click on a sidebar row shows that tab's header and pane in the column beside it.
    const auto at = [&](const QString& name) {
        const QString field = QStringLiteral("\n") + name + u'=';
        const int from = shell->indexOf(field) + field.size();
        return shell->mid(from, shell->indexOf(u'\n', from) - from).toInt();
    };
    const QPoint origin(at(QStringLiteral("X")), at(QStringLiteral("Y")));
    const QRect column(origin + QPoint(200, 30), QSize(600, 560));
    const auto choose = [&](int row, const QString& shot, const QImage& before) {
        // Rows 36 points apart from Model's at 102 in the sidebar.
        const QPoint place = origin + QPoint(90, 102 + 36 * row);
        if (!xdotool({ QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(place.x()),
                QString::number(place.y()), QStringLiteral("click"), QStringLiteral("1") }))
            return QImage();
        QImage now;
        const bool changed = waitUntil(
            [&] {
                now = screenshot(shot);
                return now.size() == before.size() && now.copy(column) != before.copy(column);
            },
            10000);
        return changed ? now : QImage();
    };
    const QImage appearance = choose(4, QStringLiteral("62-settings-appearance"), model);
    ASSERT_FALSE(appearance.isNull()) << "the Appearance pane replaces the Model pane";
    EXPECT_FALSE(choose(1, QStringLiteral("63-settings-dealers"), appearance).isNull())
        << "the Dealers pane replaces the Appearance pane";
    ASSERT_TRUE(run->press(QStringLiteral("ctrl+q")));
    EXPECT_EQ(run->waitForExit(), 0);
}

TEST_F(EndToEndTest, TheEndpointServesTheOfflineDealersReplies)
{
    const ChatCompletionsProvider provider(ProviderConfig(
        ProviderConfig::Kind::Custom, endpoint.baseURL(), std::nullopt, QStringLiteral("mock")));
    const AIRequest request(QStringLiteral("Deal."), QStringLiteral("Neighbours"), QStringLiteral("deal"),
        QJsonObject { { "type", "object" } }, 400, 0.7);
    const auto reply = provider.complete(
        request, [](const QString&) {}, CancellationToken());
    ASSERT_TRUE(reply) << reply.error().headline().toStdString();
    // The offline dealer picks its doors by chance; the deal's shape and titles are its own.
    const QJsonObject dealt = Json::parseObject(reply->toUtf8()).valueOr(QJsonObject());
    const QJsonObject expected = MockProvider::replyFor(request);
    EXPECT_EQ(dealt.value("deckTitle"), expected.value("deckTitle")) << reply->toStdString();
    const QJsonArray cards = dealt.value("cards").toArray();
    ASSERT_EQ(cards.size(), 3);
    for (const QJsonValue& card : cards)
        EXPECT_TRUE(MockProvider::titles().contains(card.toObject().value("title").toString()));
    EXPECT_EQ(endpoint.completions(), 1);
}

int storedCards(const QString& library)
{
    return storetest::columnOn(library, "SELECT COUNT(*) FROM cards").value(0).toInt();
}

// A first thought typed into an empty deck deals three cards, a door walked from the
// keyboard lands a fourth, and they are there after a restart, where the saved camera
// puts them.
TEST_F(EndToEndTest, TypingAThoughtDealsAndAWalkedDoorLandsAndBothOutliveARestart)
{
    ProgramHome fresh;
    useStandIn(fresh);
    {
        ProgramRun run(fresh);
        ASSERT_TRUE(run.waitForWindow());
        const auto window = run.windowGeometry();
        ASSERT_TRUE(window);
        ASSERT_TRUE(waitUntil(
            [&] { return tableOnScreen(screenshot(QStringLiteral("10-empty-deck")), *window).has_value(); },
            10000))
            << "the empty deck is painted";
        ASSERT_TRUE(xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"),
            QStringLiteral("Dinner with the neighbours") }));
        ASSERT_TRUE(run.press(QStringLiteral("Return")));
        EXPECT_TRUE(waitUntil([&] { return storedCards(fresh.libraryPath()) >= 4; }, 20000))
            << "the starting card and three dealt cards reach the library; "
            << storedCards(fresh.libraryPath()) << " did, " << endpoint.completions() << " completions";
        screenshot(QStringLiteral("11-dealt"));

        // Right steps from the starting card to the first of its hand; 1 walks its first door.
        ASSERT_TRUE(run.press(QStringLiteral("Right")));
        ASSERT_TRUE(run.press(QStringLiteral("1")));
        EXPECT_TRUE(waitUntil([&] { return storedCards(fresh.libraryPath()) >= 5; }, 20000))
            << "the walked door's card reaches the library; " << storedCards(fresh.libraryPath()) << " did";
        screenshot(QStringLiteral("12-door-walked"));

        // Zoomed in twice, the table shows only part of the deck; the dock's "See
        // everything" brings every card back into view.
        ASSERT_TRUE(run.press(QStringLiteral("ctrl+equal")));
        ASSERT_TRUE(run.press(QStringLiteral("ctrl+equal")));
        std::optional<QPoint> seeEverything;
        ASSERT_TRUE(waitUntil(
            [&] {
                seeEverything = dockButton(screenshot(QStringLiteral("15-zoomed-in")), *window, 3);
                return seeEverything.has_value();
            },
            10000))
            << "the dock's plate shows at the bottom of the window";
        ASSERT_TRUE(xdotool(
            { QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(seeEverything->x()),
                QString::number(seeEverything->y()), QStringLiteral("click"), QStringLiteral("1") }));
        // The camera glides to its place; the table is still once two pictures agree.
        QImage previous;
        EXPECT_TRUE(waitUntil(
            [&] {
                const QImage now = screenshot(QStringLiteral("16-see-everything"));
                return std::exchange(previous, now) == now;
            },
            10000));

        ASSERT_TRUE(run.press(QStringLiteral("ctrl+q")));
        EXPECT_EQ(run.waitForExit(), 0) << run.output().toStdString();
    }
    const QStringList ids = storetest::columnOn(fresh.libraryPath(), "SELECT id FROM projects");
    ASSERT_EQ(ids.size(), 1);
    const auto dealt = stored(fresh.libraryPath(), QUuid(ids.front()));
    ASSERT_TRUE(dealt);
    EXPECT_EQ(dealt->cards.size(), 5);
    EXPECT_LE(dealt->camera.scale, 1.0) << "see everything never zooms past actual size";
    EXPECT_TRUE(cameraShowsEveryCard(*dealt, lastTableSize))
        << "the stored camera shows every card: scale " << dealt->camera.scale;
    {
        ProgramRun run(fresh);
        ASSERT_TRUE(run.waitForWindow());
        const auto window = run.windowGeometry();
        ASSERT_TRUE(window);
        EXPECT_TRUE(waitUntil(
            [&] {
                return paperWhereTheCameraPutsIt(
                    screenshot(QStringLiteral("13-dealt-restarted")), *window, *dealt);
            },
            10000))
            << "the dealt cards show where the saved camera puts them";
        EXPECT_EQ(storedCards(fresh.libraryPath()), dealt->cards.size());

        // The keyboard window opens with Ctrl+/ and closes with Escape, then with Ctrl+W.
        for (const QString& closing : { QStringLiteral("Escape"), QStringLiteral("ctrl+w") }) {
            SCOPED_TRACE(closing.toStdString());
            ASSERT_TRUE(run.press(QStringLiteral("ctrl+slash")));
            const auto keyboardWindow = [] {
                return xdotool({ QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                   QStringLiteral("--name"), QStringLiteral("^Keyboard$") })
                    .value_or(QString());
            };
            ASSERT_TRUE(waitUntil([&] { return !keyboardWindow().isEmpty(); }, 10000))
                << "the keyboard window opens";
            screenshot(QStringLiteral("14-keyboard-window"));
            ASSERT_TRUE(
                xdotool({ QStringLiteral("windowfocus"), QStringLiteral("--sync"), keyboardWindow() }));
            ASSERT_TRUE(xdotool({ QStringLiteral("key"), closing }));
            EXPECT_TRUE(waitUntil([&] { return keyboardWindow().isEmpty(); }, 10000))
                << "the keyboard window closes";
        }
        ASSERT_TRUE(run.press(QStringLiteral("ctrl+q")));
        EXPECT_EQ(run.waitForExit(), 0);
    }
}

// A starting thought typed but not sent is kept with its empty deck through Ctrl+Q: the
// next start opens that deck with the thought in the composer, and Return deals it.
TEST_F(EndToEndTest, AStartingThoughtNotSentOutlivesCtrlQ)
{
    ProgramHome fresh;
    useStandIn(fresh);
    const QString thought = QStringLiteral("Bread for the whole street");
    {
        ProgramRun run(fresh);
        ASSERT_TRUE(run.waitForWindow());
        const auto window = run.windowGeometry();
        ASSERT_TRUE(window);
        ASSERT_TRUE(waitUntil(
            [&] { return tableOnScreen(screenshot(QStringLiteral("80-empty-deck")), *window).has_value(); },
            10000));
        // The composer's field takes the keyboard once it shows: the table stands still.
        QImage still;
        ASSERT_TRUE(waitUntil(
            [&] {
                const QImage now = screenshot(QStringLiteral("80-empty-deck"));
                return std::exchange(still, now) == now;
            },
            10000));
        ASSERT_TRUE(
            xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), thought }));
        screenshot(QStringLiteral("81-thought-typed"));
        ASSERT_TRUE(run.press(QStringLiteral("ctrl+q")));
        EXPECT_EQ(run.waitForExit(), 0) << run.output().toStdString();
    }
    const QStringList ids = storetest::columnOn(fresh.libraryPath(), "SELECT id FROM projects");
    ASSERT_EQ(ids.size(), 1) << "the empty deck is kept for its thought";
    const auto kept = stored(fresh.libraryPath(), QUuid(ids.front()));
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->cards.isEmpty());
    EXPECT_EQ(kept->unsentThought, thought);
    {
        ProgramRun run(fresh);
        ASSERT_TRUE(run.waitForWindow());
        const auto window = run.windowGeometry();
        ASSERT_TRUE(window);
        // The composer holds the thought and the keyboard: Return deals it.
        QImage previous;
        EXPECT_TRUE(waitUntil(
            [&] {
                const QImage now = screenshot(QStringLiteral("82-thought-kept"));
                return std::exchange(previous, now) == now;
            },
            10000));
        ASSERT_TRUE(run.press(QStringLiteral("Return")));
        EXPECT_TRUE(waitUntil([&] { return storedCards(fresh.libraryPath()) >= 4; }, 20000))
            << "the kept thought is dealt; " << storedCards(fresh.libraryPath()) << " cards stored";
        screenshot(QStringLiteral("83-kept-thought-dealt"));
        ASSERT_TRUE(run.press(QStringLiteral("ctrl+q")));
        EXPECT_EQ(run.waitForExit(), 0) << run.output().toStdString();
    }
    const auto dealt = stored(fresh.libraryPath(), QUuid(ids.front()));
    ASSERT_TRUE(dealt);
    ASSERT_TRUE(dealt->root());
    EXPECT_EQ(dealt->root()->title, thought);
    EXPECT_FALSE(dealt->unsentThought) << "a sent thought is no longer kept as unsent";
}

// Ctrl+Alt+Space shows the capture prompt over the open deck; the thought typed there is
// the starting card of a new deck, which deals three cards, and the deck that was open
// is left as it was.
TEST_F(EndToEndTest, AQuickCaptureStartsANewDeckThatDeals)
{
    const QString thought = QStringLiteral("Supper on the stairs");
    const QString handOfThought = QStringLiteral(
        "SELECT COUNT(*) FROM cards WHERE project_id IN (SELECT project_id FROM cards WHERE title = '%1')")
                                      .arg(thought);
    {
        auto run = launch(seeded, QStringLiteral("40-before-capture"));
        ASSERT_TRUE(run) << "no main window";
        ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+alt+space") }));
        ASSERT_TRUE(waitUntil(
            [] {
                return xdotool({ QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                   QStringLiteral("--name"), QStringLiteral("^Quick Capture$") })
                    .has_value();
            },
            10000))
            << "the hot key shows the prompt";
        ASSERT_TRUE(
            xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), thought }));
        screenshot(QStringLiteral("41-capture-typed"));
        ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("Return") }));
        EXPECT_TRUE(waitUntil(
            [&] {
                return storetest::columnOn(home.libraryPath(), handOfThought.toUtf8().constData()).value(0)
                    == QStringLiteral("4");
            },
            20000))
            << "the starting card and three dealt cards reach the library; " << endpoint.completions()
            << " completions";
        screenshot(QStringLiteral("42-captured-dealt"));
        EXPECT_FALSE(xdotool({ QStringLiteral("search"), QStringLiteral("--onlyvisible"),
            QStringLiteral("--name"), QStringLiteral("^Quick Capture$") }))
            << "the prompt went away";
        ASSERT_TRUE(run->press(QStringLiteral("ctrl+q")));
        EXPECT_EQ(run->waitForExit(), 0) << run->output().toStdString();
    }
    const QStringList ids = storetest::columnOn(home.libraryPath(),
        QStringLiteral("SELECT project_id FROM cards WHERE title = '%1'").arg(thought).toUtf8().constData());
    ASSERT_EQ(ids.size(), 1);
    ASSERT_NE(QUuid(ids.front()), seeded.id);
    const auto captured = stored(home.libraryPath(), QUuid(ids.front()));
    ASSERT_TRUE(captured);
    const std::optional<Card> root = captured->root();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->title, thought);
    EXPECT_EQ(captured->children(root->id).size(), 3);
    const auto untouched = stored(home.libraryPath(), seeded.id);
    ASSERT_TRUE(untouched);
    EXPECT_EQ(untouched->cards.sortedKeys(), seeded.cards.sortedKeys());
}

// The view heights at which something sets the column x of `after` apart from `before`
// between the heights top and bottom: the middles of the runs of such pixels.
QList<double> changedAcross(const QImage& before, const QImage& after, int x, int top, int bottom)
{
    QList<std::pair<int, int>> runs;
    for (int y = top; y <= bottom; ++y) {
        const QColor a = before.pixelColor(x, y);
        const QColor b = after.pixelColor(x, y);
        if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue())
            < 60)
            continue;
        if (!runs.isEmpty() && y - runs.last().second <= 2)
            runs.last().second = y;
        else
            runs.append({ y, y });
    }
    QList<double> middles;
    for (const auto& [first, last] : runs)
        middles.append((first + last) / 2.0);
    return middles;
}

// A door clicked on a card deals its card level with the door: the connector leaves the
// card at the door's row, well below the card's middle, not at the middle of its side.
TEST_F(EndToEndTest, AWalkedDoorsConnectorLeavesTheDoorsRow)
{
    QUuid tableID;
    const Project deck = doorsDeck(tableID);
    ProgramHome doors;
    ASSERT_TRUE(keep(doors, deck));
    const Card table = *deck.cards.find(tableID);
    const FaceLayout face(FaceData(table), theme);
    const double doorRow = face.doorAnchors().last();
    ASSERT_GT(doorRow - table.height / 2, 40) << "the last door's row lies well below the card's middle";

    ProgramRun run(doors);
    ASSERT_TRUE(run.waitForWindow());
    const auto window = run.windowGeometry();
    ASSERT_TRUE(window);
    QImage before;
    ASSERT_TRUE(waitUntil(
        [&] {
            return paperWhereTheCameraPutsIt(before = screenshot(QStringLiteral("50-doors")), *window, deck);
        },
        10000))
        << "the card with doors is painted";
    const QRect onScreen = *tableOnScreen(before, *window);
    auto screenPoint = [&](QPointF world) {
        return onScreen.topLeft()
            + CameraMath::screenPoint(deck.camera, QSizeF(onScreen.size()), world).toPoint();
    };

    // The last door, clicked; then the pointer leaves the cards alone.
    const QPoint door = screenPoint(face.parts().doors.last().rect.center());
    ASSERT_TRUE(xdotool({ QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(door.x()),
        QString::number(door.y()), QStringLiteral("click"), QStringLiteral("1") }));
    const QPoint away = onScreen.bottomRight() - QPoint(20, 20);
    ASSERT_TRUE(xdotool({ QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(away.x()),
        QString::number(away.y()) }));
    EXPECT_TRUE(waitUntil([&] { return storedCards(doors.libraryPath()) >= 3; }, 20000))
        << "the walked door's card reaches the library; " << storedCards(doors.libraryPath()) << " did";

    // Just right of the card, between its top and bottom: one connector, at the door's row.
    const int x = screenPoint(QPointF(table.width + 8, 0)).x();
    const int top = screenPoint(QPointF(0, 12)).y();
    const int bottom = screenPoint(QPointF(0, table.height - 12)).y();
    QList<double> lines;
    QImage after;
    waitUntil(
        [&] {
            after = screenshot(QStringLiteral("51-door-walked"));
            lines = changedAcross(before, after, x, top, bottom);
            return lines.size() == 1 && std::abs(lines.first() - screenPoint(QPointF(0, doorRow)).y()) <= 3;
        },
        10000);
    ASSERT_EQ(lines.size(), 1) << "one connector leaves the card's right side";
    EXPECT_NEAR(lines.first(), screenPoint(QPointF(0, doorRow)).y(), 3)
        << "it leaves at the walked door's row, not at " << screenPoint(QPointF(0, table.height / 2)).y();
    ASSERT_TRUE(run.press(QStringLiteral("ctrl+q")));
    EXPECT_EQ(run.waitForExit(), 0) << run.output().toStdString();
}

// The row "Your own door…" opens a field on the card itself; what is typed there goes
// into the field (never to the table's keys), and Return walks it as a new door.
TEST_F(EndToEndTest, AnOwnDoorWrittenOnTheCardIsWalked)
{
    QUuid tableID;
    const Project deck = doorsDeck(tableID);
    ProgramHome doors;
    ASSERT_TRUE(keep(doors, deck));
    const Card table = *deck.cards.find(tableID);
    const FaceLayout face(FaceData(table), theme);
    ASSERT_TRUE(face.parts().ownDoor);

    ProgramRun run(doors);
    ASSERT_TRUE(run.waitForWindow());
    const auto window = run.windowGeometry();
    ASSERT_TRUE(window);
    QImage before;
    ASSERT_TRUE(waitUntil(
        [&] {
            return paperWhereTheCameraPutsIt(
                before = screenshot(QStringLiteral("52-own-door-row")), *window, deck);
        },
        10000));
    const QRect onScreen = *tableOnScreen(before, *window);
    const QPoint row = onScreen.topLeft()
        + CameraMath::screenPoint(deck.camera, QSizeF(onScreen.size()), face.parts().ownDoor->rect.center())
              .toPoint();
    ASSERT_TRUE(xdotool({ QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(row.x()),
        QString::number(row.y()), QStringLiteral("click"), QStringLiteral("1") }));
    const QString question = QStringLiteral("Does the roof leak in winter?");
    ASSERT_TRUE(
        xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), question }));
    // The field shows the words on the card, where the row was.
    QImage typed;
    EXPECT_TRUE(waitUntil(
        [&] {
            typed = screenshot(QStringLiteral("53-own-door-typed"));
            return typed.pixel(row) != before.pixel(row)
                || typed.pixel(row + QPoint(40, 0)) != before.pixel(row + QPoint(40, 0));
        },
        5000));
    ASSERT_TRUE(run.press(QStringLiteral("Return")));

    std::optional<Card> written;
    EXPECT_TRUE(waitUntil(
        [&] {
            const std::optional<Project> now = stored(doors.libraryPath(), deck.id);
            if (!now || !now->cards.find(tableID))
                return false;
            written = *now->cards.find(tableID);
            return written->doors.size() == 5 && now->cards.size() >= 3;
        },
        20000))
        << "the door and its card reach the library";
    ASSERT_TRUE(written);
    ASSERT_EQ(written->doors.size(), 5);
    EXPECT_EQ(written->doors.last().label, question);
    EXPECT_TRUE(written->doors.last().targetID) << "walking it dealt its card";
    EXPECT_FALSE(written->decided) << "no key reached the table";
    EXPECT_FALSE(written->isSetAside());
    screenshot(QStringLiteral("54-own-door-walked"));
    ASSERT_TRUE(run.press(QStringLiteral("ctrl+q")));
    EXPECT_EQ(run.waitForExit(), 0) << run.output().toStdString();
}

// Dark ink of text in the notice's place: the top of the table's middle, where nothing of
// the seeded deck lies under its camera.
int noticeInk(const QImage& screen, const QRect& table)
{
    const QRect place(table.center().x() - 110, table.top() + ChromeLayer::columnTop, 220, 34);
    int count = 0;
    for (int y = place.top(); y <= place.bottom(); ++y)
        for (int x = place.left(); x <= place.right(); ++x)
            count += qGray(screen.pixel(x, y)) < 90;
    return count;
}

// Every card of the deck selected and deleted leaves the composer with the starting
// thought in it; Ctrl+Z there brings the whole deck back, to the library too, and the
// notice offering to undo the deletion goes with it.
TEST_F(EndToEndTest, CtrlZBringsBackADeckWhoseEveryCardWasDeleted)
{
    const int count = int(seeded.cards.size());
    auto run = launch(seeded, QStringLiteral("60-before-deleting-all"));
    ASSERT_TRUE(run);
    ASSERT_TRUE(run->press(QStringLiteral("ctrl+a")));
    ASSERT_TRUE(run->press(QStringLiteral("Delete")));
    EXPECT_TRUE(waitUntil([&] { return storedCards(home.libraryPath()) == 0; }, 20000))
        << "the deletion reaches the library; " << storedCards(home.libraryPath()) << " cards left";
    const auto window = run->windowGeometry();
    ASSERT_TRUE(window);
    {
        // The notice lasts five seconds, which a loaded machine may already have spent.
        const QImage deleted = screenshot(QStringLiteral("61-every-card-deleted"));
        const auto table = tableOnScreen(deleted, *window);
        ASSERT_TRUE(table);
        if (noticeInk(deleted, *table) == 0)
            std::fprintf(stderr, "The deletion's notice had gone before Ctrl+Z\n");
    }

    ASSERT_TRUE(run->press(QStringLiteral("ctrl+z")));
    EXPECT_TRUE(waitUntil([&] { return storedCards(home.libraryPath()) == count; }, 20000))
        << "the undone deletion reaches the library; " << storedCards(home.libraryPath()) << " cards";
    // The cards come back in the same turn as the notice goes, so the first picture with
    // them has no notice, however soon it is taken.
    QImage undone;
    EXPECT_TRUE(waitUntil(
        [&] {
            undone = screenshot(QStringLiteral("62-deck-undone"));
            return paperWhereTheCameraPutsIt(undone, *window, seeded);
        },
        10000))
        << "the cards are back on the table";
    const auto table = tableOnScreen(undone, *window);
    ASSERT_TRUE(table);
    EXPECT_EQ(noticeInk(undone, *table), 0) << "the notice offering to undo the deletion is gone";
    const auto after = stored(home.libraryPath(), seeded.id);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->cards.sortedKeys(), seeded.cards.sortedKeys());
    ASSERT_TRUE(run->press(QStringLiteral("ctrl+q")));
    EXPECT_EQ(run->waitForExit(), 0) << run->output().toStdString();
}

// With a slow model the dealt cards show on their slots as their words come: their paper
// and titles are drawn seconds before the hand lands and reaches the library.
TEST_F(EndToEndTest, ASlowModelsCardsShowOnTheirSlotsAsTheyStream)
{
    ProgramHome fresh;
    useStandIn(fresh);
    endpoint.trickle(36, std::chrono::milliseconds(350)); // over twelve seconds a reply
    ProgramRun run(fresh);
    ASSERT_TRUE(run.waitForWindow());
    const auto window = run.windowGeometry();
    ASSERT_TRUE(window);
    std::optional<QRect> table;
    ASSERT_TRUE(waitUntil(
        [&] {
            return (table = tableOnScreen(screenshot(QStringLiteral("55-stream-empty")), *window))
                .has_value();
        },
        10000));
    // Dark ink: the starting card and, once a card streams onto its slot, its title. A
    // waiting slot is a light back with a small line of status.
    auto ink = [&](const QImage& shot) {
        int count = 0;
        for (int y = table->top(); y < table->bottom(); ++y)
            for (int x = table->left(); x < table->right(); ++x)
                count += qGray(shot.pixel(x, y)) < 90;
        return count;
    };
    ASSERT_TRUE(xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"),
        QStringLiteral("Dinner with the neighbours") }));
    ASSERT_TRUE(run.press(QStringLiteral("Return")));

    // The starting card and the slots' backs first; then a title where a card streams.
    QElapsedTimer clock;
    clock.start();
    std::optional<int> backs;
    qint64 grewAt = -1;
    int storedWhenGrown = 0;
    // Watched until a face shows or the hand lands, however slow this machine is.
    waitUntil(
        [&] {
            if (storedCards(fresh.libraryPath()) >= 4)
                return true;
            const QImage shot = screenshot(QStringLiteral("56-streaming"));
            const int now = ink(shot);
            if (now < 20000)
                return false; // the starting card is not drawn yet
            if (!backs || now < *backs)
                backs = now;
            if (now > *backs + 1500) {
                grewAt = clock.elapsed();
                storedWhenGrown = storedCards(fresh.libraryPath());
                return true;
            }
            return false;
        },
        60000);
    ASSERT_GE(grewAt, 0) << "no card face showed on a slot while the reply streamed";
    EXPECT_LT(storedWhenGrown, 4) << "the hand had not landed yet";
    EXPECT_TRUE(waitUntil([&] { return storedCards(fresh.libraryPath()) >= 4; }, 30000));
    EXPECT_GT(clock.elapsed() - grewAt, 2000) << "the faces came well before the hand landed";
    screenshot(QStringLiteral("57-streamed-landed"));
    ASSERT_TRUE(run.press(QStringLiteral("ctrl+q")));
    EXPECT_EQ(run.waitForExit(), 0) << run.output().toStdString();
}

// A text file chosen through File ▸ Add Source… becomes a source card under a starting
// thought of its own, and the cards dealt from it follow.
TEST_F(EndToEndTest, AFileAddedAsASourceDealsItsCards)
{
    ProgramHome fresh;
    useStandIn(fresh);
    // Not beside the library: the dialog opens every file of a folder it shows to learn
    // its type, and closing those opens drops the program's locks on the library, so
    // this test's own reads of it could then remove the program's journal.
    QTemporaryDir documents;
    const QString notes = documents.filePath(QStringLiteral("supper-club.txt"));
    {
        QFile file(notes);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Supper club notes\n\nEvery second Thursday the long table on the third floor is set "
                   "for whoever comes. Nobody hosts; each brings one dish and one question.\n");
    }
    ProgramRun run(fresh);
    ASSERT_TRUE(run.waitForWindow());
    const auto window = run.windowGeometry();
    ASSERT_TRUE(window);
    ASSERT_TRUE(waitUntil(
        [&] { return tableOnScreen(screenshot(QStringLiteral("30-before-source")), *window).has_value(); },
        10000));
    ASSERT_TRUE(run.press(QStringLiteral("ctrl+shift+o")));
    ASSERT_TRUE(waitUntil(
        [&] {
            return xdotool(
                { QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^Add Source$"),
                    QStringLiteral("windowfocus"), QStringLiteral("--sync") })
                .has_value();
        },
        10000))
        << "the file dialog opens";
    ASSERT_TRUE(xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), notes }));
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("Return") }));
    EXPECT_TRUE(waitUntil([&] { return storedCards(fresh.libraryPath()) >= 3; }, 20000))
        << "the starting card, the source card and what it dealt reach the library; "
        << storedCards(fresh.libraryPath()) << " did, " << endpoint.completions() << " completions";
    screenshot(QStringLiteral("31-source-dealt"));
    const QStringList titles = storetest::columnOn(fresh.libraryPath(), "SELECT title FROM cards");
    EXPECT_TRUE(titles.contains(QStringLiteral("Supper club notes"))) << titles.join(u'|').toStdString();
    EXPECT_TRUE(titles.contains(QString::fromUtf8("Thinking with \u201cSupper club notes\u201d")))
        << titles.join(u'|').toStdString();
    ASSERT_TRUE(run.press(QStringLiteral("ctrl+q")));
    EXPECT_EQ(run.waitForExit(), 0) << run.output().toStdString();
}

// File ▸ Export ▸ Deck File… by its keys: the path typed into the dialog gets a deck
// file that reads back as the open deck.
TEST_F(EndToEndTest, CtrlShiftEExportsTheOpenDeckAsADeckFile)
{
    auto run = launch(seeded, QStringLiteral("40-before-export"));
    ASSERT_TRUE(run);
    QTemporaryDir documents;
    const QString target = documents.filePath(QStringLiteral("exported.quillhaven"));
    ASSERT_TRUE(run->press(QStringLiteral("ctrl+shift+e")));
    ASSERT_TRUE(saveInTheExportDialog(target, QStringLiteral("41-export-dialog")));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(target); }, 10000)) << "the deck file is written";
    screenshot(QStringLiteral("42-exported"));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto decoded = Exchange::decode(file.readAll(), false);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->name, seeded.name);
    EXPECT_EQ(decoded->cards.sortedKeys(), seeded.cards.sortedKeys());
    ASSERT_TRUE(run->press(QStringLiteral("ctrl+q")));
    EXPECT_EQ(run->waitForExit(), 0) << run->output().toStdString();
}

// The share of the table, sampled every fourth pixel, whose colour sets `after` apart
// from `before`: a backdrop or a full-window layer changes most of it, a mark on one
// card a sliver.
double changedShare(const QImage& before, const QImage& after, const QRect& table)
{
    int sampled = 0;
    int changed = 0;
    for (int y = table.top(); y <= table.bottom(); y += 4) {
        for (int x = table.left(); x <= table.right(); x += 4) {
            ++sampled;
            changed += near(before.pixelColor(x, y), after.pixelColor(x, y)) ? 0 : 1;
        }
    }
    return sampled == 0 ? 0 : double(changed) / sampled;
}

// File ▸ Export ▸ Image… from the keyboard: the picture of the table is written where
// the dialog says, "Picture saved" follows the rendering notice, and the PNG shows the
// table's colour with a connector's ink where the curve between two cards runs.
TEST_F(EndToEndTest, FileExportImageWritesThePictureWithItsConnectors)
{
    auto run = launch(seeded, QStringLiteral("43-before-picture"));
    ASSERT_TRUE(run);
    const auto window = run->windowGeometry();
    ASSERT_TRUE(window);
    QTemporaryDir documents;
    const QString target = documents.filePath(QStringLiteral("table.png"));
    // File: New Project, Import…, Add Source…, Paste as Source, then Export, whose last
    // row is Image….
    const QImage before = screenshot(QStringLiteral("43-before-picture"));
    ASSERT_TRUE(run->press(QStringLiteral("alt+f")));
    ASSERT_TRUE(waitUntil(
        [&] { return changedShare(before, screenshot(QStringLiteral("44-file-menu")), *window) > 0.005; },
        10000))
        << "the File menu opens";
    for (const char* key : { "Down", "Down", "Down", "Down", "Right", "Down", "Down", "Down" })
        ASSERT_TRUE(xdotool({ QStringLiteral("key"), QString::fromLatin1(key) }));
    screenshot(QStringLiteral("45-export-menu"));
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("Return") }));
    ASSERT_TRUE(saveInTheExportDialog(target, QStringLiteral("46-picture-dialog")));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(target); }, 20000)) << "the picture is written";
    // The notice under the table says so.
    (void)waitForStillScreen(*window, { .name = QStringLiteral("47-picture-saved") });

    const QImage picture(target);
    ASSERT_FALSE(picture.isNull()) << "the file is a PNG";
    if (const QString shots = qEnvironmentVariable("QH_E2E_SHOTS"); !shots.isEmpty())
        QFile::copy(target, QDir(shots).filePath(QStringLiteral("48-exported-picture.png")));
    const auto deck = stored(home.libraryPath(), seeded.id);
    ASSERT_TRUE(deck);
    const std::optional<QRectF> bounds = ExportCanvas::pictureBounds(*deck);
    ASSERT_TRUE(bounds);
    const double scale = ExportCanvas::pictureScale(*bounds);
    EXPECT_EQ(picture.size(), ExportCanvas::pictureSize(*bounds));
    // The table's colour, from the picture's bottom-right corner, inside its margin.
    const QColor table = picture.pixelColor(picture.width() - 4, picture.height() - 4);
    EXPECT_TRUE(near(table, theme.canvas)) << table.name().toStdString();
    // A connector's middle between two cards, clear of every card, carries ink.
    const ExportCanvas canvas { *deck, theme, ConnectionStyle::Pencil, *bounds };
    int probed = 0;
    for (const EdgeData& edge : canvas.edges()) {
        const QPointF middle = 0.125 * (edge.p0 + 3 * edge.c1 + 3 * edge.c2 + edge.p3);
        bool clear = true;
        for (const Card& card : deck->cards)
            clear &= !QRectF(card.x, card.y, card.width, card.height)
                          .adjusted(-24, -24, 24, 24)
                          .contains(middle);
        if (!clear)
            continue;
        const QPoint at = ((middle - bounds->topLeft()) * scale).toPoint();
        bool inked = false;
        for (int dy = -4; dy <= 4 && !inked; ++dy)
            for (int dx = -4; dx <= 4 && !inked; ++dx)
                inked = !near(picture.pixelColor(at + QPoint(dx, dy)), table);
        EXPECT_TRUE(inked) << "a connector at " << at.x() << "," << at.y();
        ++probed;
    }
    EXPECT_GT(probed, 0) << "some connector runs clear of the cards";
    ASSERT_TRUE(run->press(QStringLiteral("ctrl+q")));
    EXPECT_EQ(run->waitForExit(), 0) << run->output().toStdString();
}

// The focused card opens on its back with "n", the notes typed there reach the library,
// Escape closes it and "k" then keeps the card rather than typing into the notes; Ctrl+D
// shows My Deck over the table.
TEST_F(EndToEndTest, NotesOnTheOpenCardsBackAndKeepingReachMyDeck)
{
    auto run = launch(seeded, QStringLiteral("15-before-open-card"));
    ASSERT_TRUE(run) << "no main window";
    const auto window = run->windowGeometry();
    ASSERT_TRUE(window);
    const std::optional<Card> root = seeded.root();
    ASSERT_TRUE(root);
    const auto storedRoot = [&] {
        const auto deck = stored(home.libraryPath(), seeded.id);
        const Card* card = deck ? deck->cards.find(root->id) : nullptr;
        return card ? std::optional<Card>(*card) : std::nullopt;
    };

    // An arrow with no card focused focuses the starting card; the table then holds still.
    ASSERT_TRUE(run->press(QStringLiteral("Right")));
    QImage table;
    QRect onScreen;
    ASSERT_TRUE(waitUntil(
        [&] {
            const QImage previous = table;
            table = screenshot(QStringLiteral("15-card-focused"));
            const auto found = tableOnScreen(table, *window);
            if (!found || previous.isNull())
                return false;
            onScreen = *found;
            return changedShare(previous, table, onScreen) < 0.002;
        },
        10000))
        << "the table settles with the starting card focused";

    ASSERT_TRUE(run->press(QStringLiteral("n")));
    QImage back;
    EXPECT_TRUE(waitUntil(
        [&] {
            back = screenshot(QStringLiteral("15-open-card-back"));
            return changedShare(table, back, onScreen) > 0.1;
        },
        10000))
        << "the open card and its backdrop cover the table; " << changedShare(table, back, onScreen);
    const QString notes = QStringLiteral("Bring the folding chairs");
    ASSERT_TRUE(xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), notes }));
    EXPECT_TRUE(waitUntil(
        [&] {
            const auto card = storedRoot();
            return card && card->notes == notes;
        },
        10000))
        << "the typed notes reach the library; stored: "
        << (storedRoot() ? storedRoot()->notes.toStdString() : std::string("no card"));
    screenshot(QStringLiteral("15-open-card-back"));

    ASSERT_TRUE(run->press(QStringLiteral("Escape")));
    QImage closed;
    EXPECT_TRUE(waitUntil(
        [&] {
            closed = screenshot(QStringLiteral("15-open-card-closed"));
            return changedShare(table, closed, onScreen) < 0.05;
        },
        10000))
        << "the card flies home and the backdrop goes; " << changedShare(table, closed, onScreen);

    ASSERT_TRUE(run->press(QStringLiteral("k")));
    EXPECT_TRUE(waitUntil(
        [&] {
            const auto card = storedRoot();
            return card && card->kept;
        },
        10000))
        << "the focused card is kept in the library";
    const auto kept = storedRoot();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->notes, notes) << "\"k\" went to the table, not to the closed card's notes";
    EXPECT_TRUE(kept->keptAt.has_value());

    ASSERT_TRUE(run->press(QStringLiteral("ctrl+d")));
    QImage deck;
    EXPECT_TRUE(waitUntil(
        [&] {
            deck = screenshot(QStringLiteral("16-my-deck"));
            return changedShare(table, deck, onScreen) > 0.3;
        },
        10000))
        << "My Deck covers the table; " << changedShare(table, deck, onScreen);
    ASSERT_TRUE(run->press(QStringLiteral("ctrl+q")));
    EXPECT_EQ(run->waitForExit(), 0) << run->output().toStdString();
}

// "n" on a card already open (Return opened it on its front) turns it to its back with the
// cursor in its notes: a sentence typed at once, made of the table's letter keys, lands
// there whole and marks nothing.
TEST_F(EndToEndTest, NOnTheOpenCardTakesASentenceIntoItsNotes)
{
    auto run = launch(seeded, QStringLiteral("17-before-n-on-open-card"));
    ASSERT_TRUE(run) << "no main window";
    const auto window = run->windowGeometry();
    ASSERT_TRUE(window);
    std::optional<Card> second;
    for (const Card& card : seeded.cards)
        second = card.title == QStringLiteral("Second") ? std::optional<Card>(card) : second;
    ASSERT_TRUE(second);
    const auto storedSecond = [&] {
        const auto deck = stored(home.libraryPath(), seeded.id);
        const Card* card = deck ? deck->cards.find(second->id) : nullptr;
        return card ? std::optional<Card>(*card) : std::nullopt;
    };
    // The screen holds still: two shots in a row differ in almost nothing.
    QImage screen;
    QRect onScreen;
    const auto settles = [&](const QString& shot) {
        screen = QImage();
        return waitUntil(
            [&] {
                const QImage previous = screen;
                screen = screenshot(shot);
                const auto found = tableOnScreen(screen, *window);
                if (!found || previous.isNull())
                    return false;
                onScreen = *found;
                return changedShare(previous, screen, onScreen) < 0.002;
            },
            20000);
    };

    // The first arrow focuses the starting card, the next its latest child, "Second".
    ASSERT_TRUE(run->press(QStringLiteral("Right")));
    ASSERT_TRUE(settles(QStringLiteral("17-start-focused")));
    ASSERT_TRUE(run->press(QStringLiteral("Right")));
    ASSERT_TRUE(settles(QStringLiteral("17-second-focused")));
    const QImage table = screen;
    ASSERT_TRUE(run->press(QStringLiteral("Return")));
    QImage opened;
    ASSERT_TRUE(waitUntil(
        [&] {
            opened = screenshot(QStringLiteral("17-open-card-front"));
            return changedShare(table, opened, onScreen) > 0.1;
        },
        10000))
        << "the open card covers the table; " << changedShare(table, opened, onScreen);
    ASSERT_TRUE(settles(QStringLiteral("17-open-card-front")));

    ASSERT_TRUE(run->press(QStringLiteral("n")));
    const QString sentence = QStringLiteral("keep deciding glass seats, then scan");
    ASSERT_TRUE(
        xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), sentence }));
    EXPECT_TRUE(waitUntil(
        [&] {
            const auto card = storedSecond();
            return card && card->notes == sentence;
        },
        10000))
        << "the whole sentence reaches the notes; stored: "
        << (storedSecond() ? storedSecond()->notes.toStdString() : std::string("no card"));
    ASSERT_TRUE(settles(QStringLiteral("17-open-card-notes")));
    const auto now = storedSecond();
    ASSERT_TRUE(now);
    const auto marks = [](const Card& c) {
        return std::tuple(c.kept, c.decided, c.isSetAside(), c.isGroundRule(), c.collapsed.value_or(false),
            c.expanded.value_or(false));
    };
    EXPECT_EQ(marks(*now), marks(*second)) << "no letter of the sentence reached the table's keys";
    EXPECT_GT(changedShare(table, screen, onScreen), 0.1) << "the card is still open";
    ASSERT_TRUE(run->press(QStringLiteral("ctrl+q")));
    EXPECT_EQ(run->waitForExit(), 0) << run->output().toStdString();
}

// The middle of the longest run of copper on a row inside the rectangle, when it is wide
// and tall enough to be a filled control rather than copper letters or a focus ring.
std::optional<QPoint> copperControl(const QImage& screen, const QRect& area, int minimumWidth)
{
    const auto copperAt = [&](int x, int y) { return near(screen.pixelColor(x, y), Brand::copper); };
    std::optional<QPoint> found;
    int longest = minimumWidth - 1;
    for (int y = area.top(); y <= area.bottom(); y += 2) {
        int run = 0;
        for (int x = area.left(); x <= area.right() + 1; ++x) {
            if (x <= area.right() && copperAt(x, y)) {
                ++run;
                continue;
            }
            const int middle = x - run / 2;
            if (run > longest && copperAt(middle, y - 6) && copperAt(middle, y + 6)) {
                longest = run;
                found = QPoint(middle, y);
            }
            run = 0;
        }
    }
    return found;
}

// The card menu's "Waypoints…" opens the thinking panel on the card; its copper button
// saves a waypoint named after the card, which reaches the library.
TEST_F(EndToEndTest, AWaypointSavedFromTheCardMenuReachesTheLibrary)
{
    auto run = launch(seeded, QStringLiteral("70-before-thinking"));
    ASSERT_TRUE(run) << "no main window";
    const auto window = run->windowGeometry();
    ASSERT_TRUE(window);
    const QImage table = screenshot(QStringLiteral("70-before-thinking"));
    const auto onScreen = tableOnScreen(table, *window);
    ASSERT_TRUE(onScreen);
    const std::optional<Card> root = seeded.root();
    ASSERT_TRUE(root);
    const QPoint card = onScreen->topLeft()
        + CameraMath::screenPoint(seeded.camera, QSizeF(onScreen->size()), test::paperProbe(*root)).toPoint();
    ASSERT_TRUE(xdotool({ QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(card.x()),
        QString::number(card.y()) }));
    // The card under the pointer settles before the menu is asked for, so that the only
    // change around the pointer afterwards is the menu.
    const QRect menuArea(card, QSize(120, 100));
    QImage pointed;
    ASSERT_TRUE(waitUntil(
        [&] {
            const QImage previous = pointed;
            pointed = screenshot(QStringLiteral("71-card-pointed"));
            return !previous.isNull() && changedShare(previous, pointed, *onScreen) == 0;
        },
        10000))
        << "the table holds still under the pointer";
    ASSERT_TRUE(xdotool({ QStringLiteral("click"), QStringLiteral("3") }));
    ASSERT_TRUE(waitUntil(
        [&] { return changedShare(pointed, screenshot(QStringLiteral("71-card-menu")), menuArea) > 0.05; },
        10000))
        << "the card menu opens under the pointer";
    // The starting card's menu begins with Open, Turn Over, Context Used…, Waypoints…
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("Down") }));
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("Return") }));

    // The button is clicked once it stands still: the sheet may still be arriving.
    std::optional<QPoint> save;
    ASSERT_TRUE(waitUntil(
        [&] {
            const std::optional<QPoint> previous = save;
            save = copperControl(screenshot(QStringLiteral("72-thinking-waypoints")), *onScreen, 60);
            return save && previous == save;
        },
        10000))
        << "the thinking panel shows the copper \"Save this waypoint\"";
    ASSERT_TRUE(xdotool({ QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(save->x()),
        QString::number(save->y()), QStringLiteral("click"), QStringLiteral("1") }));
    const auto waypoints = [&] {
        const auto deck = stored(home.libraryPath(), seeded.id);
        return deck ? deck->waypoints.value_or(QList<Waypoint> {}) : QList<Waypoint> {};
    };
    EXPECT_TRUE(waitUntil([&] { return waypoints().size() == 1; }, 20000))
        << "the waypoint reaches the library; " << waypoints().size() << " did";
    screenshot(QStringLiteral("73-waypoint-saved"));
    const QList<Waypoint> saved = waypoints();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first().name, root->title) << "a blank name takes the card's title";
    EXPECT_EQ(saved.first().cardID, root->id);
    EXPECT_EQ(saved.first().state.cards.size(), seeded.cards.size());

    ASSERT_TRUE(run->press(QStringLiteral("Escape")));
    EXPECT_TRUE(waitUntil(
        [&] { return changedShare(table, screenshot(QStringLiteral("74-panel-closed")), *onScreen) < 0.05; },
        10000))
        << "Escape closes the panel";
    ASSERT_TRUE(run->press(QStringLiteral("ctrl+q")));
    EXPECT_EQ(run->waitForExit(), 0) << run->output().toStdString();
}

TEST_F(EndToEndTest, BrandExportOpensNoWindowAndEndsWithZero)
{
    const QString folder = home.path(QStringLiteral("brand"));
    ProgramRun run(home, { QStringLiteral("--export-brand"), folder });
    EXPECT_EQ(run.waitForExit(), 0) << run.output().toStdString();
    EXPECT_FALSE(
        xdotool({ QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^Quillhaven$") }));
    int files = 0;
    for (QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext(); it.next())
        ++files;
    EXPECT_EQ(files, 17);
    const QImage icon(folder + QStringLiteral("/AppIcon.iconset/icon_512x512@2x.png"));
    EXPECT_EQ(icon.size(), QSize(1024, 1024));
    EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0) << "the icon's corners are clear";
    EXPECT_GT(qAlpha(icon.pixel(512, 512)), 0);
}

// Two kept cards land as a document: Ctrl+Shift+L asks the stand-in model, the landing
// sheet comes up over a dimmed table, and the library keeps the document.
TEST_F(EndToEndTest, KeptCardsLandAsADocumentInTheSheet)
{
    Project deck = sessiontest::settledDeck(
        QStringLiteral("Dinner"), { "Dinner with the neighbours", "A long shared table", "Cook in turns" });
    for (const QUuid& id : deck.cards.keys())
        deck.cards.update(id, [](Card& card) { card.kept = card.serial > 0; });
    ProgramHome landed;
    ASSERT_TRUE(keep(landed, deck));
    ProgramRun run(landed);
    ASSERT_TRUE(run.waitForWindow());
    const auto window = run.windowGeometry();
    ASSERT_TRUE(window);
    QImage before;
    ASSERT_TRUE(waitUntil(
        [&] {
            return paperWhereTheCameraPutsIt(before = screenshot(QStringLiteral("39-kept")), *window, deck);
        },
        10000))
        << "the deck with two kept cards is painted";
    const QRect table = *tableOnScreen(before, *window);

    ASSERT_TRUE(run.press(QStringLiteral("ctrl+shift+l")));
    std::optional<Landing> document;
    EXPECT_TRUE(waitUntil(
        [&] {
            const std::optional<Project> now = stored(landed.libraryPath(), deck.id);
            if (now && now->landings && !now->landings->isEmpty())
                document = now->landings->first();
            return document.has_value();
        },
        30000))
        << "the landed document reaches the library; " << endpoint.completions() << " completions";
    ASSERT_TRUE(document);
    EXPECT_EQ(document->title, QStringLiteral("Neighbourhood dinner pilot"));
    EXPECT_EQ(document->cardIDs.size(), 2);

    // The sheet: its paper in the middle of the table, the scrim over the table's edge. The
    // edge already shades toward the deep table tone under a grain, so one pixel there may
    // darken by less than the grain varies; the scrim shows as a patch drawn most of the way
    // to that tone.
    const QPoint middle = table.center();
    const QRect edge(table.left() + 8, table.center().y() - 32, 64, 64);
    const auto distanceToDeep = [&](const QImage& shot) {
        long sum = 0;
        for (int y = edge.top(); y <= edge.bottom(); ++y)
            for (int x = edge.left(); x <= edge.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                sum += std::abs(c.red() - theme.canvasDeep.red())
                    + std::abs(c.green() - theme.canvasDeep.green())
                    + std::abs(c.blue() - theme.canvasDeep.blue());
            }
        return sum;
    };
    const long edgeBefore = distanceToDeep(before);
    bool shown = false;
    waitUntil(
        [&] {
            const QImage now = screenshot(QStringLiteral("40-landed"));
            // Most of a short row across the middle is paper; text may cross it.
            int paper = 0;
            for (int dx = -40; dx <= 40; dx += 4)
                paper += std::abs(now.pixelColor(middle + QPoint(dx, 0)).lightness() - theme.card.lightness())
                    < 30;
            shown = distanceToDeep(now) * 10 < edgeBefore * 7 && paper > 12;
            return shown;
        },
        15000);
    EXPECT_TRUE(shown) << "the landing sheet shows over the dimmed table";
    ASSERT_TRUE(run.press(QStringLiteral("ctrl+q")));
    EXPECT_EQ(run.waitForExit(), 0) << run.output().toStdString();
}

// The ground rules sit at the foot of the projects popover: a rule typed there and sent
// with Return reaches the library with the deck, and Escape closes the popover.
TEST_F(EndToEndTest, AGroundRuleWrittenInTheProjectsPopoverReachesTheLibrary)
{
    auto run = launch(seeded, QStringLiteral("90-before-rules"));
    ASSERT_TRUE(run);
    const auto window = run->windowGeometry();
    ASSERT_TRUE(window);
    const QImage before = screenshot(QStringLiteral("91-bar"));
    const auto onScreen = tableOnScreen(before, *window);
    ASSERT_TRUE(onScreen);
    const QPoint name = onScreen->topLeft() + QPoint(ChromeLayer::projectButtonLeft() + 20, 26);
    ASSERT_TRUE(xdotool({ QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(name.x()),
        QString::number(name.y()), QStringLiteral("click"), QStringLiteral("1") }));
    // The "Save rules" button is the popover's one copper shape: the first copper that
    // was not there before, under the deck's name.
    const auto copper = [](const QColor& c) { return c.red() > 170 && c.red() - c.blue() > 45; };
    std::optional<QPoint> button;
    QImage open;
    ASSERT_TRUE(waitUntil(
        [&] {
            open = screenshot(QStringLiteral("92-projects-with-rules"));
            if (open.size() != before.size())
                return false;
            for (int y = name.y() + 60; y < std::min(open.height(), name.y() + 600) && !button; ++y)
                for (int x = std::max(0, name.x() - 120); x < name.x() + 200; ++x)
                    if (copper(open.pixelColor(x, y)) && copper(open.pixelColor(x, y + 2))
                        && copper(open.pixelColor(x + 6, y + 2)) && !copper(before.pixelColor(x, y))) {
                        button = QPoint(x, y);
                        break;
                    }
            return button.has_value();
        },
        10000))
        << "the projects popover opens with the ground rules at its foot";
    // The field stands over the button's row: 6 between them, 5 of padding, then half a line.
    const QPoint field = *button + QPoint(40, -6 - 5 - 9);
    ASSERT_TRUE(xdotool({ QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(field.x()),
        QString::number(field.y()), QStringLiteral("click"), QStringLiteral("1") }));
    ASSERT_TRUE(xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
        QStringLiteral("No apps. Must work for renters.") }));
    screenshot(QStringLiteral("93-rule-typed"));
    ASSERT_TRUE(run->press(QStringLiteral("Return")));
    EXPECT_TRUE(waitUntil(
        [&] {
            const auto deck = stored(home.libraryPath(), seeded.id);
            return deck && deck->constraints == QStringLiteral("No apps. Must work for renters.");
        },
        20000))
        << "the rule reaches the library with the deck";
    screenshot(QStringLiteral("94-rule-saved"));
    ASSERT_TRUE(run->press(QStringLiteral("Escape")));
    EXPECT_TRUE(waitUntil(
        [&] {
            const QImage now = screenshot(QStringLiteral("95-popover-closed"));
            return now.size() == before.size() && !copper(now.pixelColor(*button + QPoint(4, 4)));
        },
        10000))
        << "Escape closes the popover";
    ASSERT_TRUE(run->press(QStringLiteral("ctrl+q")));
    EXPECT_EQ(run->waitForExit(), 0) << run->output().toStdString();
    const auto after = stored(home.libraryPath(), seeded.id);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->constraints, QStringLiteral("No apps. Must work for renters."));
}

// A door walked from a card leaves that card chosen; a click on the door's waiting slot
// chooses nothing, so Delete then removes no card.
TEST_F(EndToEndTest, DeleteAfterAClickOnAWaitingSlotRemovesNoCard)
{
    QUuid tableID;
    const Project deck = doorsDeck(tableID);
    ProgramHome doors;
    ASSERT_TRUE(keep(doors, deck));
    const Card table = *deck.cards.find(tableID);
    const FaceLayout face(FaceData(table), theme);
    // The slot stands where the session places a door's slot: beside the card, from the
    // walked door's row.
    const QRectF slot(CardLayout::placeChild(table, PendingSlot::size, table.branch, deck, {},
                          table.y + face.doorAnchors().last()),
        PendingSlot::size);
    endpoint.stall();

    ProgramRun run(doors);
    ASSERT_TRUE(run.waitForWindow());
    const auto window = run.windowGeometry();
    ASSERT_TRUE(window);
    QImage before;
    ASSERT_TRUE(waitUntil(
        [&] {
            return paperWhereTheCameraPutsIt(
                before = screenshot(QStringLiteral("80-before-slot")), *window, deck);
        },
        10000));
    const QRect onScreen = *tableOnScreen(before, *window);
    auto screenPoint = [&](QPointF world) {
        return onScreen.topLeft()
            + CameraMath::screenPoint(deck.camera, QSizeF(onScreen.size()), world).toPoint();
    };
    const QRect slotOnScreen(screenPoint(slot.topLeft()), screenPoint(slot.bottomRight()));
    ASSERT_TRUE(onScreen.contains(slotOnScreen)) << "the slot lies in view";

    const QPoint door = screenPoint(face.parts().doors.last().rect.center());
    ASSERT_TRUE(xdotool({ QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(door.x()),
        QString::number(door.y()), QStringLiteral("click"), QStringLiteral("1") }));
    ASSERT_TRUE(waitUntil(
        [&] {
            return endpoint.completions() >= 1
                && changedShare(before, screenshot(QStringLiteral("81-slot-waiting")), slotOnScreen) > 0.3;
        },
        20000))
        << "the walked door's slot shows beside the card; " << endpoint.completions() << " completions";

    // The slot's middle, clear of its status line and Cancel.
    const QPoint middle = slotOnScreen.center();
    ASSERT_TRUE(xdotool({ QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(middle.x()),
        QString::number(middle.y()), QStringLiteral("click"), QStringLiteral("1") }));
    screenshot(QStringLiteral("82-slot-clicked"));
    ASSERT_TRUE(run.press(QStringLiteral("Delete")));
    screenshot(QStringLiteral("83-after-delete"));
    // Keys are taken in turn: once Ctrl+Q has ended the program, Delete was handled and saved.
    ASSERT_TRUE(run.press(QStringLiteral("ctrl+q")));
    EXPECT_EQ(run.waitForExit(), 0) << run.output().toStdString();
    const auto after = stored(doors.libraryPath(), deck.id);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->cards.sortedKeys(), deck.cards.sortedKeys()) << "Delete removed a card nobody chose";
}

// With no program on the desktop to open links, Help ▸ Quillhaven Help says so in an alert
// giving the address, and its default button copies it.
TEST_F(EndToEndTest, AHelpLinkNothingOpensIsReportedWithItsAddress)
{
    // No opener to be found: a search path with no programs in it and no browser named.
    home.setVariable(QStringLiteral("PATH"), home.path(QStringLiteral("home")));
    for (const char* name : { "BROWSER", "DEFAULT_BROWSER", "XDG_CURRENT_DESKTOP", "KDE_FULL_SESSION",
             "GNOME_DESKTOP_SESSION_ID", "DESKTOP_SESSION" })
        home.setVariable(QString::fromLatin1(name), std::nullopt);
    auto run = launch(seeded, QStringLiteral("90-before-help"));
    ASSERT_TRUE(run);
    const auto window = run->windowGeometry();
    ASSERT_TRUE(window);
    const QImage before = screenshot(QStringLiteral("90-before-help"));
    ASSERT_TRUE(run->press(QStringLiteral("alt+h")));
    ASSERT_TRUE(waitUntil(
        [&] { return changedShare(before, screenshot(QStringLiteral("91-help-menu")), *window) > 0.005; },
        10000))
        << "the Help menu opens";
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("Down") }));
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("Return") }));
    // The alert comes up over the middle of the window, well below the menu.
    const QRect middle(window->center() - QPoint(150, 40), QSize(300, 80));
    ASSERT_TRUE(waitUntil(
        [&] { return changedShare(before, screenshot(QStringLiteral("92-help-unopened")), middle) > 0.3; },
        10000))
        << "an alert says that nothing opened the help";
    // The alert has no name of its own: it is the program's visible window that is not the main one.
    const auto visible = [](const QString& by, const QString& pattern) {
        return xdotool({ QStringLiteral("search"), QStringLiteral("--onlyvisible"), by, pattern })
            .value_or(QString())
            .split(u'\n', Qt::SkipEmptyParts);
    };
    const QStringList main = visible(QStringLiteral("--name"), QStringLiteral("^Quillhaven$"));
    QString alert;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const QString& id : visible(QStringLiteral("--class"), QStringLiteral("quillhaven")))
                if (!main.contains(id))
                    alert = id;
            return !alert.isEmpty();
        },
        10000))
        << "the alert is a window of the program's own";
    ASSERT_TRUE(xdotool({ QStringLiteral("windowfocus"), QStringLiteral("--sync"), alert,
        QStringLiteral("key"), QStringLiteral("Return") }));
    const QString address = QStringLiteral("https://quillhaven.app/help");
    EXPECT_TRUE(waitUntil([&] { return QGuiApplication::clipboard()->text() == address; }, 10000))
        << "the alert's Copy Address copies the help's address; the clipboard holds "
        << QGuiApplication::clipboard()->text().toStdString();
    screenshot(QStringLiteral("93-address-copied"));
    ASSERT_TRUE(run->press(QStringLiteral("ctrl+q")));
    EXPECT_EQ(run->waitForExit(), 0) << run->output().toStdString();
}

TEST_F(EndToEndTest, BuildThisOnACardAsksForAFolderAndConsentThenBuildsThePage)
{
    QH_REQUIRE_PINNED_AGENTS(QStringLiteral("claude"));
    const Card first = sessiontest::cardTitled(seeded, QStringLiteral("First"));
    const QString folder = home.workspace(QStringLiteral("Lantern"));
    test::AgentModelDouble model;
    model.script(QStringLiteral("Build this: First"),
        {
            test::ModelStep::call(QStringLiteral("Write"),
                { { "file_path", folder + QStringLiteral("/index.html") },
                    { "content", "<h1>First</h1>\n" } }),
            test::ModelStep::report({ { "title", "The first page" }, { "summary", "Wrote index.html." },
                { "notes", QJsonArray() }, { "next", QJsonArray() }, { "preview", "index.html" } }),
        });
    home.useAgentModel(model);
    auto run = launch(seeded, QStringLiteral("80-before-build"));
    ASSERT_TRUE(run) << "no main window";
    const auto window = run->windowGeometry();
    ASSERT_TRUE(window);
    const QImage table = screenshot(QStringLiteral("80-before-build"));
    const auto onScreen = tableOnScreen(table, *window);
    ASSERT_TRUE(onScreen);

    // The card takes the focus with a click, and B builds it.
    const QPoint card = onScreen->topLeft()
        + CameraMath::screenPoint(seeded.camera, QSizeF(onScreen->size()), test::paperProbe(first)).toPoint();
    ASSERT_TRUE(xdotool({ QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(card.x()),
        QString::number(card.y()), QStringLiteral("click"), QStringLiteral("1") }));
    waitUntil([] { return false; }, 300);
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("b") }));

    // The deck has no folder yet: the folder panel asks for one, and takes a typed path.
    const auto chooser = [] {
        return xdotool({ QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
            QStringLiteral("Choose the folder Claude Code will work in") });
    };
    ASSERT_TRUE(waitUntil([&] { return chooser().has_value(); }, 30000)) << "no folder panel";
    waitUntil([] { return false; }, 500);
    screenshot(QStringLiteral("81-folder-panel"));
    // The path goes in whole, as pasted: typed letter by letter, the panel's completion
    // picks folders along the way.
    QGuiApplication::clipboard()->setText(folder);
    ASSERT_TRUE(waitUntil([&] { return QGuiApplication::clipboard()->text() == folder; }, 5000));
    ASSERT_TRUE(xdotool(
        { QStringLiteral("windowfocus"), QStringLiteral("--sync"), chooser()->section(u'\n', 0, 0) }));
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("ctrl+v") }));
    waitUntil([] { return false; }, 500);
    screenshot(QStringLiteral("82-folder-typed"));
    // A completion list may take the first Return.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("Return") }));
        if (waitUntil([&] { return !chooser(); }, 3000))
            break;
    }
    ASSERT_FALSE(chooser()) << "the folder panel stays open";

    // The consent card dims the table and covers its middle; Return lets the agent run
    // commands.
    const QPoint corner = onScreen->topLeft() + QPoint(6, onScreen->height() / 2);
    const QRect middle(onScreen->center() - QPoint(150, 60), QSize(300, 120));
    ASSERT_TRUE(waitUntil(
        [&] {
            const QImage now = screenshot(QStringLiteral("83-consent"));
            return now.pixelColor(corner).lightness() < table.pixelColor(corner).lightness()
                && changedShare(table, now, middle) > 0.3;
        },
        20000))
        << "no consent card over the table";
    waitUntil([] { return false; }, 300);
    const QImage asked = screenshot(QStringLiteral("83-consent"));
    // The backdrop dims the whole window, the menu bar and the top bar included: nearly
    // all of each band shows as it was before the question, under the backdrop's colour.
    QColor dim = theme.canvasDeep;
    dim.setAlphaF(0.45f);
    const auto dimmedShare = [&](const QRect& band) {
        int sampled = 0;
        int dimmed = 0;
        for (int y = band.top(); y <= band.bottom(); y += 2) {
            for (int x = band.left(); x <= band.right(); x += 2) {
                const QColor before = table.pixelColor(x, y);
                const auto mix = [&](int over, int under) {
                    return qRound(over * dim.alphaF() + under * (1 - dim.alphaF()));
                };
                const QColor expected(mix(dim.red(), before.red()), mix(dim.green(), before.green()),
                    mix(dim.blue(), before.blue()));
                const QColor now = asked.pixelColor(x, y);
                ++sampled;
                dimmed += std::abs(now.red() - expected.red()) + std::abs(now.green() - expected.green())
                        + std::abs(now.blue() - expected.blue())
                    <= 9;
            }
        }
        return sampled == 0 ? 0 : double(dimmed) / sampled;
    };
    EXPECT_GT(dimmedShare(QRect(onScreen->left(), onScreen->top() + 2, onScreen->width(), 44)), 0.9)
        << "the top bar is not under the question's backdrop";
    EXPECT_GT(dimmedShare(QRect(
                  window->left(), window->top() + 2, window->width(), onScreen->top() - window->top() - 4)),
        0.9)
        << "the menu bar is not under the question's backdrop";
    ASSERT_TRUE(run->press(QStringLiteral("Return")));

    const auto built = [&]() -> std::optional<Card> {
        const auto deck = stored(home.libraryPath(), seeded.id);
        if (!deck)
            return std::nullopt;
        for (const Card& each : deck->cards)
            if (each.build && each.parentID == first.id && !each.build->isActive())
                return each;
        return std::nullopt;
    };
    waitUntil([] { return false; }, 5000);
    screenshot(QStringLiteral("84-building"));
    ASSERT_TRUE(waitUntil([&] { return built().has_value(); }, 150000))
        << "the build never ended in the library; " << model.exchanges().size() << " model requests; "
        << qPrintable(model.problems().join(u'\n')) << qPrintable(run->output());
    screenshot(QStringLiteral("85-built"));
    const Card buildCard = *built();
    EXPECT_EQ(buildCard.build->status, BuildRun::Status::Done);
    EXPECT_EQ(buildCard.build->folder, folder);
    QStringList changed;
    for (const FileChange& change : buildCard.build->changes)
        changed.append(change.path);
    EXPECT_TRUE(changed.contains(QStringLiteral("index.html"))) << qPrintable(changed.join(u' '));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/index.html")));
    EXPECT_EQ(model.problems(), QStringList());
    const auto deck = stored(home.libraryPath(), seeded.id);
    ASSERT_TRUE(deck);
    EXPECT_EQ(deck->workspace, folder);

    ASSERT_TRUE(run->press(QStringLiteral("ctrl+q")));
    EXPECT_EQ(run->waitForExit(), 0) << run->output().toStdString();
}

// What the model deals is there to be read: a first hand lands above the dock, its
// strip and the path trail, and a door walked at the table's right edge brings its card
// into view instead of leaving it off the table with a notice that soon goes.
TEST_F(EndToEndTest, DealtCardsLandInViewAboveTheDock)
{
    // At least the dock, the strip and the trail with their spacing; the top bar above.
    constexpr int dockReach = 100;
    constexpr int topBar = ChromeLayer::barHeight;
    const auto stillTable = [](const QString& shot) {
        QImage previous;
        return waitUntil(
            [&] {
                const QImage now = screenshot(shot);
                return std::exchange(previous, now) == now;
            },
            10000);
    };
    const auto onlyDeck = [](const ProgramHome& at) -> std::optional<Project> {
        const QStringList ids = storetest::columnOn(at.libraryPath(), "SELECT id FROM projects");
        return ids.size() == 1 ? stored(at.libraryPath(), QUuid(ids.front())) : std::nullopt;
    };
    const auto inView = [&](const Project& deck, const QRectF& frame, const QSize& table) {
        const QPointF topLeft = CameraMath::screenPoint(deck.camera, QSizeF(table), frame.topLeft());
        const QPointF bottomRight = CameraMath::screenPoint(deck.camera, QSizeF(table), frame.bottomRight());
        return topLeft.x() >= 0 && topLeft.y() >= topBar && bottomRight.x() <= table.width()
            && bottomRight.y() <= table.height() - dockReach;
    };

    QSize table;
    {
        ProgramHome fresh;
        useStandIn(fresh);
        ProgramRun run(fresh);
        ASSERT_TRUE(run.waitForWindow());
        const auto window = run.windowGeometry();
        ASSERT_TRUE(window);
        ASSERT_TRUE(waitUntil(
            [&] {
                const auto shown = tableOnScreen(screenshot(QStringLiteral("90-empty-deck")), *window);
                table = shown ? shown->size() : QSize();
                return shown.has_value();
            },
            10000));
        ASSERT_TRUE(xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"),
            QStringLiteral("How could a street share its tools?") }));
        ASSERT_TRUE(run.press(QStringLiteral("Return")));
        ASSERT_TRUE(waitUntil([&] { return storedCards(fresh.libraryPath()) >= 4; }, 20000))
            << "the hand reaches the library";
        EXPECT_TRUE(stillTable(QStringLiteral("91-hand-in-view")));
        ASSERT_TRUE(run.press(QStringLiteral("ctrl+q")));
        EXPECT_EQ(run.waitForExit(), 0) << run.output().toStdString();
        const auto dealt = onlyDeck(fresh);
        ASSERT_TRUE(dealt);
        ASSERT_EQ(dealt->cards.size(), 4);
        for (const Card& card : dealt->cards) {
            if (card.origin == CardOrigin::Root)
                continue;
            EXPECT_TRUE(inView(*dealt, card.frame(), table))
                << card.title.toStdString() << " lies under the chrome: bottom at "
                << CameraMath::screenPoint(dealt->camera, QSizeF(table), card.frame().bottomRight()).y()
                << " of " << table.height();
        }
    }

    // The card with doors at the table's right edge, 60 points in.
    QUuid tableID;
    Project deck = doorsDeck(tableID);
    const Card withDoors = *deck.cards.find(tableID);
    deck.camera = Camera { withDoors.x + withDoors.width + 60 - table.width() / 2.0, 200, 1 };
    ProgramHome doors;
    ASSERT_TRUE(keep(doors, deck));
    ProgramRun run(doors);
    ASSERT_TRUE(run.waitForWindow());
    const auto window = run.windowGeometry();
    ASSERT_TRUE(window);
    ASSERT_TRUE(waitUntil(
        [&] {
            return paperWhereTheCameraPutsIt(screenshot(QStringLiteral("92-door-at-edge")), *window, deck);
        },
        10000))
        << "the card with doors is painted";
    const QRect onScreen = *tableOnScreen(screenshot(QStringLiteral("92-door-at-edge")), *window);
    const FaceLayout face(FaceData(withDoors), theme);
    const QPoint door = onScreen.topLeft()
        + CameraMath::screenPoint(
            deck.camera, QSizeF(onScreen.size()), face.parts().doors.first().rect.center())
              .toPoint();
    ASSERT_TRUE(xdotool({ QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(door.x()),
        QString::number(door.y()), QStringLiteral("click"), QStringLiteral("1") }));
    ASSERT_TRUE(waitUntil([&] { return storedCards(doors.libraryPath()) >= 3; }, 20000))
        << "the walked door's card reaches the library";
    EXPECT_TRUE(stillTable(QStringLiteral("93-door-answer-in-view")));
    ASSERT_TRUE(run.press(QStringLiteral("ctrl+q")));
    EXPECT_EQ(run.waitForExit(), 0) << run.output().toStdString();
    const auto walked = stored(doors.libraryPath(), deck.id);
    ASSERT_TRUE(walked);
    const Card* parent = walked->cards.find(tableID);
    ASSERT_TRUE(parent && parent->doors.first().targetID);
    const Card* answer = walked->cards.find(*parent->doors.first().targetID);
    ASSERT_TRUE(answer);
    EXPECT_TRUE(inView(*walked, answer->frame(), onScreen.size()))
        << "the answer lies at "
        << CameraMath::screenPoint(walked->camera, QSizeF(onScreen.size()), answer->frame().topLeft()).x()
        << " of " << onScreen.width();
}

TEST_F(EndToEndTest, ACardOpenedLowInASmallWindowShowsWholeBesideTheCanvasKey)
{
    QUuid tableID;
    Project deck = doorsDeck(tableID);
    const Card withDoors = *deck.cards.find(tableID);
    ProgramHome home;
    ASSERT_TRUE(keep(home, deck));
    ProgramRun run(home);
    const auto id = run.waitForWindow();
    ASSERT_TRUE(id);
    ASSERT_TRUE(xdotool({ QStringLiteral("windowsize"), QStringLiteral("--sync"), *id, QStringLiteral("800"),
        QStringLiteral("600") }));
    std::optional<QRect> window;
    ASSERT_TRUE(waitUntil(
        [&] {
            window = run.windowGeometry();
            return window && window->width() == 800 && window->height() == 600;
        },
        10000))
        << "the window takes 800 × 600";
    std::optional<QRect> table;
    ASSERT_TRUE(waitUntil(
        [&] {
            table = tableOnScreen(screenshot({}), *window);
            return table.has_value();
        },
        10000));
    // The card low down at the table's left, under the canvas key, by dragging the table:
    // its top 150 points above the table's bottom edge and its left 30 points in.
    const QPointF at
        = CameraMath::screenPoint(deck.camera, QSizeF(table->size()), withDoors.frame().topLeft());
    const QPoint from = table->topLeft() + QPoint(table->width() / 2, 120);
    const QPoint to = from + QPoint(30 - int(at.x()), table->height() - 150 - int(at.y()));
    const QImage beforeDrag = screenshot({});
    ASSERT_TRUE(xdotool({ QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(from.x()),
        QString::number(from.y()), QStringLiteral("mousedown"), QStringLiteral("1") }));
    for (int step = 1; step <= 10; ++step) {
        const QPoint p = from + (to - from) * step / 10;
        ASSERT_TRUE(xdotool({ QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(p.x()),
            QString::number(p.y()) }));
    }
    ASSERT_TRUE(xdotool({ QStringLiteral("mouseup"), QStringLiteral("1") }));
    const std::optional<QImage> dragged = waitForStillScreen(*window,
        { .name = QStringLiteral("a0-card-low-in-a-small-window"),
            .ready = [&](const QImage& now) { return changedPixels(beforeDrag, now, *table) > 1000; } });
    ASSERT_TRUE(dragged) << "the table comes to rest";
    const QImage low = *dragged;
    // The key's swatches (the branch colours, the faded pair, the symbols) stand in a
    // column at the table's top left; while the card is open, only its paper lies there.
    const QRect swatches(table->left() + 26, table->top() + 100, 24, 130);
    const auto swatchPixels = [&](const QImage& screen) {
        return countPixels(screen, swatches, [](const QColor& c) {
            return c.lightness() < 150
                || std::max({ c.red(), c.green(), c.blue() }) - std::min({ c.red(), c.green(), c.blue() })
                > 70;
        });
    };
    std::fprintf(stderr, "  the key's swatches: %d pixels\n", swatchPixels(low));
    ASSERT_GT(swatchPixels(low), 200) << "the canvas key shows";

    // Opened (a click on its title, Return), the card rises until its face shows whole.
    const QPoint title = table->topLeft() + QPoint(30 + 40, table->height() - 150 + 30);
    ASSERT_TRUE(xdotool({ QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(title.x()),
        QString::number(title.y()), QStringLiteral("click"), QStringLiteral("1") }));
    const std::optional<QImage> focused = waitForStillScreen(*window);
    ASSERT_TRUE(focused) << "the card takes the focus";
    ASSERT_TRUE(run.press(QStringLiteral("Return")));
    // Opening moves much of the table: the card rises and grows, the key stands aside.
    const std::optional<QImage> standing = waitForStillScreen(*window,
        { .name = QStringLiteral("a1-opened-low"),
            .ready = [&](const QImage& now) { return changedPixels(*focused, now, *table) > 20000; } });
    ASSERT_TRUE(standing) << "the opened card comes to rest";
    const QImage opened = *standing;
    std::fprintf(stderr, "  the key's swatches with the card open: %d pixels\n", swatchPixels(opened));
    EXPECT_LT(swatchPixels(opened), 10) << "the canvas key stands aside while the card is open";
    // Opened in place from that low, its top would stop at 40% of the table's height and
    // its doors would run past the window's edge; it rises instead, its top rule higher.
    const int stop = table->top() + int(0.4 * table->height());
    std::optional<int> rule;
    for (int y = table->top() + 40; y < table->bottom() && !rule; ++y) {
        const QColor c = opened.pixelColor(table->left() + 300, y);
        if (c.red() > 150 && c.green() < 110 && c.blue() < 110)
            rule = y;
    }
    ASSERT_TRUE(rule) << "the opened card's top rule";
    EXPECT_LT(*rule, stop - 40) << "the opened card rose";
    ASSERT_TRUE(run.press(QStringLiteral("ctrl+q")));
    EXPECT_EQ(run.waitForExit(), 0) << run.output().toStdString();
}

} // namespace
