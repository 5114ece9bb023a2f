/*
 * Tests EchoFinder's weighting of words by rarity, its ranking of candidate cards against a query,
 * and its cache of corpora built from a pool. Each token's weight is its count times
 * ln((N+1)/(df+1)) + 1, where N is the number of documents and df the number holding the token.
 * Helpers build candidates with fresh ids and turn matches into their card titles so that order
 * can be compared. The last case clears the shared cache first, because earlier shortlist calls
 * fill it.
 */
#include "Sources/EchoFinder.h"
#include "core/TestDecks.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

// The project defaults to "Other"; the tie test passes its own project names.
EchoFinder::Candidate candidate(const QString& title, const QString& body, const QString& project = "Other")
{
    Card card = test::makeCard(title, 1, body);
    return { test::freshTestId(), project, card };
}

QStringList matchTitles(const QList<EchoFinder::Match>& matches)
{
    QStringList result;
    for (const EchoFinder::Match& match : matches)
        result.append(match.card.title);
    return result;
}

TEST(EchoFinderCorpus, WeighsTokensByRarity)
{
    // Two documents, with N = 2; the second holds "tide" twice.
    const EchoFinder::Corpus corpus({ { "harbour", "gate" }, { "harbour", "tide", "tide" } });
    EXPECT_EQ(corpus.count(), 2);
    EXPECT_EQ(corpus.df().value("harbour"), 2);
    EXPECT_EQ(corpus.df().value("tide"), 1);
    // For "tide", df = 1 and the count is 2, giving 2 × (ln(3/2) + 1). For "harbour", df = 2,
    // giving ln(3/3) + 1 = 1.
    EXPECT_DOUBLE_EQ(corpus.vectors()[1].value("tide"), 2 * (std::log(3.0 / 2.0) + 1));
    EXPECT_DOUBLE_EQ(corpus.vectors()[1].value("harbour"), std::log(3.0 / 3.0) + 1);
    // A token no document holds counts as df 0.
    EXPECT_DOUBLE_EQ(corpus.vector({ "storm" }).value("storm"), std::log(3.0) + 1);
}

TEST(EchoFinderShortlist, RanksCandidatesBySimilarity)
{
    const QList<EchoFinder::Candidate> pool {
        candidate("Harbour gates", "Close the harbour gates before storms"),
        candidate("Garden beds", "Raised beds for tomatoes"),
        candidate("Storm drills", "Practise storm drills at the harbour"),
        candidate("Empty", "the and of"),
    };
    // With limit 10 and threshold 0, only cards that share weighted words with the query appear;
    // Garden beds and Empty share none.
    const auto found = EchoFinder::shortlist("harbour gates during storms", pool, 10, 0.0);
    EXPECT_EQ(matchTitles(found), QStringList({ "Harbour gates", "Storm drills" }));
    EXPECT_GT(found[0].score, found[1].score);
    EXPECT_EQ(found[0].projectName, "Other");

    EXPECT_EQ(matchTitles(EchoFinder::shortlist("harbour gates during storms", pool, 1, 0.0)),
        QStringList { "Harbour gates" });
    EXPECT_EQ(EchoFinder::best("harbour gates during storms", pool, 0.0)->card.title, "Harbour gates");
    // A threshold of 0.99 removes even the best match.
    EXPECT_TRUE(EchoFinder::shortlist("harbour", pool, 10, 0.99).isEmpty());
    // A query made only of these words matches nothing, so they carry no weight.
    EXPECT_TRUE(EchoFinder::shortlist("the and of it", pool, 10, 0.0).isEmpty());
    // A limit of 0 gives an empty list, whatever the scores.
    EXPECT_TRUE(EchoFinder::shortlist("harbour", pool, 0, 0.0).isEmpty());
    // best returns an empty result when nothing matches.
    EXPECT_FALSE(EchoFinder::best("the", pool, 0.0));

    // A query equal to a candidate's text scores 1.
    const auto self
        = EchoFinder::shortlist("Garden beds\n\nGarden beds\n\nRaised beds for tomatoes\n\n", pool, 1, 0);
    ASSERT_EQ(self.size(), 1);
    // Compared within 1e-9, since the score comes from floating-point sums.
    EXPECT_NEAR(self[0].score, 1.0, 1e-9);
}

TEST(EchoFinderShortlist, SetAsideCardsAreLeftOutAndTiesKeepTheirOrder)
{
    EchoFinder::Candidate aside = candidate("Harbour gates", "harbour");
    aside.card.setAside = true;
    // A set-aside card is left out even when it is the only candidate.
    EXPECT_TRUE(EchoFinder::shortlist("harbour", { aside }, 5, 0).isEmpty());

    const auto tied = EchoFinder::shortlist(
        "harbour", { candidate("Second", "harbour", "B"), candidate("First", "harbour", "A"), aside }, 5, 0);
    // Equal scores keep the pool's order, not the order of project names (A would sort before B).
    EXPECT_EQ(matchTitles(tied), QStringList({ "Second", "First" }));
}

TEST(EchoFinderShortlist, KeepsTheCorpusOfAnUnchangedPool)
{
    // Clearing first keeps corpora cached by earlier tests from deciding the result.
    EchoFinder::clearCorpusCache();
    QList<EchoFinder::Candidate> pool { candidate("Harbour gates", "gates"),
        candidate("Tides", "tide tables") };
    EXPECT_FALSE(EchoFinder::isCorpusCached(pool));
    EchoFinder::shortlist("harbour", pool, 3, 0);
    EXPECT_TRUE(EchoFinder::isCorpusCached(pool));
    // Editing a card's notes makes the pool differ, so the cached corpus no longer matches it.
    pool[1].card.notes = "changed";
    EXPECT_FALSE(EchoFinder::isCorpusCached(pool));

    // Nine other one-card pools each leave a corpus in the cache.
    for (int i = 0; i < 9; ++i)
        EchoFinder::shortlist("harbour", { candidate(QString("Pool %1").arg(i), "harbour") }, 1, 0);
    pool[1].card.notes.clear();
    // After the edit is undone the pool equals the original again, yet it is no longer cached: the
    // nine newer corpora pushed it out.
    EXPECT_FALSE(EchoFinder::isCorpusCached(pool)) << "the oldest of nine corpora is dropped";
}

} // namespace
} // namespace qh
