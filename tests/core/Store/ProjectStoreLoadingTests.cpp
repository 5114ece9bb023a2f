/*
 * Tests loading and listing decks through the shared ProjectStoreTest fixture, whose store,
 * saveOrFail, reopen, exec and column helpers are used throughout. Decks are saved through the
 * store, then their rows or meta JSON are edited with SQL to imitate damaged data or data from a
 * newer version. Loads, summaries and the incomplete and unreadable marks are then checked.
 * Unreadable pieces are left out of the loaded deck but kept in the file. A save that would
 * overwrite stored meta it couldn't read fails with StoreError::incomplete(). ProjectMeta's
 * key-by-key decoding and its fixed encoding are also tested on their own.
 */
#include "core/Store/ProjectStoreTestBase.h"

#include "Support/Json.h"

#include <future>

namespace qh {
namespace {

using namespace storetest;

// An empty subclass, so these tests report under their own suite name.
class ProjectStoreLoadingTest : public ProjectStoreTest { };

Landing makeLanding(const QString& title)
{
    // Each landing gets a fresh id and the fixed test time, so two landings differ only in id,
    // title and heading.
    Landing landing;
    landing.id = freshTestId();
    landing.title = title;
    landing.kind = "memo";
    landing.markdown = "# " + title;
    landing.createdAt = testTime();
    return landing;
}

TEST_F(ProjectStoreLoadingTest, SavedDeckLoadsEqual)
{
    // Cards, doors, links, constraints, landings, agent, camera and update time all get
    // non-default values, so a field lost in saving shows up in the comparison.
    Project deck = makeDeck("Lanterns");
    Card second = cardTitled(deck, "Second");
    second.kept = true;
    second.notes = "wick";
    second.doors = { Door { freshTestId(), "Why?", std::nullopt, false, std::nullopt } };
    deck.cards.insert(second.id, second);
    deck.links.append(Link { freshTestId(), cardTitled(deck, "First").id, second.id, LinkKind::User });
    deck.constraints = "Be brief.";
    deck.landings = QList<Landing> { makeLanding("Memo") };
    deck.buildAgent = AgentKind::Codex;
    deck.camera = Camera { 10.5, -3, 0.75 };
    deck.updatedAt = testTime().addSecs(90);
    saveOrFail(deck);

    reopen(); // nothing comes from memory
    EXPECT_EQ(store->load(deck.id), deck);
    EXPECT_FALSE(store->isIncomplete(deck.id));
    EXPECT_EQ(store->unreadableCount(deck.id), 0);
    // An unknown id loads as nullopt.
    EXPECT_EQ(store->load(freshTestId()), std::nullopt);
}

TEST_F(ProjectStoreLoadingTest, SummariesListNewestFirstWithTheirCounts)
{
    EXPECT_EQ(store->summaries(), QList<ProjectSummary> {});

    // Older has five cards, two of them kept, with a root titled Root.
    Project older = makeDeck("Older", { "Root", "a", "b", "c", "d" });
    older.updatedAt = QDateTime::fromSecsSinceEpoch(100, Qt::UTC);
    for (const char* title : { "a", "b" }) {
        Card card = cardTitled(older, title);
        card.kept = true;
        older.cards.insert(card.id, card);
    }
    Project newer = makeDeck("Newer", {});
    newer.updatedAt = QDateTime::fromSecsSinceEpoch(200, Qt::UTC);
    newer.landings = QList<Landing> { makeLanding("1"), makeLanding("2"), makeLanding("3") };
    saveOrFail(older);
    saveOrFail(newer);
    // A row whose id isn't a UUID is skipped; a row whose meta isn't a JSON object is still
    // listed, with no documents.
    exec("INSERT INTO projects (id, name, created, updated) VALUES ('not a uuid', 'Skipped', 0, 300);"
         "INSERT INTO projects (id, name, created, updated, meta) "
         "  VALUES ('0F8FAD5B-D9CB-469F-A165-70867728950E', 'Bad meta', 0, 50, CAST('[' AS BLOB));");

    const QList<ProjectSummary> list = store->summaries();
    ASSERT_EQ(list.size(), 3);
    // Newest first by updated time, so the bad-meta row at 50 comes last; the skipped row at 300
    // would otherwise lead. Older reads 5 cards, 2 kept, root Root and 0 documents; Newer reads 0,
    // 0, no root and 3.
    EXPECT_EQ(list[0], (ProjectSummary { newer.id, "Newer", newer.updatedAt, testTime(), 0, 0, "", 3 }));
    EXPECT_EQ(list[1], (ProjectSummary { older.id, "Older", older.updatedAt, testTime(), 5, 2, "Root", 0 }));
    EXPECT_EQ(list[2].name, "Bad meta");
    EXPECT_EQ(list[2].documentCount, 0);
}

TEST_F(ProjectStoreLoadingTest, TheListReadInTheBackgroundFollowsTheWritesQueuedBeforeIt)
{
    const Project deck = makeDeck("Queued");
    std::promise<QList<ProjectSummary>> listed;
    // The save is queued first with its result ignored; the test then blocks on the promise until
    // the background list arrives.
    store->saveInBackground(deck, [](std::optional<StoreError>) {});
    store->summariesInBackground([&](QList<ProjectSummary> list) { listed.set_value(std::move(list)); });
    const QList<ProjectSummary> list = listed.get_future().get();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list.first().id, deck.id);
    // Three cards show the queued save finished before the listing ran.
    EXPECT_EQ(list.first().cardCount, 3);
}

TEST_F(ProjectStoreLoadingTest, MetaWithoutAnObjectMakesTheDeckIncompleteAndUnsaveable)
{
    Project deck = makeDeck("Deck");
    saveOrFail(deck);
    // NULL meta reads as no meta: defaults apply and the deck isn't marked incomplete.
    exec("UPDATE projects SET meta = NULL;");
    std::optional<Project> loaded = store->load(deck.id);
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(store->isIncomplete(deck.id));
    EXPECT_EQ(loaded->nextSerial, 3); // the default 1, raised past the cards by repair
    EXPECT_EQ(loaded->camera, Camera {});

    // An array instead of an object can't be read, so the deck loads its cards but is marked
    // incomplete.
    exec("UPDATE projects SET meta = CAST('[]' AS BLOB);");
    loaded = store->load(deck.id);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->cards.size(), 3) << "cards load although the meta does not";
    EXPECT_TRUE(store->isIncomplete(deck.id));
    loaded->name = "Changed";
    auto saved = store->save(*loaded);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), StoreError::incomplete());
    // The refused save changed nothing: the row still has the old name and the array meta.
    EXPECT_EQ(column("SELECT name || ' ' || CAST(meta AS TEXT) FROM projects"), QStringList { "Deck []" });
    // A missing project leaves the marks as they were.
    EXPECT_EQ(store->load(freshTestId()), std::nullopt);
    EXPECT_TRUE(store->isIncomplete(deck.id));
}

TEST_F(ProjectStoreLoadingTest, UnreadableRowsAreLeftOutButKeptInTheFile)
{
    Project deck = makeDeck("Deck");
    deck.links.append(
        Link { freshTestId(), cardTitled(deck, "First").id, cardTitled(deck, "Second").id, LinkKind::User });
    saveOrFail(deck);
    const QString projectID = idText(deck.id);
    // One card row with a JSON object that can't be read as a card, and one link row whose payload
    // isn't JSON.
    exec(QStringLiteral("INSERT INTO cards (id, project_id, serial, title, body, payload) VALUES "
                        "('BROKEN', '%1', 9, 'Broken', '', CAST('{\"id\": 7}' AS BLOB));"
                        "INSERT INTO links (id, project_id, payload) VALUES ('BADLINK', '%1', 'nope');")
             .arg(projectID)
             .toUtf8()
             .constData());

    std::optional<Project> loaded = store->load(deck.id);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->cards.size(), 3);
    EXPECT_EQ(loaded->links.size(), 1);
    EXPECT_EQ(store->unreadableCount(deck.id), 1) << "link rows are not counted";
    EXPECT_FALSE(store->isIncomplete(deck.id));

    // Removing Second and every link, then saving, deletes those rows but keeps BROKEN and
    // BADLINK; the three remaining cards are First, Root thought and BROKEN.
    loaded->cards.remove(cardTitled(*loaded, "Second").id);
    loaded->links.clear();
    saveOrFail(*loaded);
    EXPECT_EQ(column("SELECT id || ' ' || CAST(payload AS TEXT) FROM cards WHERE id = 'BROKEN'"),
        QStringList { "BROKEN {\"id\": 7}" });
    EXPECT_EQ(column("SELECT id FROM links"), QStringList { "BADLINK" });
    EXPECT_EQ(column("SELECT count(*) FROM cards"), QStringList { "3" });

    exec("DELETE FROM cards WHERE id = 'BROKEN'; DELETE FROM links;");
    // Loading counts again, so with the bad rows gone the count drops to 0.
    store->load(deck.id);
    EXPECT_EQ(store->unreadableCount(deck.id), 0);
}

TEST_F(ProjectStoreLoadingTest, TwoRowsHoldingOneCardGiveOneCard)
{
    Project deck = makeDeck("Deck", { "Root" });
    saveOrFail(deck);
    // Every card row is copied under the id COPY with the same payload, so loading merges the two
    // rows into one card.
    exec("INSERT INTO cards (id, project_id, serial, title, body, payload) "
         "SELECT 'COPY', project_id, serial, title, body, payload FROM cards;");
    std::optional<Project> loaded = store->load(deck.id);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->cards.size(), 1);
    EXPECT_FALSE(store->isIncomplete(deck.id));
}

TEST_F(ProjectStoreLoadingTest, ACardRowUnderAnotherIdIsKeptUnderTheCardsOwnId)
{
    const Project deck = makeDeck("Deck");
    saveOrFail(deck);
    // The row id no longer matches; loading takes the card's id from elsewhere, so the deck still
    // compares equal.
    exec("UPDATE cards SET id = 'ELSEWHERE' WHERE title = 'Root thought';");
    const std::optional<Project> loaded = store->load(deck.id);
    EXPECT_EQ(loaded, deck) << "the children still hang from the root";

    saveOrFail(*loaded);
    // After saving, the only row with that title is under the card's own id again.
    EXPECT_EQ(column("SELECT id FROM cards WHERE title = 'Root thought'"),
        QStringList { idText(cardTitled(deck, "Root thought").id) });
    reopen();
    EXPECT_EQ(store->load(deck.id), deck);
}

TEST(ProjectMeta, DecodesKeyByKey)
{
    const auto decode = [](const char* json) { return ProjectMeta::decode(QByteArray(json)); };

    auto empty = decode("{}");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->meta, ProjectMeta {});
    EXPECT_TRUE(empty->undecodable.isEmpty());

    // One bad element leaves the whole landings key unset and records it in undecodable, while the
    // other keys still decode.
    auto oneBadLanding = decode(R"({"constraints":"Be kind","landings":[{"id":"nope"}],"nextSerial":4})");
    ASSERT_TRUE(oneBadLanding);
    EXPECT_EQ(oneBadLanding->meta.landings, std::nullopt);
    EXPECT_EQ(oneBadLanding->meta.constraints, "Be kind");
    EXPECT_EQ(oneBadLanding->meta.nextSerial, 4);
    EXPECT_EQ(oneBadLanding->undecodable.keys(), QStringList { "landings" });

    // An unrecognised agent string still gives the agent the test expects, but a number gives
    // none.
    auto agents = decode(R"({"buildAgent":"someday"})");
    EXPECT_EQ(agents->meta.buildAgent, AgentKind::ClaudeCode);
    EXPECT_EQ(decode(R"({"buildAgent":3})")->meta.buildAgent, std::nullopt);

    // A top-level array or text that isn't JSON gives no result at all.
    EXPECT_FALSE(decode("[]"));
    EXPECT_FALSE(decode("not json"));
}

TEST(ProjectMeta, WritesTheSixAlwaysPresentKeysInSortedOrder)
{
    const Project deck = Project::create(freshTestId(), "Deck", testTime());
    // Even an empty deck writes these six keys, and the serialized object lists them in sorted
    // order.
    auto object = ProjectMeta::of(deck).encode();
    ASSERT_TRUE(object);
    EXPECT_EQ(Json::serialize(*object),
        R"({"bridgedPairs":[],"camera":{"centerX":0,"centerY":0,"scale":1},"constraints":"",)"
        R"("lastBridgeCheckSerial":0,"lastBridgeSerial":0,"nextSerial":1})");
}

// A stored list with one element this version cannot read must survive saves.
TEST_F(ProjectStoreLoadingTest, UndecodableMetaFieldIsCarriedThroughSaves)
{
    Project deck = makeDeck("Deck");
    deck.landings = QList<Landing> { makeLanding("Kept") };
    saveOrFail(deck);
    // Appends a second landing with only an id, as a newer version might store.
    exec("UPDATE projects SET meta = CAST(json_set(CAST(meta AS TEXT), '$.landings[1]', "
         "json('{\"id\":\"from a newer version\"}')) AS BLOB);");
    const QStringList storedLandings = column("SELECT json_extract(meta, '$.landings') FROM projects");

    std::optional<Project> loaded = store->load(deck.id);
    ASSERT_TRUE(loaded);
    // One unreadable element leaves landings unset, but the deck isn't marked incomplete.
    EXPECT_EQ(loaded->landings, std::nullopt);
    EXPECT_FALSE(store->isIncomplete(deck.id));

    // Edits elsewhere in the deck save, and the stored landings stay exactly as they were.
    loaded->name = "Renamed";
    loaded->camera.scale = 2;
    saveOrFail(*loaded);
    // The stored landings JSON is identical after the save; "2Renamed" is the new scale joined to
    // the new name.
    EXPECT_EQ(column("SELECT json_extract(meta, '$.landings') FROM projects"), storedLandings);
    EXPECT_EQ(column("SELECT json_extract(meta, '$.camera.scale') || name FROM projects"),
        QStringList { "2Renamed" });
    // Landings that couldn't be read count as zero documents in the summary.
    EXPECT_EQ(store->summaries().value(0).documentCount, 0);

    // Writing new landings over them would lose the stored ones: refused.
    loaded->landings = QList<Landing> { makeLanding("New") };
    auto saved = store->save(*loaded);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), StoreError::incomplete());
    EXPECT_EQ(column("SELECT json_extract(meta, '$.landings') FROM projects"), storedLandings);
}

} // namespace
} // namespace qh
