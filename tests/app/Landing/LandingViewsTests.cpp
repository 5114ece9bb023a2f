/*
 * Checks the landing sheet. contentAreaHeight is tested as a pure function. A fixture opens a deck
 * with one landing made from two cards and shows it in a LandingLayer of 800 × 400. The layer's
 * desk callbacks record the file name proposed for export and every alert. The tests cover the
 * provenance line, copying, exporting through the global thread pool, and committing or cancelling
 * an edit and its undo steps. They also cover the 200 ms close on the test clock, drag selection
 * in the reader, the rise and sink animation under Reduce Motion, and specimens.
 */
#include "app/Design/WidgetShot.h"
#include "app/Session/SessionStage.h"
#include "app/Session/SessionTestSupport.h"

#include "Composer/TextAction.h"
#include "Landing/LandingDocument.h"
#include "Landing/LandingLayer.h"
#include "Landing/LandingProgress.h"
#include "Landing/LandingReader.h"
#include "Landing/LandingSheet.h"
#include "Session/SessionLandings.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QThreadPool>

namespace qh::sessiontest {
namespace {

// The cases require the following rule. The room is the larger of 320 and the area less 120, minus
// the footer. The content is capped at the room, and while editing it is first raised to at least
// 420. For example, area 500 and footer 64 give max(320, 380) − 64 = 316, so an edited 300 becomes
// 420 and is then capped at 316.
TEST(LandingSheetGeometry, TheContentTakesTheRoomLeftAndNoMoreThanItNeeds)
{
    const struct {
        const char* name;
        double area, footer, content;
        bool editing;
        double expected;
    } cases[] = {
        { "a short window leaves 320 less the footer", 400, 64, 2000, false, 256 },
        { "a tall window: room is the height less 120", 1000, 64, 2000, false, 816 },
        { "a short document reads at its height", 1000, 64, 300, false, 300 },
        { "editing a short document still gives 420", 1000, 64, 300, true, 420 },
        { "but never more than the room", 500, 64, 300, true, 316 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LandingSheet::contentAreaHeight(c.area, c.footer, c.content, c.editing), c.expected);
    }
}

// A deck with one landed document from two cards, shown in a sheet 800 × 400.
class LandingSheetTest : public SessionTest {
protected:
    // Builds a settled deck named "Dinner" with one landing that has markdown and a creation time.
    // The deck is then opened with that landing marked as open.
    void SetUp() override
    {
        SessionTest::SetUp();
        Project deck = settledDeck(QStringLiteral("Dinner"));
        Landing landing;
        landing.id = QUuid::createUuid();
        landing.title = QStringLiteral("Neighbourhood dinner pilot");
        landing.kind = QStringLiteral("Project plan");
        landing.markdown
            = QStringLiteral("## Plan\n\n- Cook in turns\n- Share the cost\n\nA **short** pilot.");
        // The first two card ids, which is why the provenance line reads "2 cards".
        landing.cardIDs = deck.cards.keys().mid(0, 2);
        landing.createdAt = clock.now();
        deck.landings = QList<Landing> { landing };
        id = landing.id;
        open(deck);
        session->landings().setOpenLanding(id);
    }

    // Each call creates a new layer whose sheet shows the open landing. The file chooser records
    // the proposed name and returns `chosen`. Each alert is stored as "message|detail".
    LandingSheet& showSheet(const DeckTheme& theme = DeckTheme::paperLight())
    {
        LandingSheet::Desk desk;
        desk.chooseMarkdownFile = [this](const QString& name) {
            proposed = name;
            return chosen;
        };
        desk.alert = [this](const QString& message, const QString& detail) {
            alerts.append(message + "|" + detail);
        };
        layer = std::make_unique<LandingLayer>(*session, theme, desk);
        layer->resize(800, 400);
        layer->show();
        return *layer->sheet();
    }

    QUuid id;
    std::unique_ptr<LandingLayer> layer;
    // The path the file chooser returns. It stays empty until a test sets it.
    std::optional<QString> chosen;
    QString proposed;
    QStringList alerts;
};

TEST_F(LandingSheetTest, ReadsCopiesAndExportsTheStoredDocument)
{
    LandingSheet& sheet = showSheet();
    EXPECT_EQ(LandingReader::provenance(*session->landings().landingWithID(id), session->project().name),
        "Landed from 2 cards in “Dinner”");
    Landing one = *session->landings().landingWithID(id);
    // With one card the provenance line uses the singular "card".
    one.cardIDs.resize(1);
    EXPECT_EQ(LandingReader::provenance(one, "Deck"), "Landed from 1 card in “Deck”");
    EXPECT_EQ(sheet.cardRect().width(), 580);
    EXPECT_LE(sheet.cardRect().height(), 320);

    // The clipboard gets LandingDocument::text unchanged. This markdown has no final line feed,
    // and neither does the copied text.
    sheet.copyMarkdown();
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
        "# Neighbourhood dinner pilot\n\n## Plan\n\n- Cook in turns\n- Share the cost\n\nA **short** pilot.");
    EXPECT_TRUE(sheet.copied());
    const QList<TextAction*> buttons = sheet.findChildren<TextAction*>();
    EXPECT_TRUE(
        std::any_of(buttons.begin(), buttons.end(), [](TextAction* b) { return b->title() == "Copied"; }));

    QTemporaryDir folder;
    chosen = folder.filePath("plan.md");
    // The file is written on the global thread pool, so the test waits for the pool and then
    // processes events before reading the file and the notice.
    sheet.exportDocument();
    EXPECT_EQ(proposed, "Neighbourhood dinner pilot.md");
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QFile written(*chosen);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The document as copied, its last line ended.
    EXPECT_EQ(
        written.readAll(), LandingDocument::text(*session->landings().landingWithID(id)).toUtf8() + '\n');
    EXPECT_EQ(session->notice()->text, "Exported “Neighbourhood dinner pilot”");

    // A path inside folders that do not exist makes the export fail, which raises exactly one
    // alert.
    chosen = folder.filePath("missing/folder/plan.md");
    sheet.exportDocument();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts.first().startsWith("The document couldn't be exported|"));
}

// Turning editing on and off with no change adds no undo step. Cancel restores the stored
// markdown, also without a step. Closing keeps the edit as one "Edit Document" step. The landing
// stays open until 200 ms pass on the test clock.
TEST_F(LandingSheetTest, EscapeAndTheScrimKeepAnEditAndCancelDropsIt)
{
    LandingSheet& sheet = showSheet();
    const int steps = session->undoStack().count();
    session->landings().setEditingLanding(true);
    EXPECT_EQ(sheet.titleField()->text(), "Neighbourhood dinner pilot");
    session->landings().setEditingLanding(false);
    EXPECT_EQ(session->undoStack().count(), steps) << "no change, no step";

    session->landings().setEditingLanding(true);
    sheet.textEditor()->setPlainText("Changed text");
    sheet.cancelEditing();
    EXPECT_EQ(session->landings().landingWithID(id)->markdown.left(7), "## Plan");
    EXPECT_EQ(session->undoStack().count(), steps);

    session->landings().setEditingLanding(true);
    sheet.textEditor()->setPlainText("Kept text");
    sheet.close();
    EXPECT_EQ(session->landings().landingWithID(id)->markdown, "Kept text");
    EXPECT_EQ(session->undoStack().undoText(), "Edit Document");
    EXPECT_EQ(session->panels().openLandingID(), id);
    clock.advance(std::chrono::milliseconds(200));
    EXPECT_FALSE(session->panels().openLandingID());
}

// After a close, a landing opened within the 200 ms takes over. The layer keeps a sheet showing
// the new landing instead of clearing it.
TEST_F(LandingSheetTest, ClosingLeavesADocumentOpenedMeanwhile)
{
    LandingSheet& sheet = showSheet();
    sheet.close();
    Landing other = *session->landings().landingWithID(id);
    other.id = QUuid::createUuid();
    SessionStage::change(
        *session, QStringLiteral("Land This"), [&](Project& deck) { deck.landings->append(other); });
    session->landings().setOpenLanding(other.id);
    clock.advance(std::chrono::milliseconds(200));
    EXPECT_EQ(session->panels().openLandingID(), other.id);
    ASSERT_TRUE(layer->sheet());
    EXPECT_EQ(layer->sheet()->landingID(), other.id);
}

TEST_F(LandingSheetTest, TheReaderSelectsAndCopiesTheDocument)
{
    LandingSheet& sheet = showSheet();
    // The reader is hidden while the sheet moves, so the test waits for the sheet to settle before
    // sending mouse events.
    ASSERT_TRUE(test::waitFor([&] { return !sheet.moving(); }, 10000));
    auto* reader = sheet.findChild<LandingReader*>();
    ASSERT_TRUE(reader);
    // A drag from the document's start to below its end selects the document, not the title.
    const QPointF origin = reader->documentOrigin();
    // Builds each mouse event with its global position and delivers it straight to the reader, so
    // the whole drag happens in order before the checks.
    const auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons held) {
        QMouseEvent event(type, at, reader->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        QCoreApplication::sendEvent(reader, &event);
    };
    send(QEvent::MouseButtonPress, origin + QPointF(0.5, 1), Qt::LeftButton);
    send(QEvent::MouseMove, origin + QPointF(400, 2000), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, origin + QPointF(400, 2000), Qt::NoButton);
    // The selection starts with "Plan", the heading's text, and not with the document's title.
    EXPECT_TRUE(reader->selectedText().trimmed().startsWith("Plan")) << reader->selectedText().toStdString();
    EXPECT_TRUE(reader->selectedText().trimmed().endsWith("pilot."));

    QTest::keyClick(reader, Qt::Key_A, Qt::ControlModifier);
    // The clipboard is seeded so the check proves Ctrl+C replaced it with the selection made by
    // Ctrl+A.
    QGuiApplication::clipboard()->setText("before");
    QTest::keyClick(reader, Qt::Key_C, Qt::ControlModifier);
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(copied.startsWith("Plan")) << copied.toStdString();
    EXPECT_TRUE(copied.contains("Share the cost"));
    EXPECT_TRUE(copied.endsWith("pilot.")) << "the whole document, not the title";
}

// The sheet starts partly shown, with its reader hidden while it moves. Once settled, the sheet is
// fully shown and the reader and footer are visible. Closing moves it back to 0. Under Reduce
// Motion, reopening shows the sheet fully at once with no movement.
TEST_F(LandingSheetTest, TheSheetRisesIntoPlaceAndSinksAway)
{
    LandingSheet& sheet = showSheet();
    EXPECT_LT(sheet.shownAmount(), 1);
    auto* reader = sheet.findChild<LandingReader*>();
    EXPECT_FALSE(reader->isVisibleTo(&sheet)) << "painted from its picture while it moves";
    ASSERT_TRUE(test::waitFor([&] { return !sheet.moving(); }, 10000));
    EXPECT_EQ(sheet.shownAmount(), 1);
    EXPECT_TRUE(reader->isVisibleTo(&sheet));
    const QList<TextAction*> buttons = sheet.findChildren<TextAction*>();
    ASSERT_FALSE(buttons.isEmpty());
    EXPECT_TRUE(buttons.first()->isVisibleTo(&sheet)) << "the footer is back";

    sheet.close();
    EXPECT_TRUE(sheet.moving());
    ASSERT_TRUE(test::waitFor([&] { return !sheet.moving(); }, 10000));
    EXPECT_EQ(sheet.shownAmount(), 0);

    host.reduceMotionOn = true;
    // The 200 ms finish the earlier close before the landing is opened again.
    clock.advance(std::chrono::milliseconds(200));
    session->landings().setOpenLanding(id);
    ASSERT_TRUE(layer->sheet());
    EXPECT_EQ(layer->sheet()->shownAmount(), 1) << "no motion under Reduce Motion";
    EXPECT_FALSE(layer->sheet()->moving());
}

TEST_F(LandingSheetTest, Specimens)
{
    for (const DeckTheme* theme : { &DeckTheme::paperLight(), &DeckTheme::midnight() }) {
        showSheet(*theme);
        layer->resize(800, 640);
        ASSERT_TRUE(test::waitFor([&] { return !layer->sheet()->moving(); }, 10000));
        QCoreApplication::processEvents();
        test::saveSpecimen(
            layer->grab().toImage(), theme->isDark ? "landing-sheet-dark" : "landing-sheet-light");
    }
    // The still specimen is taken while turnDegrees is 9. After setReduceMotion(false) the angle
    // changes and falls below 8.
    LandingProgress progress(DeckTheme::paperLight(), true);
    progress.resize(300, 260);
    EXPECT_EQ(progress.turnDegrees(), 9);
    test::saveSpecimen(progress.grab().toImage(), "landing-progress-still");
    progress.setReduceMotion(false);
    EXPECT_TRUE(test::waitFor([&] { return progress.turnDegrees() < 8; }));
}

} // namespace
} // namespace qh::sessiontest
