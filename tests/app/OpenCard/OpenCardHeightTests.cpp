/*
 * Opens a dealt card in an OpenCardHost, changes its content while it is open, and checks that the
 * paper, the visible scroll area and the last controls stay in step. The fixture builds on the
 * dealing test: it opens an empty project, deals a hand, and makes preferences over an in-memory
 * keychain. It also installs a page pane maker that returns a 400-tall ink block whenever the face
 * shows a page. The tests store a build run on the card, publish live runs through BuildState, and
 * open the card at a chosen window height. They then call expectFollows, which renders the host to
 * an image and checks the geometry and the ink under the content.
 */
#include "App/Preferences.h"
#include "App/SettingsStore.h"
#include "BuildSide/BuildState.h"
#include "BuildUI/BuildDetail.h"
#include "BuildUI/FailureDetails.h"
#include "BuildUI/NextInstruction.h"
#include "Controls/SoftDisclosure.h"
#include "Controls/SoftTextField.h"
#include "OpenCard/FaceRowButton.h"
#include "OpenCard/OpenCardFront.h"
#include "OpenCard/OpenCardHost.h"
#include "OpenCard/OpenCardOverlay.h"
#include "OpenCard/OpenDoorRow.h"
#include "support/KeychainInMemory.h"

#include "Session/SessionOverlays.h"
#include "app/Session/DealingTestSupport.h"
#include "app/Session/SessionStage.h"

#include <QDir>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace qh::openheight {
namespace {

// An opened card whose content changes height while it is open: the paper and the
// scrolling area that holds the faces must follow together, so the content's last control
// stays on the paper and no band of bare paper opens under it.
class OpenCardHeight : public sessiontest::DealingTest {
protected:
    // The session exists only after DealingTest::SetUp, and the host needs the preferences, which
    // need the settings and the keychain, so the order is fixed.
    void SetUp() override
    {
        DealingTest::SetUp();
        openEmpty();
        dealHand();
        settings = std::make_unique<SettingsStore>(folder.filePath("Settings.json"), SettingsStore::Found {});
        prefs = std::make_unique<Preferences>(*settings, keys);
        host.reduceMotionOn = true; // the card arrives at once
        layer = std::make_unique<OpenCardHost>(*session, *prefs, DeckTheme::paperLight());
        // The host reads live runs from this fixture's BuildState, so setRuns below reaches the
        // open card.
        layer->setBuildState(&builds);
        // The opened card's page pane: a block as tall as the real one, drawn in ink.
        layer->setPagePaneMaker(
            [](const BuildFace& face, const QUuid&, const DeckTheme& theme, QWidget* parent) {
                // Returning no pane for a face without a page lets the test see the card grow when
                // the page arrives.
                if (!face.showsPage())
                    return static_cast<QWidget*>(nullptr);
                auto* pane = new QWidget(parent);
                pane->setAutoFillBackground(true);
                QPalette palette = pane->palette();
                palette.setColor(QPalette::Window, theme.ink);
                pane->setPalette(palette);
                // The running-build test relies on this minimum of 400 when it expects the card to
                // grow by more than 380.
                pane->setMinimumHeight(400);
                return pane;
            });
    }
    void TearDown() override
    {
        // The host is destroyed before the base class tears down the session it was built on.
        layer.reset();
        DealingTest::TearDown();
    }

    // The id of the n-th card in the dealt hand.
    QUuid dealt(int n = 0) const { return hand().at(n).id; }

    // Makes the card a build card holding `run`, with the body a finished run shows.
    void storeRun(const QUuid& id, const BuildRun& run, const QString& body = {})
    {
        // The change bypasses undo, and the card's doors are cleared as well.
        SessionStage::changeWithoutUndo(*session, [&](Project& deck) {
            deck.cards.update(id, [&](Card& card) {
                card.origin = CardOrigin::Build;
                card.body = body;
                card.doors.clear();
                card.build = run;
            });
        });
    }
    BuildRun run(BuildRun::Status status) const
    {
        // The run started 30 seconds before the fixture clock's now; both optional arguments are
        // left empty.
        return BuildRun::make(AgentKind::ClaudeCode, QStringLiteral("/tmp/site"),
            QStringLiteral("Make the page"), status, clock.now().addSecs(-30), std::nullopt, std::nullopt,
            BuildAccess::Edit);
    }
    // Publishes the run as the only live build, with one finished command step.
    void goLive(const QUuid& id, const BuildRun& run)
    {
        LiveBuild live;
        live.id = id;
        live.run = run;
        BuildStep step;
        step.id = QStringLiteral("1");
        step.kind = BuildStep::Kind::Command;
        step.title = QStringLiteral("List the folder");
        step.detail = QStringLiteral("ls");
        step.state = BuildStep::State::Ok;
        live.run.steps = { step };
        // setRuns replaces every live run, so an empty list later ends them all.
        builds.setRuns({ live });
    }

    void open(const QUuid& id, int height)
    {
        // 1000 wide; the height decides whether the card fits the window or must scroll.
        layer->resize(1000, height);
        layer->show();
        session->overlays().openCard(id);
        settleEvents();
        // An ASSERT inside a helper returns only from open, and the calling test carries on.
        ASSERT_TRUE(layer->overlay());
    }
    static void settleEvents()
    {
        // Four rounds let posted layout and resize events, which queue further events, run out.
        for (int round = 0; round < 4; ++round)
            QCoreApplication::processEvents();
    }

    QWidget* turnOver() const
    {
        // Finds the turn-over row that is visible within the overlay, which the tests use as the
        // face's last control; null when it is hidden.
        for (FaceRowButton* row : layer->overlay()->front()->findChildren<FaceRowButton*>()) {
            if (row->kind() == FaceRowButton::Kind::TurnOver && row->isVisibleTo(layer->overlay()))
                return row;
        }
        return nullptr;
    }

    QImage grab(const QString& name) const
    {
        QImage image(layer->size(), QImage::Format_ARGB32_Premultiplied);
        // Filled with the canvas colour so areas the host leaves uncovered read as canvas rather
        // than transparent.
        image.fill(DeckTheme::paperLight().canvas);
        // DrawChildren alone, without the window background, so only the children paint over the
        // fill.
        layer->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        QDir().mkpath(QDir::temp().filePath("quillhaven-probes"));
        // Each state is also saved under its name in a temporary folder for inspection.
        image.save(QDir::temp().filePath("quillhaven-probes/open-height-" + name + ".png"));
        return image;
    }

    // The controls shown last are on the paper, drawn there, and the paper ends under them.
    void expectFollows(const QString& name, const QList<QWidget*>& last)
    {
        settleEvents();
        OpenCardOverlay* overlay = layer->overlay();
        // The paper's rectangle in host coordinates.
        const QRectF card = overlay->cardRect();
        const QImage image = grab(name);
        // The window must leave 40 spare below the card, or the checks at the foot would measure
        // the window's clipping rather than the card.
        ASSERT_LT(card.bottom() + 40, layer->height()) << "the test's window holds the whole card";
        for (QScrollArea* scroll : overlay->findChildren<QScrollArea*>()) {
            if (scroll->isVisible()) {
                // Every visible scroll area must match the paper exactly.
                EXPECT_EQ(scroll->geometry(), card.toRect()) << "the scroller stands where the paper does";
            }
        }
        // The paper's lightness, sampled 10 in from the left edge at the card's middle height.
        const int paper = QColor(image.pixel(int(card.left()) + 10, int(card.center().y()))).lightness();
        const auto inked = [&](const QRect& area) {
            int count = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    count += std::abs(QColor(image.pixel(x, y)).lightness() - paper) > 50 ? 1 : 0;
            return count;
        };
        for (QWidget* control : last) {
            ASSERT_TRUE(control);
            const QRect at(control->mapTo(layer.get(), QPoint()), control->size());
            SCOPED_TRACE(control->metaObject()->className());
            // The whole control must lie on the paper, and more than 20 of its pixels on the paper
            // must be inked.
            EXPECT_TRUE(card.contains(QRectF(at))) << "on the paper";
            EXPECT_GT(inked(at.intersected(card.toAlignedRect())), 20) << "drawn, not cut away";
        }
        // From the paper's foot upwards, the first inked row of the column lies within the
        // face's padding and the last control's own margin.
        const QRect column = card.adjusted(24, 0, -24, -4).toAlignedRect();
        int lowest = column.top();
        // Scans up from the column's foot for the first inked row; lowest stays at the column's
        // top when none is found.
        for (int y = column.bottom(); y > column.top(); --y) {
            if (inked(QRect(column.left(), y, column.width(), 1)) > 0) {
                lowest = y;
                break;
            }
        }
        // The gap from the paper's foot to the lowest ink must be less than the face padding plus
        // 36.
        EXPECT_LT(card.bottom() - lowest, OpenedCard::facePadding + 36)
            << "no band of bare paper under the content";
    }

    KeychainInMemory keys;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<Preferences> prefs;
    BuildState builds;
    std::unique_ptr<OpenCardHost> layer;
};

// A running build opened before its page exists: the agent writes the page, and the card
// grows to hold the pane; then the run ends and the ended layout takes its place.
TEST_F(OpenCardHeight, ARunningBuildFollowsItsPageAndItsEnd)
{
    // The same running run is stored on the card and made live, and the card opens before any
    // preview exists.
    const BuildRun running = run(BuildRun::Status::Running);
    storeRun(dealt(), running);
    goLive(dealt(), running);
    open(dealt(), 1700);
    const qreal before = layer->overlay()->cardRect().height();
    expectFollows("running", { turnOver() });

    BuildRun paged = running;
    // Setting a preview path on the live run makes the face show its page section.
    paged.preview = QStringLiteral("/tmp/site/index.html");
    goLive(dealt(), paged);
    ASSERT_TRUE(layer->overlay()->front()->buildDetail()->section(BuildDetailPlan::Section::Page));
    expectFollows("page-arrived", { turnOver() });
    // Growth of more than 380 can only come from the 400-tall pane.
    EXPECT_GT(layer->overlay()->cardRect().height(), before + 380) << "the pane's height added";

    BuildRun ended = paged;
    ended.status = BuildRun::Status::Done;
    ended.endedAt = clock.now();
    // The live run is removed before the ended run is stored, so the card then shows the stored
    // run.
    builds.setRuns({});
    storeRun(dealt(), ended, QStringLiteral("Made the page with a header and a list."));
    BuildDetail* detail = layer->overlay()->front()->buildDetail();
    EXPECT_EQ(detail->made(BuildDetailPlan::Section::Page), 2) << "the live page gives way to the run's own";
    auto* next = detail->findChild<NextInstruction*>();
    ASSERT_TRUE(next);
    // Once the run has ended, the next-instruction field comes before turn-over, and both must
    // stay on the paper.
    expectFollows("run-ended", { next->field(), turnOver() });
}

// "Carry on" on a stopped run: the same card runs again, with its earlier attempt, in the
// active layout.
TEST_F(OpenCardHeight, CarryingOnFollowsTheActiveLayoutWithItsAttempts)
{
    // A stopped run ends at the fixture clock's now and is opened without being live.
    BuildRun stopped = run(BuildRun::Status::Stopped);
    stopped.endedAt = clock.now();
    storeRun(dealt(), stopped, QStringLiteral("Stopped before the list."));
    open(dealt(), 1700);
    expectFollows("stopped", { turnOver() });

    // The new queued run carries two earlier attempts, each recording an added file, so the face
    // shows an attempts section.
    BuildRun again = run(BuildRun::Status::Queued);
    BuildRun earlier = stopped;
    FileChange added;
    added.path = QStringLiteral("index.html");
    added.kind = FileChange::Kind::Added;
    earlier.changes = { added };
    again.attempts = QList<BuildAttempt> { BuildAttempt(QUuid::createUuid(), earlier),
        BuildAttempt(QUuid::createUuid(), earlier) };
    storeRun(dealt(), again);
    goLive(dealt(), again);
    ASSERT_TRUE(layer->overlay()->front()->buildDetail()->section(BuildDetailPlan::Section::Attempts));
    expectFollows("carried-on", { turnOver() });
}

// "Details" opened on a failed card shorter than the window.
TEST_F(OpenCardHeight, OpeningAFailuresDetailsGrowsTheCard)
{
    BuildRun failed = run(BuildRun::Status::Failed);
    failed.endedAt = clock.now();
    QStringList lines;
    // Thirty lines of error detail make the opened details much taller than 200.
    for (int i = 0; i < 30; ++i)
        lines << QStringLiteral("error: line %1 of what the agent said").arg(i);
    failed.errorDetail = lines.join(u'\n');
    storeRun(dealt(), failed, QStringLiteral("It stopped with an error."));
    open(dealt(), 1700);
    const qreal before = layer->overlay()->cardRect().height();
    auto* details = layer->overlay()->front()->buildDetail()->findChild<FailureDetails*>();
    ASSERT_TRUE(details);
    // Clicking the toggle opens the details while the card is open.
    details->toggle()->click();
    expectFollows("details", { turnOver() });
    EXPECT_GT(layer->overlay()->cardRect().height(), before + 200);
}

// In a card taller than its window, what the person reads stays where it was as the
// content below it grows.
TEST_F(OpenCardHeight, GrowingBelowKeepsWhatIsReadInPlace)
{
    BuildRun failed = run(BuildRun::Status::Failed);
    failed.endedAt = clock.now();
    // Long detail and a body repeated 30 times make the card far taller than the 600 window, so it
    // scrolls.
    failed.errorDetail = QStringLiteral("error: the agent stopped\n").repeated(30);
    storeRun(
        dealt(), failed, QStringLiteral("It stopped with an error, after a long account. ").repeated(30));
    open(dealt(), 600);
    auto* details = layer->overlay()->front()->buildDetail()->findChild<FailureDetails*>();
    ASSERT_TRUE(details);
    // Takes the last visible scroll area found.
    QScrollArea* scroll = nullptr;
    for (QScrollArea* each : layer->overlay()->findChildren<QScrollArea*>())
        if (each->isVisible())
            scroll = each;
    ASSERT_TRUE(scroll);
    // Scrolling the toggle into view with a vertical margin of 40 must move the bar off zero.
    scroll->ensureWidgetVisible(details->toggle(), 0, 40);
    settleEvents();
    const int reading = scroll->verticalScrollBar()->value();
    ASSERT_GT(reading, 0) << "the toggle lies below the window's first screen";
    // The toggle's place in the host before the click; the content below it grows, but the toggle
    // must not move.
    const QPoint seen = details->toggle()->mapTo(layer.get(), QPoint());
    details->toggle()->click();
    settleEvents();
    EXPECT_EQ(scroll->verticalScrollBar()->value(), reading);
    EXPECT_EQ(details->toggle()->mapTo(layer.get(), QPoint()), seen);
    // The scroller must still match the paper after the growth.
    EXPECT_EQ(scroll->geometry(), layer->overlay()->cardRect().toRect());
}

// A thinking card opened before its doors arrive.
TEST_F(OpenCardHeight, DoorsArrivingOnAnOpenCardGrowIt)
{
    const QUuid id = dealt();
    // With an elaboration already present and no doors, the card opens without any door rows.
    SessionStage::changeWithoutUndo(*session, [&](Project& deck) {
        deck.cards.update(id, [](Card& card) {
            card.doors.clear();
            card.elaboration = QStringLiteral("Already elaborated, so nothing more is asked.");
        });
    });
    open(id, 1400);
    // Three doors, each with a fresh id, arrive while the card is open.
    SessionStage::changeWithoutUndo(*session, [&](Project& deck) {
        deck.cards.update(id, [](Card& card) {
            card.doors.clear();
            for (const char* label : { "What would a first small step be?",
                     "Who else has solved this before?", "What would make this fail?" }) {
                Door door;
                door.id = QUuid::createUuid();
                door.label = QString::fromUtf8(label);
                card.doors.append(door);
            }
        });
    });
    QList<QWidget*> last;
    settleEvents();
    // Door rows carry no meta-object of their own.
    for (QWidget* row : layer->overlay()->front()->findChildren<QWidget*>())
        if (dynamic_cast<OpenDoorRow*>(row) && row->isVisibleTo(layer->overlay()))
            last.append(row);
    // Exactly the three new doors must show as rows before turn-over is added as the final
    // control.
    ASSERT_EQ(last.size(), 3);
    last.append(turnOver());
    expectFollows("doors-arrived", last);
}

} // namespace
} // namespace qh::openheight
