/*
 * Checks the text outline that Exchange::markdown renders from a deck. The sample deck is compared
 * line by line with a golden file, and an empty deck is compared with its exact text. A rootless
 * deck is checked to show that its parentless cards fall into the loose section.
 */
#include "ExchangeFixtures.h"
#include "Store/Exchange.h"

#include <gtest/gtest.h>

#include <QFile>

namespace qh {
namespace {

using namespace ExchangeFixtures;

// Splitting on newlines lets a test report a mismatch one line at a time.
QStringList outlineLines(const Project& deck)
{
    return Exchange::markdown(deck).split(QLatin1Char('\n'));
}

TEST(MarkdownOutline, MatchesTheGoldenOutlineLineByLine)
{
    QFile golden(QStringLiteral(QH_FIXTURES_DIR "/exchange/pricing-outline.md"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    QString expected = QString::fromUtf8(golden.readAll());
    // Dropping one trailing newline keeps the split from ending with an extra empty entry that the
    // outline would not have.
    if (expected.endsWith(QLatin1Char('\n')))
        expected.chop(1);
    const QStringList want = expected.split(QLatin1Char('\n'));
    const QStringList got = outlineLines(sampleDeck());
    for (qsizetype i = 0; i < std::max(want.size(), got.size()); ++i)
        EXPECT_EQ(got.value(i, QStringLiteral("<none>")), want.value(i, QStringLiteral("<none>")))
            << "line " << i + 1;
}

TEST(MarkdownOutline, AnEmptyDeckHasSixLines)
{
    const Project deck = Project::create(testId(300), QStringLiteral("Empty"), at(0));
    EXPECT_EQ(
        Exchange::markdown(deck), QStringLiteral("# Empty\n\n## Project\n\n\n— Explored with Quillhaven"));
}

TEST(MarkdownOutline, WithoutARootEveryParentlessCardIsLoose)
{
    Project deck = Project::create(testId(300), QStringLiteral("Loose"), at(0));
    Card first = card(1, 2, CardOrigin::Bridge, QStringLiteral("Bridge"), QStringLiteral("Joins two."));
    first.doors = { door(101, QStringLiteral("Why?"), 2) };
    Card below = child(2, 3, 1, 101, QStringLiteral("Because"));
    below.collapsed = true;
    below.setAside = true;
    Card second = card(3, 1, CardOrigin::User, QStringLiteral("Mine"));
    Card lost = child(4, 4, 99, std::nullopt, QStringLiteral("Lost"));
    for (const Card& c : { first, below, second, lost })
        deck.cards.insert(c.id, c);

    // Mine, with serial 1, comes before Bridge, with serial 2. The card hung from id 99 does not
    // appear. The collapsed, set-aside child shows only on its door line.
    EXPECT_EQ(outlineLines(deck),
        (QStringList { "# Loose", "", "## Project", "", "", "## Bridges, syntheses & loose cards", "",
            "- **Mine** — *mine*", "- **Bridge**", "  Joins two.", "  - *Why?* → **Because**", "",
            "— Explored with Quillhaven" }));
}

} // namespace
} // namespace qh
