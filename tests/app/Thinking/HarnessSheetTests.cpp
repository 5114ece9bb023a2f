/*
 * Tests for the harness sheet: which page it opens on, its geometry and colours, and how its pages
 * follow the project session. The fixture builds a settled deck whose Answer card has a context
 * receipt depending on Source at its current revision. It then opens a session on that deck, edits
 * Source through the session so that Answer needs review, and makes Answer the open card. sheet()
 * builds a sheet at 900×760 and runs pending events, so layout is done before any test reads
 * geometry or grabs pixels. near() and shows() compare colours channel by channel within a
 * tolerance, which lets the pixel checks allow for anti-aliasing and blending.
 */
#include "app/Design/WidgetShot.h"
#include "app/Session/SessionStage.h"
#include "app/Session/SessionTestSupport.h"

#include "Context/CardRevision.h"
#include "Context/ContextCompiler.h"
#include "Controls/SoftButton.h"
#include "Controls/SoftDisclosure.h"
#include "Controls/SoftStepper.h"
#include "Controls/SoftText.h"
#include "Controls/SoftTextField.h"
#include "Controls/SoftToggle.h"
#include "Design/Brand/Brand.h"
#include "Session/SessionEdits.h"
#include "Session/SessionThinking.h"
#include "Thinking/ContextPage.h"
#include "Thinking/GoalPage.h"
#include "Thinking/HarnessPage.h"
#include "Thinking/HarnessSheet.h"
#include "Thinking/HarnessSidebar.h"
#include "Thinking/ReviewPage.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTest>

namespace qh::sessiontest {
namespace {

// A deck whose answer stands on a source that has since been edited.
class HarnessSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Project deck = settledDeck("Garden", { "Root thought", "Source", "Answer" });
        source = cardTitled(deck, "Source").id;
        answer = cardTitled(deck, "Answer").id;
        ContextRequest request;
        request.cardID = answer;
        // The compiled receipt's dependencies are replaced with a single one on Source at its
        // present revision, so a later edit of Source leaves Answer's receipt out of date.
        ContextReceipt receipt = ContextCompiler::compile(deck, request).receipt;
        receipt.dependencies = { ContextDependency { source, CardRevision::of(*deck.cards.find(source)) } };
        deck.cards.update(answer, [&](Card& c) { c.contextReceipt = receipt; });
        // The session is opened on the deck only after the receipt is stored, and Source is edited
        // through the session's edits, so the session sees Answer go stale.
        session = std::make_unique<ProjectSession>(deck, host, clock, &host);
        session->edits().updateCard(source, "Source, edited", "A new body");
        // Setting the open card is what makes the sheet inspect Answer, as the inspectedCardID
        // check below expects.
        SessionStage::panels(*session).setOpenCardID(answer);
    }

    std::unique_ptr<HarnessSheet> sheet(HarnessPanel page, const DeckTheme& theme)
    {
        auto made = std::make_unique<HarnessSheet>(*session, page, theme);
        made->resize(900, 760);
        QCoreApplication::processEvents();
        return made;
    }

    static bool near(QColor a, QColor b, int tolerance = 24)
    {
        // Alpha is ignored; each of red, green and blue must lie within the tolerance.
        return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
            && std::abs(a.blue() - b.blue()) <= tolerance;
    }

    // Whether some pixel of the area has the colour.
    static bool shows(const QImage& image, const QRect& area, QColor colour)
    {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                // shows() uses the tighter tolerance of 12 and returns at the first pixel close
                // enough.
                if (near(image.pixelColor(x, y), colour, 12))
                    return true;
            }
        }
        return false;
    }

    FakeHost host;
    ManualClock clock;
    std::unique_ptr<ProjectSession> session;
    QUuid source;
    QUuid answer;
};

TEST_F(HarnessSheetTest, TheSheetOpensOnItsPageOverAScrimAndFollowsTheSession)
{
    auto review = sheet(HarnessPanel::Review, DeckTheme::paperLight());
    EXPECT_EQ(review->state().page, HarnessPanel::Review);
    EXPECT_TRUE(qobject_cast<ReviewPage*>(review->page()));
    // In a 900×760 sheet the panel is 860×680, the largest size sheetSize allows, centred: (900 −
    // 860) / 2 = 20 and (760 − 680) / 2 = 40.
    EXPECT_EQ(review->sheetRect(), QRect(20, 40, 860, 680));
    // Only Answer depends on the edited Source, so exactly one card waits for review.
    EXPECT_EQ(review->sidebar()->reviewCount(), 1);
    EXPECT_EQ(review->state().inspectedCardID, answer);
    EXPECT_EQ(review->state().waypointName, "Answer");

    // A page picked clears the error line; Escape closes the panel.
    session->thinking().showHarness(HarnessPanel::Review);
    session->thinking().captureWaypoint("x");
    session->thinking().cancelHarnessWork();
    // The error is set after these session calls, so only setPage stands between it and the
    // nullopt check that follows.
    SessionStage::dealing(*session).setHarnessError(QString("Something failed"));
    review->setPage(HarnessPanel::Context);
    EXPECT_EQ(session->dealing().harnessError(), std::nullopt);
    // Escape is delivered straight to the sheet; closing is checked through the session's panels,
    // which no longer report a harness panel.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(review.get(), &escape);
    EXPECT_EQ(session->panels().showHarness(), std::nullopt);
}

TEST_F(HarnessSheetTest, ContextAndReviewPagesInLightAndDark)
{
    for (const DeckTheme* theme : { &DeckTheme::paperLight(), &DeckTheme::paperDark() }) {
        SCOPED_TRACE(theme->isDark ? "dark" : "light");
        const QString look = theme->isDark ? "dark" : "light";
        // The error is set before the sheet is built, so the context page shows it from the start.
        SessionStage::dealing(*session).setHarnessError(
            QString("Couldn't compare these paths: the model was busy"));
        auto context = sheet(HarnessPanel::Context, *theme);
        auto* page = qobject_cast<ContextPage*>(context->page());
        ASSERT_TRUE(page);
        ASSERT_TRUE(page->receipt());
        QCoreApplication::processEvents();
        const QImage shot = context->grab().toImage();
        test::saveSpecimen(shot, "thinking-context-" + look);
        const QRect sheetArea = context->sheetRect();
        // The scrim darkens the table around the sheet; the sheet is card paper.
        EXPECT_FALSE(near(shot.pixelColor(5, 5), theme->card, 4));
        EXPECT_TRUE(near(shot.pixelColor(sheetArea.right() - 30, sheetArea.bottom() - 10), theme->card, 4));
        // The chosen row lies on the hover wash; the error line is copper.
        const QRectF row = context->sidebar()->rowRect(HarnessPanel::Context).translated(sheetArea.topLeft());
        const QRectF other = context->sidebar()->rowRect(HarnessPanel::Goal).translated(sheetArea.topLeft());
        EXPECT_NE(shot.pixelColor(QPoint(int(row.right()) - 6, int(row.center().y()))),
            shot.pixelColor(QPoint(int(other.right()) - 6, int(other.center().y()))));
        const QColor copper = theme->isDark ? Brand::copperHi : Brand::copperDeep;
        // A 300×80 band that starts 196 px right of and 100 px below the sheet's top-left must
        // hold some pixel within 12 of the theme's copper.
        const QRect errorBand(sheetArea.left() + 168 + 28, sheetArea.top() + 100, 300, 80);
        EXPECT_TRUE(shows(shot, errorBand, copper));

        // The error is cleared before the review sheet is built, so the review specimen shows no
        // error line.
        SessionStage::dealing(*session).setHarnessError(std::nullopt);
        auto review = sheet(HarnessPanel::Review, *theme);
        QCoreApplication::processEvents();
        test::saveSpecimen(review->grab().toImage(), "thinking-review-" + look);
    }
}

// A long review list shows its first rows at once and fills in over the next turns of
// the event loop; a refresh meanwhile starts it over rather than adding to it.
TEST_F(HarnessSheetTest, ALongReviewListFillsInBatches)
{
    QStringList titles { "Root thought", "Source" };
    for (int i = 0; i < 40; ++i)
        titles.append(QStringLiteral("Answer %1").arg(i));
    Project deck = settledDeck("Garden", titles);
    const QUuid from = cardTitled(deck, "Source").id;
    for (int i = 0; i < 40; ++i) {
        const QUuid id = cardTitled(deck, QStringLiteral("Answer %1").arg(i)).id;
        ContextRequest request;
        request.cardID = id;
        ContextReceipt receipt = ContextCompiler::compile(deck, request).receipt;
        receipt.dependencies = { ContextDependency { from, CardRevision::of(*deck.cards.find(from)) } };
        deck.cards.update(id, [&](Card& c) { c.contextReceipt = receipt; });
    }
    session = std::make_unique<ProjectSession>(deck, host, clock, &host);
    session->edits().updateCard(from, "Source, edited", "A new body");
    // This guard makes sure all 40 answers went stale, so the row counts that follow mean
    // something.
    ASSERT_EQ(session->thinking().cardsNeedingReview().size(), 40);

    HarnessSheet review(*session, HarnessPanel::Review, DeckTheme::paperLight());
    auto* page = qobject_cast<ReviewPage*>(review.page());
    ASSERT_TRUE(page);
    // Right after construction, with no events run, only the first batch exists; refresh() must
    // start the fill over at one batch instead of adding to it.
    EXPECT_EQ(page->rowCount(), ReviewPage::rowBatch);
    page->refresh();
    EXPECT_EQ(page->rowCount(), ReviewPage::rowBatch);
    // waitFor polls for up to 10 s while later event-loop turns add the remaining batches. After
    // one more pass, the count must be exactly 40, with no extra rows from the fill that was
    // started over.
    EXPECT_TRUE(test::waitFor([page] { return page->rowCount() >= 40; }, 10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(page->rowCount(), 40);
}

// The context page follows the deck by updating its widgets: nothing is made again, the
// texts change, and the context text is selectable.
TEST_F(HarnessSheetTest, TheContextPageFollowsAChangeInPlace)
{
    auto context = sheet(HarnessPanel::Context, DeckTheme::paperLight());
    context->state().previewContext = true;
    auto* page = qobject_cast<ContextPage*>(context->page());
    ASSERT_TRUE(page);
    // The first disclosure found on the page; checking it opens the context text.
    auto* read = page->findChild<SoftDisclosure*>();
    ASSERT_TRUE(read);
    read->setChecked(true);
    // Collects texts that are visible relative to the page and contain the given part, so texts
    // hidden in a closed disclosure are never counted.
    const auto showing = [&](const QString& part) {
        QList<SoftText*> found;
        for (SoftText* text : page->findChildren<SoftText*>()) {
            if (text->isVisibleTo(page) && text->text().contains(part))
                found.append(text);
        }
        return found;
    };
    const QList<SoftText*> titled = showing("Answer");
    ASSERT_FALSE(titled.isEmpty());
    SoftText* heading = titled.first();
    EXPECT_EQ(heading->text(), "Answer");
    // The widget count is the baseline. After the rename and two refreshes it must be unchanged,
    // and the same heading object must carry the new title, which shows the page updated in place.
    const qsizetype widgets = page->findChildren<QWidget*>().size();

    session->edits().updateCard(answer, "Answer, reworded", "");
    page->refresh();
    // A second refresh checks that repeated refreshes make no widgets either.
    page->refresh();
    EXPECT_EQ(page->findChildren<QWidget*>().size(), widgets) << "no widget is made again";
    EXPECT_EQ(heading->text(), "Answer, reworded");
    bool selectable = false;
    for (const SoftText* text : showing("Answer, reworded"))
        selectable |= text->isSelectable();
    EXPECT_TRUE(selectable) << "the preview's context text names the card and can be selected";

    // With the disclosure closed, the selectable context text is no longer visible to showing(),
    // so every text it still finds must be non-selectable.
    read->setChecked(false);
    for (const SoftText* text : showing("Answer, reworded"))
        EXPECT_FALSE(text->isSelectable()) << "the context text is hidden when closed";
}

// A captioned box sits 7 under its caption on every page, however much room the sheet
// has to spare.
TEST_F(HarnessSheetTest, ACaptionSitsRightAboveItsBox)
{
    for (const HarnessPanel panel : { HarnessPanel::Compare, HarnessPanel::Goal }) {
        SCOPED_TRACE(int(panel));
        auto shown = sheet(panel, DeckTheme::paperLight());
        shown->show();
        // Geometry is read from a real, exposed layout here, not from the sizes set before
        // showing.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shown.get()));
        QCoreApplication::processEvents();
        HarnessPage* page = shown->page();
        int checked = 0;
        for (SoftText* caption : page->findChildren<SoftText*>()) {
            QWidget* box = caption->parentWidget();
            // A caption's box is a direct child of the caption's parent whose accessible name
            // equals the caption's text.
            for (QWidget* editor : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (editor == caption || editor->accessibleName() != caption->text())
                    continue;
                // The gap runs from the caption's natural bottom (y plus heightForWidth) to the
                // editor's top and may be at most 7, plus 1 px for rounding; the caption itself
                // may not be taller than its natural height plus 1.
                const int captionBottom = caption->y() + caption->heightForWidth(caption->width());
                EXPECT_LE(editor->y() - captionBottom, 7 + 1) << caption->text().toStdString();
                EXPECT_LE(caption->height(), caption->heightForWidth(caption->width()) + 1);
                ++checked;
            }
        }
        // Requiring at least one pair means a page whose names no longer match fails instead of
        // passing with no checks done.
        EXPECT_GE(checked, 1);
        // Nor does any other text take room it doesn't fill.
        for (SoftText* text : page->findChildren<SoftText*>()) {
            // Hidden texts and texts without height-for-width are skipped, since their natural
            // height can't be checked this way.
            if (!text->isVisibleTo(page) || !text->hasHeightForWidth())
                continue;
            EXPECT_LE(text->height(), text->heightForWidth(text->width()) + 1) << text->text().toStdString();
        }
    }
}

// The goal page's words, and the minutes and steps side by side with their whole labels.
TEST_F(HarnessSheetTest, TheGoalPageNamesItsLimitsAndSetsMinutesAndStepsInOneRow)
{
    HarnessSheet goal(*session, HarnessPanel::Goal, DeckTheme::paperLight(),
        [] { return std::optional<AgentKind>(AgentKind::ClaudeCode); });
    goal.resize(900, 760);
    goal.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&goal));
    auto* page = qobject_cast<GoalPage*>(goal.page());
    ASSERT_TRUE(page);
    SoftStepper* minutes = page->minutesStepper();
    SoftStepper* steps = page->stepsStepper();
    SoftStepper* attempts = page->attemptsStepper();
    // The steppers start at 10 minutes, 80 steps and 2 attempts. One click on minus gives the
    // singular "attempt", and at one attempt the repair toggle is disabled.
    EXPECT_EQ(minutes->labelText(), "10 minutes");
    EXPECT_EQ(steps->labelText(), "80 steps");
    EXPECT_EQ(attempts->labelText(), "Up to 2 attempts");
    QTest::mouseClick(attempts->minus(), Qt::LeftButton);
    EXPECT_EQ(attempts->labelText(), "Up to 1 attempt");
    EXPECT_FALSE(page->repairToggle()->isEnabled());
    EXPECT_EQ(page->repairToggle()->label(), "Allow another attempt to repair failed checks");
    EXPECT_TRUE(page->costField()->isVisibleTo(page));
    EXPECT_EQ(page->costField()->placeholder(), "Optional spending limit in USD");
    EXPECT_EQ(page->costField()->accessibleName(), "Spending limit in USD");

    // Maps each widget's top-left into page coordinates, so widgets with different parents can be
    // compared.
    const auto at = [page](QWidget* w) { return QRect(w->mapTo(page, QPoint(0, 0)), w->size()); };
    EXPECT_EQ(at(minutes).center().y(), at(steps).center().y()) << "minutes and steps share a row";
    // QRect::right() is left + width − 1, so subtracting 1 more gives the exact 28 px gap between
    // the two steppers.
    EXPECT_EQ(at(steps).left() - at(minutes).right() - 1, 28);
    EXPECT_GT(at(attempts).top(), at(minutes).bottom()) << "attempts stand below";
    EXPECT_EQ(at(minutes).left(), at(attempts).left());
    for (SoftStepper* stepper : { minutes, steps, attempts }) {
        SCOPED_TRACE(stepper->labelText().toStdString());
        // setValue(1000) drives each stepper to its top, so plus must be disabled, and the longest
        // label must still leave plus wholly inside the stepper.
        stepper->setValue(1000);
        QCoreApplication::processEvents();
        // The plus button stays whole inside the stepper, after the whole label.
        EXPECT_LE(stepper->plus()->geometry().right(), stepper->width() - 1);
        EXPECT_FALSE(stepper->plus()->isEnabled());
    }
}

} // namespace
} // namespace qh::sessiontest
