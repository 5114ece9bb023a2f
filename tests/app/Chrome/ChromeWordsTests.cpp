/*
 * Checks the chrome's pure wording helpers against fixed inputs, with no app running.
 * RelativeDate::describe is measured against a pinned "now", so every case gives the same result
 * on any day. ProjectsPopover's summary line, its name-or-thought filter and its delete prompt are
 * checked on ProjectSummary values built by summaryOf. LookPopover::tilesDark is checked for when
 * the appearance setting overrides the popover's own scheme. Each table-driven loop names its row
 * with SCOPED_TRACE, so a failure shows which case broke.
 */
#include "Chrome/ProjectsPopover.h"
#include "Chrome/RelativeDate.h"

#include <gtest/gtest.h>

using namespace qh;

namespace {

TEST(RelativeDates, NamedFormsWhereThereAreThemAndUnitsOtherwise)
{
    // The clock is pinned so that each expected phrase holds whenever the test runs.
    const QDateTime now(QDate(2026, 6, 17), QTime(15, 0));
    struct Case {
        QDateTime when;
        const char* words;
    };
    // The rows come in boundary pairs: 59 seconds back still reads "now" but 60 reads "1 minute
    // ago", and 8 days back reads "last week" while 20 days back reads "2 weeks ago".
    const Case cases[] = {
        { now, "now" },
        { now.addSecs(30), "now" }, // a clock a little ahead
        { now.addSecs(-59), "now" },
        { now.addSecs(-60), "1 minute ago" },
        { now.addSecs(-45 * 60), "45 minutes ago" },
        { now.addSecs(-3600), "1 hour ago" },
        { now.addSecs(-3 * 3600), "3 hours ago" },
        { QDateTime(QDate(2026, 6, 16), QTime(23, 0)), "yesterday" }, // late yesterday, under a day ago
        { QDateTime(QDate(2026, 6, 16), QTime(8, 0)), "yesterday" },
        { now.addDays(-3), "3 days ago" },
        { now.addDays(-8), "last week" },
        { now.addDays(-20), "2 weeks ago" },
        { now.addMonths(-1).addDays(-3), "last month" },
        { now.addMonths(-5), "5 months ago" },
        { now.addMonths(-13), "last year" },
        { now.addYears(-3), "3 years ago" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        EXPECT_EQ(RelativeDate::describe(c.when, now), QString::fromUtf8(c.words));
    }
}

// Every summary gets a fresh id, so summaries with the same name stay distinct. Its update time is
// 09:00 on the day before the tests' pinned now, so every summary line ends in "yesterday".
ProjectSummary summaryOf(
    const QString& name, qint64 cards, qint64 documents, qint64 kept, const QString& thought = {})
{
    ProjectSummary summary;
    summary.id = QUuid::createUuid();
    summary.name = name;
    summary.cardCount = cards;
    summary.documentCount = documents;
    summary.keptCount = kept;
    summary.rootThought = thought;
    summary.updatedAt = QDateTime(QDate(2026, 6, 16), QTime(9, 0));
    return summary;
}

TEST(ProjectsPopoverWords, TheSummaryLineNamesOnlyWhatThereIs)
{
    const QDateTime now(QDate(2026, 6, 17), QTime(15, 0));
    struct Case {
        qint64 cards, documents, kept;
        const char* line;
    };
    // Zero documents and zero kept are left out, but the card count always appears, even at 0. A
    // count of one takes the singular "card" or "document", while "kept" has no plural form.
    const Case cases[] = {
        { 12, 2, 1, "12 cards \u00B7 2 documents \u00B7 1 kept \u00B7 yesterday" },
        { 1, 0, 0, "1 card \u00B7 yesterday" },
        { 0, 0, 0, "0 cards \u00B7 yesterday" },
        { 3, 1, 0, "3 cards \u00B7 1 document \u00B7 yesterday" },
        { 3, 0, 4, "3 cards \u00B7 4 kept \u00B7 yesterday" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(ProjectsPopover::summaryText(summaryOf("Deck", c.cards, c.documents, c.kept), now),
            QString::fromUtf8(c.line));
    }
}

TEST(ProjectsPopoverWords, TheFilterMatchesNameElseThoughtAsTypedInAnyCase)
{
    const QList<ProjectSummary> all = { summaryOf("Trip to Lisbon", 3, 0, 0, "Where to stay"),
        summaryOf("Pricing", 5, 0, 0, "RENEWAL DISCOUNT for teams"), summaryOf("Garden", 1, 0, 0, "") };
    // Collects only the names, in the order filtered returns them, so order and content are
    // compared together.
    const auto names = [&](const QString& filter) {
        QStringList found;
        for (const ProjectSummary& summary : ProjectsPopover::filtered(all, filter))
            found << summary.name;
        return found;
    };
    // An empty filter returns every project in its input order.
    EXPECT_EQ(names(QString()), QStringList({ "Trip to Lisbon", "Pricing", "Garden" }));
    // The match ignores case on both sides: a lowercase filter finds capitals in the thought, and
    // an uppercase filter finds the name.
    EXPECT_EQ(names("renewal"), QStringList({ "Pricing" })); // from the thought, in capitals there
    EXPECT_EQ(names("LISBON"), QStringList({ "Trip to Lisbon" }));
    // The leading space is kept, so the filter matches nothing.
    EXPECT_EQ(names(" Garden"), QStringList()); // untrimmed
    EXPECT_EQ(names("zzz"), QStringList());
}

TEST(ProjectsPopoverWords, TheDeleteQuestionKeepsItsOneForm)
{
    const ProjectSummary one = summaryOf("Garden", 1, 0, 0);
    EXPECT_EQ(ProjectsPopover::deleteTitle(one), QStringLiteral("Delete \u201CGarden\u201D?"));
    // The message says "1 cards" for a single card; the wording does not change with the count.
    EXPECT_EQ(ProjectsPopover::deleteMessage(one),
        QStringLiteral(
            "Its 1 cards will be removed from this computer. Export it first if you might want it back."));
}

} // namespace

#include "Chrome/LookPopover.h"

namespace {

TEST(LookTiles, DarknessFollowsTheAppearanceElseThePopoversScheme)
{
    struct Case {
        const char* appearance;
        bool popoverDark;
        bool dark;
    };
    // An explicit "light" or "dark" wins over the popover's scheme. "system" and an unknown value
    // like "bogus" both follow popoverDark.
    const Case cases[] = { { "light", true, false }, { "dark", false, true }, { "system", false, false },
        { "system", true, true }, { "bogus", true, true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.appearance);
        EXPECT_EQ(qh::LookPopover::tilesDark(QString::fromUtf8(c.appearance), c.popoverDark), c.dark);
    }
    // Midnight has the one palette.
    EXPECT_TRUE(qh::DeckTheme::make(qh::ThemeID::Midnight, false).isDark);
}

} // namespace
