#include "app/App/AppTestSupport.h"
#include "app/Design/WidgetShot.h"

#include "Chrome/ChromeButton.h"
#include "Chrome/ChromeLayer.h"
#include "Chrome/SearchControl.h"
#include "Chrome/SearchResults.h"
#include "Session/ProjectSession.h"
#include "Session/SessionOverlays.h"

#include <QLineEdit>
#include <QTest>

namespace qh::apptest {
namespace {

using sessiontest::settledDeck;

TEST(SearchControlRules, HighlightStepsAndWhenOtherDecksAreAsked)
{
    // Down stops at the last row, and at 0 with no rows; an index past the end comes back
    // to the last row; Up stops at 0.
    const struct {
        int index;
        qsizetype rows;
        int down, up;
    } steps[] = {
        { 0, 0, 0, 0 },
        { 0, 12, 1, 0 },
        { 11, 12, 11, 10 },
        { 7, 3, 2, 6 },
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.index);
        EXPECT_EQ(SearchControl::indexAfterDown(s.index, s.rows), s.down);
        EXPECT_EQ(SearchControl::indexAfterUp(s.index), s.up);
    }

    // Counted in user-perceived characters, the query untrimmed.
    const struct {
        const char* query;
        bool asks;
    } queries[] = {
        { "", false },
        { "a", false },
        { "e\xCC\x81", false }, // e and a combining accent
        { "\xF0\x9F\x87\xB3\xF0\x9F\x87\xB4", false }, // one flag of two code points
        { "ab", true },
        { "  ", true },
        { "e\xCC\x81t", true },
    };
    for (const auto& q : queries)
        EXPECT_EQ(SearchControl::searchesElsewhere(QString::fromUtf8(q.query)), q.asks) << q.query;

    // The open deck's hits never show, and at most six of the others do.
    const QUuid open = QUuid::createUuid();
    const QUuid other = QUuid::createUuid();
    QList<CardSearchHit> hits;
    for (int i = 0; i < 40; ++i)
        hits << CardSearchHit { i % 2 ? open : other, "Deck", QUuid::createUuid(), QString::number(i), {} };
    const QList<CardSearchHit> rows = SearchControl::otherDeckRows(hits, open);
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(rows.first().title, "0");
    EXPECT_EQ(rows.last().title, "10");
    for (const CardSearchHit& row : rows)
        EXPECT_EQ(row.projectID, other);
}

class SearchControlTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        QStringList titles { "Root thought" };
        for (int i = 1; i <= 50; ++i)
            titles << QStringLiteral("Renewal note %1").arg(i);
        titles << "Unrelated";
        open = settledDeck("Open", titles);
        other = settledDeck("Other", { "Root thought", "Renewal discount", "Renewal terms", "Lunch" });
        other.updatedAt = open.updatedAt.addSecs(-60);
        seed({ open, other });
        SettingsStore(folder.filePath("Settings.json"), {}).setLastProject(open.id);
        start();
        ASSERT_EQ(app->session()->project().id, open.id);
        host.resize(900, 320);
        chrome = new ChromeLayer(*app, *app->session(), DeckTheme::paperLight(), {}, &host);
        chrome->setGeometry(host.rect());
        host.show();
        host.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    }
    void TearDown() override
    {
        delete chrome;
        AppTest::TearDown();
    }

    QWidget host;
    ChromeLayer* chrome = nullptr;
    Project open;
    Project other;
};

TEST_F(SearchControlTest, TheKeyboardFindsTheOpenDecksCardsAndOnlyOtherDecksElsewhere)
{
    ProjectSession& session = *app->session();
    SearchControl& search = *chrome->searchControl();
    EXPECT_TRUE(search.isHidden());
    chrome->searchButton()->click();
    ASSERT_TRUE(session.search().isOpen());
    EXPECT_TRUE(chrome->searchButton()->isActive());
    ASSERT_FALSE(search.isHidden());
    QTRY_VERIFY_WITH_TIMEOUT(search.field()->hasFocus(), test::patient(5000));

    // One character: the deck's rows at once, the library not asked.
    QTest::keyClicks(search.field(), "R");
    EXPECT_EQ(session.search().query(), "R");
    ASSERT_NE(search.results(), nullptr);
    EXPECT_EQ(search.results()->inDeck().size(), SearchControl::maxInDeckRows);
    EXPECT_FALSE(app->isWorking());

    // Fifty matches in the open deck leave room for the other deck's.
    QTest::keyClicks(search.field(), "enewal");
    QTRY_VERIFY_WITH_TIMEOUT(!search.elsewhere().isEmpty(), test::patient(20000));
    SearchResults& list = *search.results();
    EXPECT_EQ(list.inDeck().size(), 12);
    ASSERT_EQ(list.others().size(), 2);
    for (const CardSearchHit& hit : list.others())
        EXPECT_EQ(hit.projectID, other.id);
    EXPECT_TRUE(list.showsOthersHeading());
    EXPECT_FALSE(list.showsNoMatch());
    test::saveSpecimen(list.grab().toImage(), QStringLiteral("chrome-search-results-light"));

    // Down goes on from the deck's rows over the other deck's and stops at the last one;
    // Up comes back; Return reveals the highlighted card.
    for (int i = 0; i < 16; ++i)
        QTest::keyClick(search.field(), Qt::Key_Down);
    EXPECT_EQ(search.index(), 13);
    EXPECT_EQ(list.highlightedRow(), std::nullopt);
    EXPECT_EQ(list.highlightedOther(), 1);
    QTest::keyClick(search.field(), Qt::Key_Up);
    QTest::keyClick(search.field(), Qt::Key_Up);
    EXPECT_EQ(search.index(), 11);
    EXPECT_EQ(list.highlightedRow(), 11);
    EXPECT_EQ(list.highlightedOther(), std::nullopt);
    QTest::keyClick(search.field(), Qt::Key_Return);
    EXPECT_EQ(session.view().focusID(), list.inDeck().at(11).id);
    EXPECT_EQ(session.search().query(), "Renewal") << "revealing keeps the search";

    // A query with one row: the highlight points past it and Return does nothing, until
    // Down brings it back to the last row.
    search.field()->selectAll();
    QTest::keyClicks(search.field(), "Unrelated");
    EXPECT_EQ(search.index(), 11) << "the index is never reset";
    ASSERT_EQ(search.results()->inDeck().size(), 1);
    EXPECT_EQ(search.results()->highlightedRow(), std::nullopt);
    const std::optional<QUuid> before = session.view().focusID();
    QTest::keyClick(search.field(), Qt::Key_Return);
    EXPECT_EQ(session.view().focusID(), before);
    QTest::keyClick(search.field(), Qt::Key_Down);
    EXPECT_EQ(search.index(), 0);

    // Escape closes and forgets the query; opening again starts empty.
    QTest::keyClick(search.field(), Qt::Key_Escape);
    EXPECT_FALSE(session.search().isOpen());
    EXPECT_TRUE(session.search().query().isEmpty());
    EXPECT_TRUE(search.isHidden());
    EXPECT_EQ(search.results(), nullptr);
    EXPECT_FALSE(chrome->searchButton()->isActive());
    session.overlays().openSearch();
    EXPECT_TRUE(search.field()->text().isEmpty());
    EXPECT_EQ(search.results(), nullptr);
    settle();
}

TEST_F(SearchControlTest, AHitInAnotherDeckOpensThatDeckAtTheCard)
{
    SearchControl& search = *chrome->searchControl();
    app->session()->overlays().openSearch();
    QTRY_VERIFY_WITH_TIMEOUT(search.field()->hasFocus(), test::patient(5000));
    QTest::keyClicks(search.field(), "discount");
    QTRY_VERIFY_WITH_TIMEOUT(!search.elsewhere().isEmpty(), test::patient(20000));
    SearchResults& list = *search.results();
    EXPECT_TRUE(list.inDeck().isEmpty());
    EXPECT_FALSE(list.showsNoMatch());
    const QUuid card = list.others().first().cardID;
    QTest::mouseClick(&list, Qt::LeftButton, {}, list.otherRow(0).center());
    QTRY_VERIFY_WITH_TIMEOUT(
        app->session() && app->session()->project().id == other.id, test::patient(20000));
    delete chrome; // it belonged to the deck that closed
    chrome = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(app->session()->view().focusID() == card, test::patient(20000));
    EXPECT_FALSE(app->session()->search().isOpen());
}

// The keyboard reaches another deck's hits too: Down, then Return opens that deck at the card.
TEST_F(SearchControlTest, DownThenReturnOnAnotherDecksHitOpensThatDeckAtTheCard)
{
    SearchControl& search = *chrome->searchControl();
    app->session()->overlays().openSearch();
    QTRY_VERIFY_WITH_TIMEOUT(search.field()->hasFocus(), test::patient(5000));
    QTest::keyClicks(search.field(), "terms");
    QTRY_VERIFY_WITH_TIMEOUT(!search.elsewhere().isEmpty(), test::patient(20000));
    SearchResults& list = *search.results();
    ASSERT_TRUE(list.inDeck().isEmpty());
    ASSERT_EQ(list.others().size(), 1);
    const QUuid card = list.others().first().cardID;
    QTest::keyClick(search.field(), Qt::Key_Down);
    EXPECT_EQ(list.highlightedOther(), 0);
    QTest::keyClick(search.field(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(
        app->session() && app->session()->project().id == other.id, test::patient(20000));
    delete chrome; // it belonged to the deck that closed
    chrome = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(app->session()->view().focusID() == card, test::patient(20000));
}

TEST_F(SearchControlTest, AOneCharacterQueryWithoutMatchesSaysSo)
{
    SearchControl& search = *chrome->searchControl();
    app->session()->overlays().openSearch();
    QTRY_VERIFY_WITH_TIMEOUT(search.field()->hasFocus(), test::patient(5000));
    QTest::keyClicks(search.field(), "Q");
    ASSERT_NE(search.results(), nullptr);
    EXPECT_TRUE(search.results()->showsNoMatch());
    EXPECT_FALSE(search.results()->showsOthersHeading());
    EXPECT_FALSE(app->isWorking()) << "one character never asks the library";
}

TEST_F(SearchControlTest, TheButtonSlidesTheFieldInFromTheRightAndEscapeDropsItAtOnce)
{
    ProjectSession& session = *app->session();
    SearchControl& search = *chrome->searchControl();
    chrome->searchButton()->click();
    ASSERT_TRUE(session.search().isOpen());
    // Open, it stands from the first frame with the field far right and unseen, and the
    // field has the keyboard while it comes in.
    EXPECT_FALSE(search.isHidden());
    EXPECT_TRUE(search.isSliding());
    EXPECT_LT(search.shown(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(search.field()->hasFocus(), test::patient(20000));
    ASSERT_TRUE(test::waitFor([&] { return !search.isSliding(); }, 20000));
    EXPECT_EQ(search.shown(), 1);
    EXPECT_EQ(search.field()->x(), SearchControl::gap);
    EXPECT_EQ(search.width(), SearchControl::gap + SearchControl::fieldWidth);

    chrome->searchButton()->click();
    EXPECT_FALSE(session.search().isOpen());
    EXPECT_FALSE(search.isHidden()) << "it slides out before it goes";
    ASSERT_TRUE(test::waitFor([&] { return !search.isSliding(); }, 20000));
    EXPECT_TRUE(search.isHidden());

    // Escape closes without motion; so does the button under Reduce Motion.
    session.overlays().openSearch();
    EXPECT_EQ(search.shown(), 1);
    QTest::keyClick(search.field(), Qt::Key_Escape);
    EXPECT_TRUE(search.isHidden());
    app->setReduceMotion(true);
    chrome->searchButton()->click();
    EXPECT_FALSE(search.isSliding());
    EXPECT_EQ(search.shown(), 1);
}

} // namespace
} // namespace qh::apptest
