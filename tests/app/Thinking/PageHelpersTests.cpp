/*
 * Tests for the PageHelpers free functions that the thinking pages use to build their text and
 * sizes. They cover splitting text into trimmed lines, sizing the sheet to its viewport, the busy
 * and token lines, and the stale note and changed-context list derived from a card's receipts.
 * They also cover choosing memory cards, parsing a spending limit, and leaving the open deck out
 * of the project list. EnglishLocale sets the default QLocale to US English while it lives and
 * restores the earlier default afterwards, so digit grouping and times are predictable. The
 * stale-note test runs StaleRefresh after each change, as the session does, because the counted
 * changes depend on that refresh.
 */
#include "Thinking/PageHelpers.h"

#include "Context/CardRevision.h"
#include "Context/ContextCompiler.h"
#include "Session/StaleRefresh.h"
#include "support/ManualClock.h"

#include "core/TestDecks.h"

#include <gtest/gtest.h>

#include <QLocale>

namespace qh {
namespace {

using test::cardTitled;
using test::makeDeck;

// Numbers and dates in a known locale, whatever the machine's.
class EnglishLocale {
public:
    EnglishLocale() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    ~EnglishLocale() { QLocale::setDefault(m_before); }

private:
    // Default-constructed before the constructor body runs, so it holds the default locale that
    // was in effect before the switch to English.
    QLocale m_before;
};

TEST(PageHelpersTest, LinesSplitAtEveryLineBreakAndKeepDuplicates)
{
    const struct {
        QString text;
        QList<QString> expected;
    } cases[] = {
        { "", {} },
        { "  \n \n\t ", {} },
        { " Cost \r\n\n  Risk ", { "Cost", "Risk" } },
        { "Risk\nRisk", { "Risk", "Risk" } },
        { QString("A") + QChar(0x2028) + "B" + QChar(0x2029) + "C" + QChar(0x85) + "D\rE",
            { "A", "B", "C", "D", "E" } },
        { "Cost to try\nTime to learn something useful\nRisk\nFit with our ground rules",
            { "Cost to try", "Time to learn something useful", "Risk", "Fit with our ground rules" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(PageHelpers::lines(c.text), c.expected);
    }
}

TEST(PageHelpersTest, TheSheetKeepsBetweenItsBoundsInsideTheViewport)
{
    const struct {
        QSizeF viewport;
        QSizeF sheet;
    } cases[] = {
        { { 600, 500 }, { 680, 480 } },
        { { 800, 700 }, { 760, 620 } },
        { { 2000, 1200 }, { 860, 680 } },
    };
    // A 600×500 viewport gives 680×480, an 800×700 one gives 760×620 (40 and 80 smaller), and a
    // 2000×1200 one is capped at 860×680.
    for (const auto& c : cases)
        EXPECT_EQ(PageHelpers::sheetSize(c.viewport), c.sheet);
}

TEST(PageHelpersTest, TheBusyLineCountsWholeSecondsOnTheClock)
{
    ManualClock clock;
    const QDateTime start = clock.now();
    clock.advance(std::chrono::milliseconds(19900));
    // At 19.9 s the seconds are truncated to 19, not rounded; at exactly 20 s the wording switches
    // to "Still working".
    EXPECT_EQ(PageHelpers::busyLine(start, clock.now()), "Thinking · 19s");
    clock.advance(std::chrono::milliseconds(100));
    EXPECT_EQ(PageHelpers::busyLine(start, clock.now()), "Still working · 20s");
    EXPECT_EQ(PageHelpers::busyLine(std::nullopt, clock.now()), "Thinking · 0s");
    // No start time, or a start 5 s in the future, both give 0s and never a negative count.
    EXPECT_EQ(PageHelpers::busyLine(clock.now().addSecs(5), clock.now()), "Thinking · 0s");
}

TEST(PageHelpersTest, TokensAreCountedInThePersonsLocale)
{
    const EnglishLocale english;
    // The thousands separators come from the English locale set above.
    EXPECT_EQ(PageHelpers::tokenLine(2140, 8000), "About 2,140 / 8,000 input tokens");
}

TEST(PageHelpersTest, TheStaleNoteCountsChangesUntilTheAnswerIsReviewed)
{
    const EnglishLocale english;
    Project deck = makeDeck("Garden", { "Root thought", "A", "B", "C", "Answer" });
    ContextReceipt receipt;
    for (const char* title : { "A", "B", "C" }) {
        const Card card = cardTitled(deck, title);
        receipt.dependencies.append(ContextDependency { card.id, CardRevision::of(card) });
    }
    const QUuid answer = cardTitled(deck, "Answer").id;
    deck.cards.update(answer, [&](Card& c) { c.contextReceipt = receipt; });
    // The receipt depends on A, B and C at their current revisions, so with no change there is no
    // note.
    EXPECT_EQ(PageHelpers::staleNote(receipt, cardTitled(deck, "Answer"), deck), std::nullopt);

    // The session keeps the card's marks after every change.
    const auto edited = [&](const std::function<void(Project&)>& change) {
        const Project before = deck;
        change(deck);
        // Keeps a copy of the deck, applies the change, then refreshes stale marks against that
        // copy.
        StaleRefresh::refresh(deck, before, true);
    };
    edited(
        [&](Project& d) { d.cards.update(cardTitled(d, "A").id, [](Card& c) { c.title = "A, edited"; }); });
    EXPECT_EQ(PageHelpers::staleNote(receipt, cardTitled(deck, "Answer"), deck),
        "1 context item has changed since this step. Review the answer before building on it.");
    edited([&](Project& d) {
        d.cards.update(cardTitled(d, "B").id, [](Card& c) { c.title = "B, edited"; });
        d.removeCard(cardTitled(d, "C").id);
    });
    // With the fourth argument true there is no note, even though three items have changed.
    EXPECT_EQ(PageHelpers::staleNote(receipt, cardTitled(deck, "Answer"), deck, true), std::nullopt);
    // The count accumulates to 3: A's earlier retitle, B's retitle and C's removal, all measured
    // against the same unchanged receipt.
    EXPECT_EQ(PageHelpers::staleNote(receipt, cardTitled(deck, "Answer"), deck),
        "3 context items have changed since this step. Review the answer before building on it.");
    EXPECT_EQ(PageHelpers::changedContext(cardTitled(deck, "Answer"), deck).size(), 3);
    // A removed card is listed as "Removed context", and an edited one under its new title.
    EXPECT_TRUE(PageHelpers::changedContext(cardTitled(deck, "Answer"), deck).contains("Removed context"));
    EXPECT_TRUE(PageHelpers::changedContext(cardTitled(deck, "Answer"), deck).contains("A, edited"));

    // Reviewed against the deck as it is now: the note tells when.
    ContextRequest request;
    request.operation = ContextOperation::Memory;
    request.cardID = answer;
    // A Memory receipt compiled against the deck as it now stands and given a fixed time. Stored
    // as the reviewed receipt, it switches the note to the reviewed wording, which includes that
    // time in the English locale.
    ContextReceipt reviewed = ContextCompiler::compile(deck, request).receipt;
    reviewed.createdAt = QDateTime(QDate(2026, 3, 4), QTime(9, 30));
    deck.cards.update(answer, [&](Card& c) { c.reviewedReceipt = reviewed; });
    const std::optional<QString> note = PageHelpers::staleNote(receipt, cardTitled(deck, "Answer"), deck);
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->startsWith("The generation context has changed. You reviewed this answer against the "
                                 "current context on "));
    EXPECT_TRUE(note->contains("9:30"));
}

TEST(PageHelpersTest, MemoryCardsAreTheKeptThinkingNotSetAsideMatchingTheQuery)
{
    Project deck
        = makeDeck("Allotment", { "Root thought", "Kept", "Decided", "Rule", "Noted", "Plain", "Aside" });
    const auto edit = [&](const char* title, const std::function<void(Card&)>& change) {
        deck.cards.update(cardTitled(deck, title).id, change);
    };
    edit("Kept", [](Card& c) { c.kept = true; });
    edit("Decided", [](Card& c) { c.decided = true; });
    edit("Rule", [](Card& c) { c.groundRule = true; });
    edit("Noted", [](Card& c) { c.notes = "Ask the neighbours"; });
    edit("Aside", [](Card& c) {
        c.kept = true;
        c.setAside = true;
    });
    const auto titles = [](const QList<Card>& cards) {
        QStringList list;
        for (const Card& c : cards)
            list.append(c.title);
        return list;
    };
    // Without a deck there are no memory cards.
    EXPECT_TRUE(PageHelpers::memoryCards(std::nullopt, "").isEmpty());
    const QStringList all { "Kept", "Decided", "Rule", "Noted" };
    // Kept, decided, ground-rule and noted cards are kept in deck order; Plain has none of these,
    // and Aside is left out because it is set aside even though it is kept.
    EXPECT_EQ(titles(PageHelpers::memoryCards(deck, "")), all);
    EXPECT_EQ(titles(PageHelpers::memoryCards(deck, " ")), all);
    // A blank or whitespace query matches everything; matching ignores case and reaches a card's
    // notes, since "NEIGHBOURS" finds Noted only through its notes.
    EXPECT_EQ(titles(PageHelpers::memoryCards(deck, "NEIGHBOURS")), QStringList { "Noted" });
    EXPECT_TRUE(PageHelpers::memoryCards(deck, "nothing like it").isEmpty());
}

TEST(PageHelpersTest, OnlyAFiniteDecimalAboveZeroIsASpendingLimit)
{
    const struct {
        const char* text;
        std::optional<double> limit;
    } cases[] = {
        { "5", 5.0 },
        { "2.50", 2.5 },
        { ".5", 0.5 },
        { "1e1", 10.0 },
        { "0", std::nullopt },
        { "-3", std::nullopt },
        { "abc", std::nullopt },
        { " 5", std::nullopt },
        { "5 ", std::nullopt },
        { "nan", std::nullopt },
        { "inf", std::nullopt },
        { "INFINITY", std::nullopt },
        { "0x10", std::nullopt },
        { "1e999", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Only a plain decimal above zero, including a leading dot or an exponent, gives a limit.
        // Zero, negatives, surrounding spaces, nan and infinity in any spelling, hex and overflow
        // (1e999) give none.
        EXPECT_EQ(PageHelpers::dollarLimit(c.text), c.limit);
    }
    // An empty field is allowed, even though it parses to no limit, while "nan" is refused.
    EXPECT_TRUE(PageHelpers::dollarLimitAllowed(""));
    EXPECT_FALSE(PageHelpers::dollarLimitAllowed("nan"));
}

TEST(PageHelpersTest, OtherProjectsLeaveOutTheOpenDeck)
{
    const ProjectSummary a { QUuid::createUuid(), "A", {}, {}, 0, 0, {}, 0 };
    const ProjectSummary b { QUuid::createUuid(), "B", {}, {}, 0, 0, {}, 0 };
    // The summary whose id matches the open deck is dropped; a list holding only that deck becomes
    // empty.
    EXPECT_EQ(PageHelpers::otherProjects({ a, b }, a.id), QList<ProjectSummary> { b });
    EXPECT_TRUE(PageHelpers::otherProjects({ a }, a.id).isEmpty());
}

} // namespace
} // namespace qh
