/*
 * Tests PagePreviews, which keeps per-card state keyed by a QUuid: reported issues, the page's
 * reach, whether pointing is on, and the picked element. Each kind of state has its own change
 * signal. The tests check that issues are deduplicated and capped, that a load clears issues while
 * keeping the unreachable state, that signals fire only on real changes except when pointing
 * stops, and how an Element names itself.
 */
#include "BuildSide/PagePreviews.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace qh {
namespace {

using Issue = PagePreviews::Issue;

TEST(PagePreviews, ReportKeepsThirtyDistinctProblemsInTheirOrder)
{
    PagePreviews previews;
    const QUuid card = QUuid::createUuid();
    QSignalSpy told(&previews, &PagePreviews::issuesChanged);
    const Issue bare { Issue::Kind::Error, QStringLiteral("x is not defined"), std::nullopt };
    const Issue sourced { Issue::Kind::Error, QStringLiteral("x is not defined"),
        QStringLiteral("app.js:3") };
    // The second identical report is dropped and signals nothing, which is why two reports that
    // change the list give a count of two.
    previews.report(bare, card);
    previews.report(bare, card);
    previews.report(sourced, card); // differs only in its source: kept
    EXPECT_EQ(previews.issues().value(card), (QList<Issue> { bare, sourced }));
    EXPECT_EQ(told.count(), 2);

    for (int i = 0; i < 40; ++i)
        previews.report({ Issue::Kind::Console, QStringLiteral("line %1").arg(i), std::nullopt }, card);
    const QList<Issue> kept = previews.issues().value(card);
    ASSERT_EQ(kept.size(), PagePreviews::issueLimit);
    EXPECT_EQ(kept.last().message, "line 27");
    // Full and already known: neither the dedup nor the cap lets it change the list.
    previews.report(bare, card); // known and full: nothing
    EXPECT_EQ(previews.issues().value(card).size(), PagePreviews::issueLimit);

    // Names match the kinds spelled in lowercase; a name with no kind gives nullopt.
    EXPECT_EQ(Issue::kindNamed("missing"), Issue::Kind::Missing);
    EXPECT_EQ(Issue::kindNamed("warning"), std::nullopt);
}

TEST(PagePreviews, ALoadClearsProblemsAndAnUnreachablePageStaysSoUntilItLoads)
{
    using Reach = PagePreviews::Reach;
    struct Case {
        const char* name;
        std::optional<Reach> before;
        Reach after;
    };
    const Case cases[] = {
        { "no entry", std::nullopt, Reach::Loading },
        { "loaded", Reach::Loaded, Reach::Loading },
        { "loading", Reach::Loading, Reach::Loading },
        { "unreachable", Reach::Unreachable, Reach::Unreachable },
    };
    // pageLoading drops the card's issues in every case. It moves reach to Loading unless the page
    // was Unreachable, which stays so until a load succeeds.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PagePreviews previews;
        const QUuid card = QUuid::createUuid();
        if (c.before)
            previews.setReach(*c.before, card);
        previews.report({ Issue::Kind::Missing, QStringLiteral("gone"), std::nullopt }, card);
        previews.pageLoading(card);
        EXPECT_FALSE(previews.issues().contains(card));
        EXPECT_EQ(previews.reach().value(card), c.after);
    }

    PagePreviews previews;
    const QUuid card = QUuid::createUuid();
    previews.setReach(Reach::Loaded, card);
    // The spy starts after the first setReach, so it sees only the repeated, unchanged value.
    QSignalSpy told(&previews, &PagePreviews::reachChanged);
    previews.setReach(Reach::Loaded, card);
    EXPECT_EQ(told.count(), 0) << "the same value tells nobody";
}

TEST(PagePreviews, StopPointingForgetsThePickAndAlwaysTells)
{
    PagePreviews previews;
    const QUuid card = QUuid::createUuid();
    QSignalSpy pointing(&previews, &PagePreviews::pointingChanged);
    QSignalSpy picked(&previews, &PagePreviews::pickedChanged);
    // Nothing was pointing or picked, yet both signals fire once.
    previews.stopPointing(card);
    EXPECT_EQ(pointing.count(), 1);
    EXPECT_EQ(picked.count(), 1);

    previews.startPointing(card);
    previews.pick({ "#a", "a", "one", "<a>one</a>" }, card);
    // A second pick replaces the first rather than adding to it.
    previews.pick({ "#b", "b", "two", "<b>two</b>" }, card);
    EXPECT_EQ(previews.picked().value(card).selector, "#b");
    previews.stopPointing(card);
    EXPECT_FALSE(previews.pointing().contains(card));
    EXPECT_FALSE(previews.picked().contains(card));
}

// A name is the tag and at most five words, with runs of spaces and line feeds collapsed and the
// words in curly quotes. Text that is empty or blank gives "<tag>".
TEST(PagePreviews, AnElementIsNamedByItsTagAndUpToFiveWords)
{
    const struct {
        const char* tag;
        const char* text;
        const char* name;
    } cases[] = {
        { "button", "Save\n   changes  now", "button \u201CSave changes now\u201D" },
        { "p", "one two three four five six seven eight", "p \u201Cone two three four five\u201D" },
        { "img", "", "<img>" },
        { "div", " \n\t ", "<div>" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        const PagePreviews::Element element { "x", c.tag, QString::fromUtf8(c.text), "" };
        EXPECT_EQ(element.name(), QString::fromUtf8(c.name));
    }
}

} // namespace
} // namespace qh
