/*
 * Tests BuildDecks, which changes a deck by its id whether or not the session has it open. The
 * fixture seeds two settled decks, names the newer one as the last project so that start() opens
 * it in the session, and builds a BuildDecks over the running app; the other deck lives only in
 * the store. The tests compare the session's copy with what the store loads. They check that a
 * closed deck is loaded, changed and saved, and that a failed save of the open deck leaves the
 * session as it was, with a notice.
 */
#include "app/App/AppTestSupport.h"

#include "App/BuildDecks.h"
#include "Session/ProjectSession.h"

namespace qh::apptest {
namespace {

using sessiontest::settledDeck;

class BuildDecksTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        open = settledDeck("Open");
        closed = settledDeck("Closed");
        // Keeps the two decks' update times sixty seconds apart, with the closed one older.
        closed.updatedAt = open.updatedAt.addSecs(-60);
        seed({ open, closed });
        // Naming the open deck as the last project before start() is what makes the session open
        // it; the assertion below checks that it did.
        SettingsStore(folder.filePath("Settings.json")).setLastProject(open.id);
        start();
        ASSERT_EQ(app->session()->project().id, open.id);
        decks = std::make_unique<BuildDecks>(*app);
    }
    void TearDown() override
    {
        // Dropped before AppTest::TearDown so it never outlives the app it was built over.
        decks.reset();
        AppTest::TearDown();
    }

    std::optional<Project> stored(const QUuid& id)
    {
        // Loads through the store off the GUI thread, so the result is what was saved rather than
        // the session's copy.
        return sessiontest::offGuiThread([&] { return app->store()->load(id); });
    }
    QUuid firstCard(const Project& deck) const { return deck.cards.sortedKeys().first(); }
    static std::function<void(Card&)> retitle(const QString& title)
    {
        return [title](Card& card) { card.title = title; };
    }

    Project open;
    Project closed;
    std::unique_ptr<BuildDecks> decks;
};

TEST_F(BuildDecksTest, TheOpenDeckChangesInTheSessionAndSavesAtOnceOnlyWhenAsked)
{
    const QUuid card = firstCard(open);
    // With both flags false the change reaches the session but its save only waits. The later
    // write with both flags true reaches the store at once.
    decks->write(open.id, card, false, false, retitle("Debounced"));
    EXPECT_EQ(app->session()->project().cards.value(card).title, "Debounced");
    EXPECT_NE(stored(open.id)->cards.value(card).title, "Debounced");
    EXPECT_TRUE(app->session()->isSaveWaiting());

    decks->write(open.id, card, true, true, retitle("At once"));
    EXPECT_EQ(stored(open.id)->cards.value(card).title, "At once");
    EXPECT_EQ(decks->openProjectID(), open.id);
}

TEST_F(BuildDecksTest, AClosedDeckIsLoadedChangedAndSaved)
{
    const QUuid card = firstCard(closed);
    decks->write(closed.id, card, false, false, retitle("Stored"));
    EXPECT_EQ(stored(closed.id)->cards.value(card).title, "Stored");
    EXPECT_EQ(app->session()->project().id, open.id);

    ASSERT_TRUE(decks->changeProject(closed.id, [](Project& deck) { deck.constraints = "Quiet"; }));
    EXPECT_EQ(stored(closed.id)->constraints, "Quiet");
    EXPECT_EQ(decks->project(closed.id)->constraints, "Quiet");

    const Expected<void, QString> missing = decks->changeProject(QUuid::createUuid(), [](Project&) {});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "The deck is unavailable.");
}

TEST_F(BuildDecksTest, AFailedSaveRestoresTheOpenDeck)
{
    const Project before = app->session()->project();
    // While writes are broken, changeProject must fail, put the session's deck back as it was, and
    // raise a notice.
    breakWrites();
    const Expected<void, QString> saved
        = decks->changeProject(open.id, [](Project& deck) { deck.constraints = "Never kept"; });
    mendWrites();
    ASSERT_FALSE(saved);
    EXPECT_EQ(app->session()->project().constraints, before.constraints);
    ASSERT_TRUE(app->session()->notice());
    EXPECT_TRUE(app->session()->notice()->text.startsWith(
        "The canvas change couldn't be saved and was not applied. "));
}

} // namespace
} // namespace qh::apptest
