/*
 * Tests ProjectStore::search and investedCards, along with the SearchTerms helpers that search
 * builds its queries from, on decks saved through the shared fixture. Search is checked for word
 * forms, case, accents, query syntax typed as plain text, a substring fallback, ranking by match
 * quality and then by project recency, limits, an excluded project and cancellation. The fallback
 * takes over when the query yields no usable word or no whole word matches.
 */
#include "core/Store/ProjectStoreTestBase.h"

#include "Store/SearchTerms.h"

namespace qh {
namespace {

using namespace storetest;

// Adds helpers that save a deck with the given titles and list the titles a query finds.
class ProjectStoreSearchTest : public ProjectStoreTest {
protected:
    // Saves a deck whose cards carry the given titles, updated at the given second.
    Project saveDeck(const QString& name, const QStringList& titles, qint64 updated = 0)
    {
        Project deck = makeDeck(name, titles);
        // updated is an offset in seconds from testTime, used to order projects by recency.
        deck.updatedAt = testTime().addSecs(updated);
        saveOrFail(deck);
        return deck;
    }

    QStringList titlesFound(const QString& query, int limit = 40)
    {
        QStringList titles;
        // Titles keep search's order, so callers sort them wherever order is not under test.
        for (const CardSearchHit& hit : store->search(query, limit))
            titles << hit.title;
        return titles;
    }
};

TEST_F(ProjectStoreSearchTest, FindsWordsWhateverTheirCaseAccentsOrNumber)
{
    saveDeck("A",
        { "Root", "Old houses", "A house by the sea", "Café culture", "Status report", "Statuses pile up",
            "Statues stand", "The class met", "Classes begin", "Processes run", "A box", "Boxes stacked",
            "Buses late", "Churches ring" });
    // Each query must find exactly these titles. Plural endings, upper case and accents all reach
    // the same word, while statuses finds only the plural and status finds both.
    const struct {
        const char* query;
        QStringList titles;
    } cases[] = {
        { "houses", { "Old houses", "A house by the sea" } },
        { "HOUSE", { "Old houses", "A house by the sea" } },
        { "statuses", { "Statuses pile up" } },
        { "status", { "Status report", "Statuses pile up" } },
        { "class", { "The class met", "Classes begin" } },
        { "process", { "Processes run" } },
        { "box", { "A box", "Boxes stacked" } },
        { "bus", { "Buses late" } },
        { "church", { "Churches ring" } },
        { "statue", { "Statues stand" } },
        { "cafe", { "Café culture" } },
    };
    for (const auto& c : cases) {
        QStringList found = titlesFound(c.query);
        found.sort();
        QStringList expected = c.titles;
        expected.sort();
        EXPECT_EQ(found, expected) << c.query;
    }
}

TEST_F(ProjectStoreSearchTest, EveryTermMustOccurInSomeIndexedColumn)
{
    Project deck = makeDeck("A", { "Root", "Only lantern", "Both" });
    Card both = cardTitled(deck, "Both");
    both.notes = "a lantern";
    // The empty source document is created before its text is set, so harbour is indexed from the
    // source document and lantern from the notes.
    both.sourceDoc = SourceDoc {};
    both.sourceDoc->text = "the harbour";
    deck.cards.insert(both.id, both);
    saveOrFail(deck);
    // Each term may come from a different column of the same card; Only lantern lacks harbour and
    // is left out.
    EXPECT_EQ(titlesFound("lantern harbour"), QStringList { "Both" });
}

TEST_F(ProjectStoreSearchTest, FallsBackToTheWholeQueryAsASubstring)
{
    saveDeck(
        "A", { "Root", "Is it ok", "Twice as 50% off", "snake_case names", "C:\\path\\here", "Baskets" });
    const struct {
        const char* query;
        QStringList titles;
    } cases[] = {
        { "it ok", { "Is it ok" } }, // no token: stop words and short words only
        { "50%", { "Twice as 50% off" } },
        { "e_c", { "snake_case names" } },
        { "\\path", { "C:\\path\\here" } },
        { "%", { "Twice as 50% off" } },
        { "asket", { "Baskets" } }, // no whole word matches, so the substring does
        { "zebra", {} },
    };
    // The percent sign, underscore and backslash are matched literally rather than as LIKE
    // wildcards, as the 50%, e_c and path cases show.
    for (const auto& c : cases)
        EXPECT_EQ(titlesFound(c.query), c.titles) << c.query;
    // A query of whitespace alone finds nothing.
    EXPECT_EQ(titlesFound(" \n\t "), QStringList {});
}

TEST_F(ProjectStoreSearchTest, QuerySyntaxTypedByAPersonIsSearchedAsWords)
{
    saveDeck("A",
        { "Root", "\"quoted\" words", "stars* shine", "NEAR the harbour", "minus-sign trick", "title: colons",
            "drop table cards" });
    const struct {
        const char* query;
        QStringList titles;
    } cases[] = {
        { "\"quoted", { "\"quoted\" words" } },
        { "stars*", { "stars* shine" } },
        { "NEAR(harbour", { "NEAR the harbour" } },
        { "-trick", { "minus-sign trick" } },
        { "title:colons", { "title: colons" } },
        { "cards'); DROP TABLE cards; --", { "drop table cards" } },
        { "AND OR NOT", {} },
    };
    // Quotes, stars, NEAR, minus, colons and SQL all become plain words; AND OR NOT on their own
    // find nothing.
    for (const auto& c : cases)
        EXPECT_EQ(titlesFound(c.query), c.titles) << c.query;
    // All seven cards are still there, so the SQL in the query ran nothing.
    EXPECT_EQ(column("SELECT count(*) FROM cards"), QStringList { "7" });
}

TEST_F(ProjectStoreSearchTest, BestHitsFirstThenNewerProjectsUpToTheLimit)
{
    saveDeck("Old", { "Root", "lantern" }, 100);
    saveDeck("New", { "Root", "lantern" }, 200);
    // Best holds the term three times and ranks first although its update time is the earliest.
    Project best = makeDeck("Best", { "Root", "lantern lantern lantern" });
    best.updatedAt = testTime();
    saveOrFail(best);

    QList<CardSearchHit> hits = store->search("lantern", 40);
    ASSERT_EQ(hits.size(), 3);
    EXPECT_EQ(hits[0].projectName, "Best");
    EXPECT_EQ(hits[1].projectName, "New");
    EXPECT_EQ(hits[2].projectName, "Old");
    EXPECT_EQ(hits[0].body, "body");
    // The limit falls between two equally good matches: the newer project's is kept.
    EXPECT_EQ(titlesFound("lantern", 2), QStringList({ "lantern lantern lantern", "lantern" }));
    EXPECT_EQ(store->search("lantern", 2).value(1).projectName, "New");
    // A negative limit returns every hit and zero returns none.
    EXPECT_EQ(store->search("lantern", -1).size(), 3);
    EXPECT_EQ(store->search("lantern", 0).size(), 0);
}

TEST_F(ProjectStoreSearchTest, LeavesTheExcludedDeckOutBeforeTheLimitCounts)
{
    // The open deck is newer and matches fifty times: it must not crowd out the other.
    QStringList many { "Root" };
    for (int i = 0; i < 50; ++i)
        many << QStringLiteral("renewal note %1").arg(i);
    const Project open = saveDeck("Open", many, 200);
    saveDeck("Other", { "Root", "renewal terms", "renewal discount" }, 100);
    const CancellationToken none = CancellationToken::none();
    // The full-text path and the substring fallback ("enewa" is no word).
    for (const char* query : { "renewal", "enewa" }) {
        SCOPED_TRACE(query);
        // With Open excluded only Other's two cards remain, although Open's fifty hits are newer;
        // the limit of six is applied after the exclusion.
        const QList<CardSearchHit> hits = store->search(query, 6, open.id, none);
        ASSERT_EQ(hits.size(), 2);
        for (const CardSearchHit& hit : hits)
            EXPECT_EQ(hit.projectName, "Other");
        EXPECT_EQ(store->search(query, 6, QUuid(), none).size(), 6) << "nothing excluded";
    }
    CancellationToken cancelled;
    cancelled.cancel();
    // A cancelled token makes search return nothing.
    EXPECT_TRUE(store->search("renewal", 6, QUuid(), cancelled).isEmpty());
}

TEST(SearchTerms, UsesTheFirstTwelveTokensEachAsAQuotedString)
{
    // Each token becomes an OR of quoted forms, and the groups are joined by AND; the input's
    // quotes are dropped and the two-letter no yields no group.
    EXPECT_EQ(SearchTerms::matchExpression("Houses say \"no\" box"),
        R"(("house" OR "houses" OR "houseses") AND ("say" OR "says" OR "sayes") AND ("box" OR "boxs" OR "boxes"))");
    EXPECT_EQ(SearchTerms::matchExpression("it is ok"), "");
    QStringList words;
    // Fifteen three-letter tokens give twelve groups, hence eleven ANDs.
    for (char c = 'a'; c < 'a' + 15; ++c)
        words << QString(3, QChar(c));
    EXPECT_EQ(SearchTerms::matchExpression(words.join(' ')).count(" AND "), 11);
    // likePattern escapes backslash, percent and underscore with a backslash and wraps the text in
    // percent signs for a substring match.
    EXPECT_EQ(SearchTerms::likePattern("a\\b%c_d"), "%a\\\\b\\%c\\_d%");
}

TEST_F(ProjectStoreSearchTest, InvestedCardsAreTheOnesThePersonPutWeightOn)
{
    Project other
        = makeDeck("Other", { "Root", "kept", "decided", "rule", "mine", "plain", "kept but set aside" });
    const auto change = [&](const QString& title, auto edit) {
        Card card = cardTitled(other, title);
        edit(card);
        other.cards.insert(card.id, card);
    };
    change("Root", [](Card& c) { c.origin = CardOrigin::Ai; });
    change("kept", [](Card& c) { c.kept = true; });
    change("decided", [](Card& c) { c.decided = true; });
    change("rule", [](Card& c) { c.groundRule = true; });
    change("mine", [](Card& c) { c.origin = CardOrigin::User; });
    // Set aside cancels kept, so this card is not listed.
    change("kept but set aside", [](Card& c) {
        c.kept = true;
        c.setAside = true;
    });
    other.updatedAt = testTime().addSecs(10);
    saveOrFail(other);
    Project open = makeDeck("Open", { "Root", "kept here" });
    Card keptHere = cardTitled(open, "kept here");
    keptHere.kept = true;
    open.cards.insert(keptHere.id, keptHere);
    saveOrFail(open);

    // The limit caps the list at two.
    EXPECT_EQ(store->investedCards(open.id, 2).size(), 2);
    // A kept row with a payload that cannot be decoded is added to Other; the listing below shows
    // it is skipped.
    exec("INSERT INTO cards (id, project_id, serial, title, body, kept, payload) "
         "SELECT 'BROKEN', id, 99, 'broken', '', 1, CAST('not json' AS BLOB) FROM projects WHERE name = "
         "'Other';");

    QStringList titles;
    for (const InvestedCard& invested : store->investedCards(open.id, 2000)) {
        EXPECT_EQ(invested.projectName, "Other");
        titles << invested.card.title;
    }
    // The Ai-origin Root, plain and the set-aside card are absent, and nothing from the open deck
    // is listed.
    EXPECT_EQ(titles, QStringList({ "mine", "rule", "decided", "kept" })) << "highest serial first";
    // From Other's side, the open deck's kept card is the one listed.
    EXPECT_EQ(store->investedCards(other.id, 10).value(0).card.title, "kept here");
}

} // namespace
} // namespace qh
