/*
 * Tests CardSearch::matches on a small deck whose cards hold the query text in different fields:
 * title, notes, body and a door label. Each case lists the serials expected, in ascending order.
 * Together they cover case folding, trimming, inner whitespace kept as typed, accents left
 * unfolded and blank queries.
 */
#include "Session/CardSearch.h"

#include "SessionTestDeck.h"
#include "core/TestDecks.h"

#include <gtest/gtest.h>

using namespace qh;
using namespace qh::session_test;

namespace {

using qh::test::serialsOf;

} // namespace

TEST(CardSearchTest, MatchesTitleBodyDoorsAndNotesAsPlainSubstrings)
{
    TestDeck deck;
    // Card 4 matches "rain" only inside "Brainstorm", so matches are substrings, not words.
    deck.add(4, QRectF(0, 0, 300, 220)).change(4, [](Card& c) { c.title = QStringLiteral("Brainstorm"); });
    deck.add(2, QRectF(0, 0, 300, 220)).change(2, [](Card& c) {
        c.notes = QStringLiteral("bring a coat for RAIN");
    });
    deck.add(3, QRectF(0, 0, 300, 220)).change(3, [](Card& c) {
        c.body = QStringLiteral("Meet at the café");
    });
    // Card 5 gets two doors; door 1 and the body both hold "rain", and the first door keeps what
    // the deck helper gave it, which the last query finds.
    deck.add(5, QRectF(0, 0, 300, 220)).doors(5, 2).change(5, [](Card& c) {
        c.doors[1].label = QStringLiteral("What about rain and the café?");
        c.body = QStringLiteral("rain again");
    });
    deck.add(6, QRectF(0, 0, 300, 220)).change(6, [](Card& c) { c.body = QStringLiteral("train\nstation"); });

    struct Case {
        const char* query;
        QList<qint64> expected;
    };
    const Case cases[] = {
        { "Rain", { 2, 4, 5, 6 } }, // case folded; in ascending serial; card 5 once though it matches twice
        { "  rain\n", { 2, 4, 5, 6 } }, // trimmed at both ends
        { "cafe", {} }, // accents are not folded
        { "café", { 3, 5 } },
        { "CAFÉ", { 3, 5 } },
        { "train station", {} }, // white space inside the query stays
        { "train\nstation", { 6 } },
        { " \n\t ", {} },
        { "", {} },
        { "door 0 of 5", { 5 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        // serialsOf turns the matched cards into serials so order and duplicates can be compared.
        EXPECT_EQ(serialsOf(CardSearch::matches(deck.project, QString::fromUtf8(c.query))), c.expected);
    }
}
