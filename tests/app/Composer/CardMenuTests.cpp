/*
 * Checks CardMenu's jobs. entries() lists a card's rows from the card, its deck, the current
 * selection and a Facts value. fill() turns that same list into QActions on a QMenu wired to a
 * ProjectSession. deletion() and menuText() settle smaller choices. The list tests flatten entries
 * into Shown pairs and compare whole row orders, or pick one row's title with titleOf. The fill
 * tests compare the menu's texts with entries() for the same card and trigger actions on a
 * FakeHost-backed session. They also watch ThreadGuard to prove the build folder is looked up off
 * the GUI thread.
 */
#include "Composer/CardMenu.h"
#include "Support/ThreadGuard.h"
#include "app/Session/SessionStage.h"

#include "app/Session/SessionTestSupport.h"
#include "core/TestDecks.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMenu>
#include <QTemporaryDir>

#include <memory>

using namespace qh;
using namespace qh::test;

namespace {

using C = CommandID;

// A row as the tests name it: a command of the list, or one of the menu's own rows.
struct Shown {
    // Which kind of row this is; only Command rows name a command.
    CardMenu::Row row;
    // Compared only for Command rows in practice, since rows() gives every other entry
    // CommandID::Open.
    CommandID command;
    bool operator==(const Shown&) const = default;
};

constexpr Shown row(CommandID command)
{
    return { CardMenu::Row::Command, command };
}

// Both carry CommandID::Open because rows() writes that for every non-command entry; any other
// value here would never equal what rows() returns, as the defaulted == compares both fields.
constexpr Shown separator { CardMenu::Row::Separator, CommandID::Open };
constexpr Shown disconnect { CardMenu::Row::Disconnect, CommandID::Open };

// Card 0 is the root; 1 and 2 hang from it; 3 and 4 from 1, and 5 from 3.
Project family()
{
    // Card 0 stands apart from the others by its Root origin and branch -1; the first test expects
    // its menu to differ from card 1's in exactly the mark, Disconnect and Delete rows.
    Card root = cardAt(0);
    root.origin = CardOrigin::Root;
    root.branch = -1;
    // Descendant counts follow from this shape: the root has five below it (1 to 5) and card 1 has
    // three (3, 4 and 5), the numbers the Collapse Branch titles carry.
    Project deck = deckOf({ root, cardAt(1, 0), cardAt(2, 0), cardAt(3, 1), cardAt(4, 1), cardAt(5, 3) });
    // Card 1 touches all four links: two plain ones, a Bridge to card 5, and one to card 77, which
    // the deck does not hold.
    deck.links = { linkBetween(1, 1, 2), linkBetween(2, 4, 1), linkBetween(3, 1, 5, LinkKind::Bridge),
        linkBetween(4, 1, 77) };
    return deck;
}

// The first field is what brings Show Whole Card when nothing is in expanded; the second says
// whether a build folder is there, true only for a non-empty folder equal to the asked path, so
// the default makes every folder count as gone.
CardMenu::Facts facts(bool more = false, QString folder = {})
{
    return { more, [folder](const QString& path) { return !folder.isEmpty() && path == folder; } };
}

// Flattens entries so whole row orders compare in one EXPECT_EQ; a separator or Disconnect entry's
// command is dropped and written as Open.
QList<Shown> rows(const QList<CardMenu::Entry>& entries)
{
    QList<Shown> list;
    for (const auto& entry : entries)
        list.append({ entry.row, entry.row == CardMenu::Row::Command ? entry.command : CommandID::Open });
    return list;
}

// Matches the first entry of that row kind and, for Command rows, that command; a missing row
// reads "<absent>" so absence is checked with the same EXPECT_EQ as a title.
QString titleOf(const QList<CardMenu::Entry>& entries, Shown shown)
{
    for (const auto& entry : entries) {
        if (entry.row == shown.row && (shown.row != CardMenu::Row::Command || entry.command == shown.command))
            return entry.title;
    }
    return QStringLiteral("<absent>");
}

TEST(CardMenu, TheRootsMenuHasItsOwnRowsInPlaceOfTheMarks)
{
    const Project deck = family();
    // An empty selection and default Facts: no rows that join cards, no Show Whole Card and no
    // build folder.
    const auto entries = CardMenu::entries(*deck.cards.find(testId(0)), deck, {}, facts());
    EXPECT_EQ(rows(entries),
        (QList<Shown> { row(C::Open), row(C::TurnOver), row(C::ShowContextUsed), row(C::ShowWaypoints),
            row(C::Branch), separator, row(C::BuildThis), separator, row(C::Reply), row(C::OwnDoor),
            row(C::EditStartingThought), row(C::DealAnotherDirection), separator, row(C::CopyText) }));
    // All five other cards hang below the root, hence (5).
    EXPECT_EQ(titleOf(entries, row(C::Branch)), "Collapse Branch (5)");
    EXPECT_EQ(titleOf(entries, row(C::OwnDoor)), "Add Your Own Door…");
}

TEST(CardMenu, ADealtCardOffersItsMarksDoorsAndLinks)
{
    const Project deck = family();
    const auto entries = CardMenu::entries(*deck.cards.find(testId(1)), deck, {}, facts());
    EXPECT_EQ(rows(entries),
        (QList<Shown> { row(C::Open), row(C::TurnOver), row(C::ShowContextUsed), row(C::ShowWaypoints),
            separator, row(C::Keep), row(C::Decision), row(C::GroundRule), row(C::SetAside), row(C::Branch),
            separator, row(C::BuildThis), separator, row(C::Reply), row(C::OwnDoor),
            row(C::DealDifferentDoors), row(C::ThinkHarder), row(C::LookUp), disconnect, separator,
            row(C::CopyText), row(C::Delete) }));
    // Cards 3, 4 and 5 sit below card 1: 3 and 4 directly, 5 through card 3.
    EXPECT_EQ(titleOf(entries, row(C::Branch)), "Collapse Branch (3)");
    // Only the links the person drew, in the deck's order; a gone card reads "Card".
    const auto links = std::find_if(
        entries.cbegin(), entries.cend(), [](const auto& e) { return e.row == CardMenu::Row::Disconnect; });
    // The expected ids skip testId(5003), the Bridge from card 1 to 5; each label names the link's
    // other end as seen from card 1, so link 2, drawn from 4 to 1, reads "Card 4".
    EXPECT_EQ(links->links,
        (QList<CardMenu::LinkItem> {
            { testId(5001), "Card 2" }, { testId(5002), "Card 4" }, { testId(5004), "Card" } }));

    // A leaf has no branch row and, with no link of its own, no Disconnect.
    const auto leaf = CardMenu::entries(*deck.cards.find(testId(5)), deck, {}, facts());
    // The only link touching card 5 is the Bridge, which the menu does not list, so no Disconnect
    // row appears.
    EXPECT_EQ(titleOf(leaf, row(C::Branch)), "<absent>");
    EXPECT_EQ(titleOf(leaf, disconnect), "<absent>");
}

TEST(CardMenu, TitlesFollowTheMarks)
{
    const Project deck = family();
    // A copy, so marks can be set without touching the deck.
    Card card = *deck.cards.find(testId(1));
    card.kept = true;
    card.decided = true;
    card.groundRule = true;
    card.setAside = true;
    card.collapsed = true;
    // A value in expanded brings the ShowWhole row, titled Show Less for true.
    card.expanded = true;
    // A non-empty list of stale dependencies is what adds Review Changed Context.
    card.staleDependencies = QList<QUuid> { testId(2) };
    const auto entries = CardMenu::entries(card, deck, {}, facts());
    EXPECT_EQ(titleOf(entries, row(C::Keep)), "Remove from My Deck");
    EXPECT_EQ(titleOf(entries, row(C::Decision)), "Unmark Decision");
    EXPECT_EQ(titleOf(entries, row(C::GroundRule)), "Remove Ground Rule");
    EXPECT_EQ(titleOf(entries, row(C::SetAside)), "Bring Back");
    EXPECT_EQ(titleOf(entries, row(C::Branch)), "Expand Branch");
    EXPECT_EQ(titleOf(entries, row(C::ShowWhole)), "Show Less");
    EXPECT_EQ(titleOf(entries, row(C::ReviewChangedContext)), "Review Changed Context…");

    card.expanded.reset();
    card.staleDependencies = QList<QUuid> {};
    EXPECT_EQ(titleOf(CardMenu::entries(card, deck, {}, facts()), row(C::ShowWhole)), "<absent>");
    // With nothing in expanded, the first Facts field alone brings the row back.
    EXPECT_EQ(titleOf(CardMenu::entries(card, deck, {}, facts(true)), row(C::ShowWhole)), "Show Whole Card");
    EXPECT_EQ(titleOf(CardMenu::entries(card, deck, {}, facts()), row(C::ReviewChangedContext)), "<absent>");
}

TEST(CardMenu, TheSelectionDecidesTheRowsThatJoinCards)
{
    const Project deck = family();
    const Card& card = *deck.cards.find(testId(1));
    struct Case {
        QSet<QUuid> selection;
        QString connect;
        QString makeSense;
    };
    // Connect needs exactly two selected cards including this one; Make Sense takes two or more. A
    // selection that leaves the card out, or holds only the card, gets neither.
    const Case cases[] = {
        { { testId(1), testId(2) }, "Connect These Two", "Make Sense of These 2" },
        { { testId(1), testId(2), testId(3) }, "<absent>", "Make Sense of These 3" },
        { { testId(2), testId(3) }, "<absent>", "<absent>" },
        { { testId(1) }, "<absent>", "<absent>" },
    };
    for (const Case& c : cases) {
        const auto entries = CardMenu::entries(card, deck, c.selection, facts());
        // The selection size goes into the failure message to tell the cases apart.
        EXPECT_EQ(titleOf(entries, row(C::Connect)), c.connect) << c.selection.size();
        EXPECT_EQ(titleOf(entries, row(C::MakeSense)), c.makeSense) << c.selection.size();
    }
    const QSet<QUuid> three { testId(1), testId(2), testId(3) };
    // Deleting from a selected card covers the whole selection; from card 4, outside it, only card
    // 4.
    EXPECT_EQ(CardMenu::deletion(testId(1), three), three);
    EXPECT_EQ(CardMenu::deletion(testId(4), three), QSet<QUuid> { testId(4) });
}

TEST(CardMenu, ABuildCardShowsItsRunsRows)
{
    const Project deck = family();
    const QString folder = QStringLiteral("/work/runs/a");
    struct Case {
        const char* name;
        BuildRun::Status status;
        bool preview, snapshots, changes, undone, folderThere;
        QList<Shown> group;
    };
    // Open Build Result needs Done and a preview; Undo needs snapshots and changes, turning into
    // Redo once undone; Running and Queued give Stop; Failed and Stopped give Retry. The folder
    // row shows only when Facts says the folder is there.
    const Case cases[] = {
        { "running", BuildRun::Status::Running, true, true, true, false, true,
            { row(C::StopBuild), row(C::ShowBuildFolder) } },
        { "queued, folder gone", BuildRun::Status::Queued, false, false, false, false, false,
            { row(C::StopBuild) } },
        { "done", BuildRun::Status::Done, true, true, true, false, true,
            { row(C::OpenBuildResult), row(C::UndoBuild), row(C::ShowBuildFolder) } },
        { "done without changes", BuildRun::Status::Done, false, true, false, false, true,
            { row(C::ShowBuildFolder) } },
        { "failed", BuildRun::Status::Failed, false, false, false, false, true,
            { row(C::RetryBuild), row(C::ShowBuildFolder) } },
        { "stopped and undone", BuildRun::Status::Stopped, false, true, true, true, true,
            { row(C::RedoBuild), row(C::RetryBuild), row(C::ShowBuildFolder) } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy each pass, so one case's run never leaks into the next.
        Card card = *deck.cards.find(testId(2));
        BuildRun run;
        run.folder = folder;
        run.status = c.status;
        if (c.preview)
            run.preview = QStringLiteral("index.html");
        if (c.snapshots) {
            run.before = QStringLiteral("b");
            run.after = QStringLiteral("a");
        }
        if (c.changes)
            run.changes = { FileChange {} };
        run.undone = c.undone;
        card.build = run;
        const auto entries
            = CardMenu::entries(card, deck, {}, facts(false, c.folderThere ? folder : QString()));
        const QList<Shown> all = rows(entries);
        // The build group starts after the first separator following Set Aside and runs to the
        // next separator.
        const qsizetype from = all.indexOf(separator, all.indexOf(row(C::SetAside))) + 1;
        const qsizetype to = all.indexOf(separator, from);
        EXPECT_EQ(all.mid(from, to - from), c.group);
        // A build card's own-door row takes another title, and it loses Deal Different Doors and
        // Build This.
        EXPECT_EQ(titleOf(entries, row(C::OwnDoor)), "Tell It What's Next…");
        EXPECT_EQ(titleOf(entries, row(C::DealDifferentDoors)), "<absent>");
        EXPECT_EQ(titleOf(entries, row(C::BuildThis)), "<absent>");
        if (c.group.contains(row(C::ShowBuildFolder))) {
            EXPECT_EQ(titleOf(entries, row(C::ShowBuildFolder)), "Show Folder in File Manager");
        }
        // A Stopped run's retry row reads Carry On.
        if (c.status == BuildRun::Status::Stopped) {
            EXPECT_EQ(titleOf(entries, row(C::RetryBuild)), "Carry On");
        }
        if (c.undone) {
            EXPECT_EQ(titleOf(entries, row(C::RedoBuild)), "Redo Changes");
        }
    }
}

// Every row the menu lists is an item that acts: "Open" opens the card on its front and
// "Turn Over" on its back.
TEST(CardMenu, EveryListedRowActsOpenAndTurnOverAmongThem)
{
    // A real session over a settled deck, hosted by FakeHost so triggered commands land where the
    // test can read them.
    sessiontest::FakeHost host;
    ManualClock clock;
    ProjectSession session(sessiontest::settledDeck(QStringLiteral("Three")), host, clock, &host);
    const Card card = cardTitled(session.project(), QStringLiteral("First"));
    QMenu menu;
    CardMenu::fill(menu, session, card);

    // The titles entries() gives for the same card, separators dropped, to compare with what
    // fill() put in the menu.
    QStringList listed;
    for (const auto& entry : CardMenu::entries(card, session.project(), {}, { false, {} })) {
        if (entry.row != CardMenu::Row::Separator)
            listed << entry.title;
    }
    QStringList shown;
    QHash<QString, QAction*> byTitle;
    for (QAction* action : menu.actions()) {
        if (action->isSeparator())
            continue;
        shown << action->text();
        byTitle.insert(action->text(), action);
    }
    // fill() must add one action per non-separator entry, in the same order and with the same
    // text.
    EXPECT_EQ(shown, listed);

    ASSERT_TRUE(byTitle.contains("Open"));
    byTitle["Open"]->trigger();
    EXPECT_EQ(session.panels().openCardID(), card.id);
    EXPECT_EQ(session.panels().openSide(), ProjectSession::OpenSide::Front);

    // Clears the open card so the Turn Over check cannot pass on what Open left behind.
    SessionStage::panels(session).setOpenCardID(std::nullopt);
    ASSERT_TRUE(byTitle.contains("Turn Over"));
    byTitle["Turn Over"]->trigger();
    EXPECT_EQ(session.panels().openCardID(), card.id);
    EXPECT_EQ(session.panels().openSide(), ProjectSession::OpenSide::Back);

    // The host records each card id it was asked to build.
    byTitle["Build This"]->trigger();
    EXPECT_EQ(host.built, QList<QUuid> { card.id });
}

TEST(CardMenu, AmpersandsInTitlesAreShownNotTakenAsMnemonics)
{
    // Qt reads a single & in action text as a mnemonic marker; doubling it shows one ampersand.
    EXPECT_EQ(CardMenu::menuText("Salt & pepper"), "Salt && pepper");
    EXPECT_EQ(CardMenu::menuText("Plain"), "Plain");
}

// Opening the menu never makes the GUI thread look at the disk: the folder's row waits
// hidden for a worker's answer, and shows only for a folder that is there.
TEST(CardMenu, ABuildsFolderRowShowsOnceAWorkerFindsTheFolder)
{
    // Three paths are tried: the temporary directory itself, a file inside it, and a name never
    // created; only the first is a folder that is there.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("run.sh"));
    QFile made(file);
    ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    made.close();
    sessiontest::FakeHost host;
    ManualClock clock;
    ProjectSession session(sessiontest::settledDeck(QStringLiteral("Three")), host, clock, &host);
    Card card = cardTitled(session.project(), QStringLiteral("First"));
    BuildRun run;
    run.status = BuildRun::Status::Done;

    QStringList waits;
    // ThreadGuard reports each GUI-thread wait through this hook; every report is collected, and
    // the list must stay empty.
    ThreadGuard::setViolationHook([&waits](const char* what) { waits.append(QString::fromUtf8(what)); });
    // Removes the hook when the test leaves, even through a failed ASSERT, so later tests are
    // unaffected.
    struct HookReset {
        ~HookReset() { ThreadGuard::setViolationHook({}); }
    } reset;
    const auto folderRow = [](const QMenu& menu) -> QAction* {
        for (QAction* action : menu.actions()) {
            if (action->text() == QStringLiteral("Show Folder in File Manager"))
                return action;
        }
        return nullptr;
    };
    for (const QString& folder : { dir.path(), file, dir.filePath(QStringLiteral("gone")) }) {
        SCOPED_TRACE(folder.toStdString());
        run.folder = folder;
        card.build = run;
        QMenu menu;
        CardMenu::fill(menu, session, card);
        QAction* row = folderRow(menu);
        // The row is added at once, hidden, so fill() itself never waits for the answer.
        ASSERT_NE(row, nullptr);
        EXPECT_FALSE(row->isVisible()) << "shown before anything was found";
        const bool there = folder == dir.path();
        // The folder that exists gets up to 5000 to appear; the file and the gone path get 100,
        // and must still be hidden when it ends.
        EXPECT_EQ(waitFor([row] { return row->isVisible(); }, there ? 5000 : 100), there);
    }
    EXPECT_TRUE(waits.isEmpty()) << waits.join(", ").toStdString();

    // A menu closed before the answer lands is left alone.
    run.folder = dir.path();
    card.build = run;
    // Held in a unique_ptr so it can be destroyed while its lookup may still be running; the
    // second menu must still get its own answer.
    auto closed = std::make_unique<QMenu>();
    CardMenu::fill(*closed, session, card);
    closed.reset();
    QMenu open;
    CardMenu::fill(open, session, card);
    EXPECT_TRUE(waitFor([&] { return folderRow(open)->isVisible(); }));
}

} // namespace
