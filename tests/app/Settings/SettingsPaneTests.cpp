/*
 * Builds the real settings panes and window on top of SettingsFixture, which supplies Preferences
 * through open(), the keys keychain stub and the temporary folder m_dir. quietServices replaces
 * the catalog fetch and the agent model listing, so the panes get fixed answers. Connection checks
 * run against a LoopbackHttpServer with queued replies, or against HeldProvider, whose ping waits
 * for the test. The window tests check routing between tabs, pane rebuilding and row and button
 * sizes. They also save light and dark pictures of several panes.
 */
#include "App/DealerStore.h"
#include "App/LookupPool.h"
#include "App/SettingsRouter.h"
#include "Controls/SoftButton.h"
#include "Controls/SoftRow.h"
#include "Controls/SoftStatus.h"
#include "Controls/SoftText.h"
#include "Controls/SoftTextField.h"
#include "Controls/SoftToggle.h"
#include "Design/Theme/ThemeID.h"
#include "Providers/AIError.h"
#include "Settings/AboutSettings.h"
#include "Settings/BuildSettings.h"
#include "Settings/ConnectionCheck.h"
#include "Settings/DealerListRow.h"
#include "Settings/DealerSettings.h"
#include "Settings/ModelSettings.h"
#include "Settings/SettingsSidebar.h"
#include "Settings/SidebarItem.h"
#include "Settings/ThinkingSettings.h"
#include "Settings/UpdateControls.h"
#include "Shell/SettingsWindow.h"
#include "Shell/ShortcutsWindow.h"
#include "app/App/SettingsFixture.h"
#include "core/Providers/LoopbackHttpServer.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLayout>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

#include <future>

namespace qh {
namespace {

// The catalog answers with 130 entries, with ids v/m0 to v/m129 and titles M0 to M129, each
// flagged true with no note. The agent listing answers successfully with an empty list.
ModelServices quietServices()
{
    ModelServices services;
    services.fetchCatalog = [](const CancellationToken&) -> Expected<QList<ModelCatalog::Entry>, QString> {
        QList<ModelCatalog::Entry> entries;
        for (int i = 0; i < 130; ++i)
            entries.append(
                { QStringLiteral("v/m%1").arg(i), QStringLiteral("M%1").arg(i), true, std::nullopt });
        return entries;
    };
    services.listModels = [](AgentKind, const QString&, bool, bool,
                              const CancellationToken&) -> Expected<AgentModelChoice::Entries, QString> {
        return AgentModelChoice::Entries {};
    };
    return services;
}

// Wraps the text as {"choices":[{"message":{"content":...}}]} in compact JSON, which is the chat
// reply body the scripted server sends back.
QByteArray chatReply(const QString& content)
{
    return QJsonDocument(
        QJsonObject { { "choices",
            QJsonArray { QJsonObject { { "message", QJsonObject { { "content", content } } } } } } })
        .toJson(QJsonDocument::Compact);
}

class ModelPaneTest : public SettingsFixture {
protected:
    const DeckTheme theme = DeckTheme::make(ThemeID::Paper, false);

    // Succeeds only when the result matches and no check is still running, within 15 seconds.
    static bool statusReads(ModelSettings& pane, const QString& text)
    {
        return test::waitFor([&] { return pane.check().result() == text && !pane.check().testing(); }, 15000);
    }
};

// The keychain is set to refuse saves. The refusal shows as the check's failing result, while the
// typed key stays in the field and is never echoed in the message. No key reaches the preferences.
TEST_F(ModelPaneTest, AKeyTheKeyringRefusesStaysTypedAndNoCheckRuns)
{
    Preferences& prefs = open();
    ModelSettings pane(prefs, theme, quietServices());
    ASSERT_TRUE(pane.keyField());
    EXPECT_TRUE(pane.keyField()->secure());
    EXPECT_FALSE(pane.removeKeyButton()->isVisibleTo(&pane));

    keys.failWith(Keychain::ItemStatus::Refused);
    QTest::keyClicks(pane.keyField()->editor(), QStringLiteral("sk-or-v1-secret"));
    pane.saveKey();
    const QString refused = KeychainError { KeychainError::Kind::Refused }.description();
    ASSERT_TRUE(test::waitFor([&] { return pane.check().result() == refused; }, 10000));
    EXPECT_FALSE(pane.check().ok());
    EXPECT_EQ(pane.check().started(), 1u) << "the failure is shown, no check was started";
    EXPECT_FALSE(pane.check().testing());
    EXPECT_EQ(pane.keyField()->text(), QStringLiteral("sk-or-v1-secret"));
    EXPECT_FALSE(pane.check().result()->contains(QStringLiteral("sk-or-v1"))) << "the key is never shown";
    EXPECT_EQ(prefs.openRouterKey(), std::nullopt);

    // Clearing the failure and then entering only spaces must not bump the credential revision
    // past 1.
    keys.failWith(std::nullopt);
    QTest::keyClicks(pane.keyField()->editor(), QStringLiteral("   "));
    pane.keyField()->setText(QStringLiteral("   "));
    EXPECT_EQ(prefs.credentialRevision(), 1);
}

// The custom endpoint points at the loopback server, whose queue answers the first request with
// 200 and the second with 401. The first check disables the button and shows "Testing…", then
// reads "Connected to mock". The second gets 401 and must read as a failure sentence in the form
// "headline. detail".
TEST_F(ModelPaneTest, TheCheckReportsTheEndpointsAnswerAndTheNewestOutcomeStands)
{
    test::LoopbackHttpServer server;
    server.enqueue(test::ScriptedReply::whole(200, chatReply(QStringLiteral("{\"ok\":true}"))));
    server.enqueue(test::ScriptedReply::whole(401, R"({"error":{"message":"no"}})"));
    Preferences& prefs = open();
    prefs.setProviderKind(ProviderConfig::Kind::Custom);
    prefs.setCustomBaseURL(server.url(QStringLiteral("/v1")).toString());
    prefs.setCustomModel(QStringLiteral("mock"));
    ModelSettings pane(prefs, theme, quietServices());
    ASSERT_TRUE(pane.testButton()->isEnabled());

    pane.testButton()->click();
    EXPECT_EQ(pane.testButton()->label(), QStringLiteral("Testing…"));
    EXPECT_FALSE(pane.testButton()->isEnabled());
    ASSERT_TRUE(statusReads(pane, QStringLiteral("Connected to mock")));
    EXPECT_TRUE(pane.check().ok());
    EXPECT_TRUE(pane.statusLine()->isVisibleTo(&pane));

    pane.test();
    ASSERT_TRUE(test::waitFor([&] { return !pane.check().testing(); }, 15000));
    EXPECT_FALSE(pane.check().ok());
    const QString failure = *pane.check().result();
    EXPECT_TRUE(failure.contains(QStringLiteral(". "))) << failure.toStdString();
    EXPECT_FALSE(failure.startsWith(QStringLiteral("Connected")));
}

// A provider whose check ends when the test says, whatever its token says.
class HeldProvider final : public AIProvider {
public:
    // The outcome is a shared_future, so ping can call get as a const member. Each ping blocks
    // until the test sets the promise.
    explicit HeldProvider(std::shared_future<Expected<void, AIError>> outcome)
        : m_outcome(std::move(outcome))
    {
    }
    Expected<QString, AIError> complete(
        const AIRequest&, const PartialTextCallback&, const CancellationToken&) const override
    {
        // Connection checks only ping. complete returns a server error so that any use of it would
        // fail visibly.
        return Unexpected(AIError::server(QStringLiteral("unused")));
    }
    Expected<void, AIError> ping(const CancellationToken&) const override { return m_outcome.get(); }

private:
    std::shared_future<Expected<void, AIError>> m_outcome;
};

// Two checks start; the newer succeeds first and the older fails last with an invalid key. The
// name closure passed to start supplies the text after "Connected to ". The result must stay
// "Connected to new" and ok.
TEST(ConnectionCheckTest, AnOlderCheckEndingLastIsNotShown)
{
    ConnectionCheck check;
    std::promise<Expected<void, AIError>> older;
    std::promise<Expected<void, AIError>> newer;
    check.start(
        std::make_shared<HeldProvider>(older.get_future().share()), [] { return QStringLiteral("old"); });
    check.start(
        std::make_shared<HeldProvider>(newer.get_future().share()), [] { return QStringLiteral("new"); });
    EXPECT_TRUE(check.testing());
    newer.set_value({});
    ASSERT_TRUE(test::waitFor([&] { return !check.testing(); }, 10000));
    EXPECT_EQ(check.result(), QStringLiteral("Connected to new"));
    older.set_value(Unexpected(AIError::invalidKey()));
    // Waiting for the pool and then draining events makes sure the older outcome has been
    // delivered before the check below.
    LookupPool::instance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(check.result(), QStringLiteral("Connected to new"));
    EXPECT_TRUE(check.ok());

    // A failure sentence is the error's headline, then ". ", then its detail.
    const auto failed = ConnectionCheck::sentence(Unexpected(AIError::invalidKey()), QString());
    EXPECT_EQ(failed, AIError::invalidKey().headline() + ". " + AIError::invalidKey().detail());
}

class DealerPaneTest : public SettingsFixture {
protected:
    const DeckTheme theme = DeckTheme::make(ThemeID::Paper, false);
};

// On open, Quill is selected and unedited, so both the default and the "Reset to original" buttons
// are disabled. Typing in the name edits the store at once, and reset undoes it. A new dealer is
// named "New dealer" with emblem "spark", and its trailing button deletes. Deleting the copy of
// Quill returns the selection to Quill and leaves one custom dealer.
TEST_F(DealerPaneTest, ActionsEditTheStoreAndAFailedSaveIsShownUntilOneWorks)
{
    Preferences& prefs = open();
    DealerStore store(m_dir.filePath(QStringLiteral("Dealers.json")), {});
    DealerSettings pane(prefs, store, theme);
    EXPECT_EQ(pane.selected(), DealerProfile::quill().id);
    EXPECT_EQ(pane.defaultButton()->label(), QStringLiteral("Default dealer"));
    EXPECT_FALSE(pane.defaultButton()->isEnabled());
    EXPECT_EQ(pane.trailingButton()->label(), QStringLiteral("Reset to original"));
    EXPECT_FALSE(pane.trailingButton()->isEnabled());

    QTest::keyClick(pane.nameField()->editor(), Qt::Key_End);
    QTest::keyClicks(pane.nameField()->editor(), QStringLiteral("!"));
    EXPECT_TRUE(store.isEdited(DealerProfile::quill().id));
    EXPECT_EQ(store.profile(DealerProfile::quill().id).name, DealerProfile::quill().name + "!");
    EXPECT_TRUE(pane.trailingButton()->isEnabled());
    pane.resetToOriginal();
    EXPECT_FALSE(store.isEdited(DealerProfile::quill().id));
    EXPECT_EQ(pane.draft(), DealerProfile::quill());

    pane.addNew();
    const DealerProfile added = pane.draft();
    EXPECT_EQ(added.name, QStringLiteral("New dealer"));
    EXPECT_EQ(added.emblem, QStringLiteral("spark"));
    EXPECT_EQ(pane.trailingButton()->label(), QStringLiteral("Delete"));
    pane.makeDefault();
    EXPECT_EQ(prefs.defaultDealerID(), added.id);
    pane.select(DealerProfile::quill().id);
    pane.copySelected();
    EXPECT_EQ(pane.draft().name, DealerProfile::quill().name + " copy");
    pane.deleteSelected();
    EXPECT_EQ(pane.selected(), DealerProfile::quill().id);
    EXPECT_EQ(store.custom().size(), 1);

    // The folder of the file turns into a file: no save can work.
    const QString blocked = m_dir.filePath(QStringLiteral("blocked"));
    // A plain file sits where the store's folder should be, so every save to blocked/Dealers.json
    // fails.
    plantFile(blocked, "x");
    DealerStore stuck(blocked + QStringLiteral("/Dealers.json"), {});
    DealerSettings failing(prefs, stuck, theme);
    QTest::keyClick(failing.nameField()->editor(), Qt::Key_End);
    QTest::keyClicks(failing.nameField()->editor(), QStringLiteral("?"));
    // The save runs on the file's worker, so the failure shows on the pane only some time after
    // the keystroke.
    ASSERT_TRUE(test::waitFor([&] { return failing.saveProblem().has_value(); }, 10000))
        << "the failed save comes back from the file's worker";
    EXPECT_TRUE(failing.problemLine()->isVisibleTo(&failing));
    EXPECT_EQ(failing.problemLine()->text(), *failing.saveProblem());
    EXPECT_EQ(stuck.profile(DealerProfile::quill().id).name, DealerProfile::quill().name + "?")
        << "the lens stays in memory";
}

// The rows of the list, in order.
QList<const DealerListRow*> listRows(const DealerSettings& pane)
{
    // Layout items that are not DealerListRow widgets, spacers included, give null entries, and
    // rowOf skips them.
    QList<const DealerListRow*> rows;
    const QLayout* layout = pane.list()->layout();
    for (int i = 0; i < layout->count(); ++i)
        rows.append(qobject_cast<const DealerListRow*>(layout->itemAt(i)->widget()));
    return rows;
}

const DealerListRow* rowOf(const DealerSettings& pane, const QString& id)
{
    for (const DealerListRow* row : listRows(pane)) {
        if (row && row->dealer().id == id)
            return row;
    }
    return nullptr;
}

// A keystroke updates the row already in the list rather than rebuilding it, so the row pointers
// stay equal. The edited row shows the new name in both its text and accessible name, marks itself
// edited and reads "Edited" as a tooltip. Adding, making default and reset each move the matching
// flag on the right rows.
TEST_F(DealerPaneTest, ListRowsShowEachEditAndTheSelection)
{
    Preferences& prefs = open();
    DealerStore store(m_dir.filePath(QStringLiteral("Dealers.json")), {});
    DealerSettings pane(prefs, store, theme);
    const QString quill = DealerProfile::quill().id;
    const QList<const DealerListRow*> before = listRows(pane);

    QTest::keyClick(pane.nameField()->editor(), Qt::Key_End);
    QTest::keyClicks(pane.nameField()->editor(), QStringLiteral("!"));
    EXPECT_EQ(listRows(pane), before) << "a keystroke keeps the rows";
    const DealerListRow* edited = rowOf(pane, quill);
    ASSERT_NE(edited, nullptr);
    EXPECT_EQ(edited->dealer().name, DealerProfile::quill().name + "!");
    EXPECT_EQ(edited->accessibleName(), DealerProfile::quill().name + "!");
    EXPECT_TRUE(edited->edited());
    EXPECT_EQ(edited->toolTip(), QStringLiteral("Edited"));
    EXPECT_TRUE(edited->on());

    pane.addNew();
    EXPECT_EQ(listRows(pane).size(), before.size() + 1);
    EXPECT_TRUE(rowOf(pane, pane.selected())->on());
    EXPECT_FALSE(rowOf(pane, quill)->on());
    pane.makeDefault();
    EXPECT_TRUE(rowOf(pane, pane.selected())->isDefault());
    EXPECT_FALSE(rowOf(pane, quill)->isDefault());

    pane.select(quill);
    pane.resetToOriginal();
    const DealerListRow* reset = rowOf(pane, quill);
    EXPECT_EQ(reset->dealer().name, DealerProfile::quill().name);
    EXPECT_FALSE(reset->edited());
    EXPECT_TRUE(reset->toolTip().isEmpty());
    EXPECT_TRUE(reset->on());
}

// A keystroke in the name field repaints the row of the lens being named and leaves the
// others alone, however long the list.
TEST_F(DealerPaneTest, AKeystrokeRepaintsOnlyTheEditedRow)
{
    Preferences& prefs = open();
    DealerStore store(m_dir.filePath(QStringLiteral("Dealers.json")), {});
    DealerSettings pane(prefs, store, theme);
    // The pane is shown and exposed, and pending events are drained, so the first paints are done
    // before counting starts.
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    QCoreApplication::processEvents();
    // Counts paint events for each watched row. Returning false lets every paint still reach the
    // row.
    struct PaintCount final : QObject {
        QHash<const QObject*, int> paints;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                ++paints[watched];
            return false;
        }
    } counter;
    const QList<const DealerListRow*> rows = listRows(pane);
    ASSERT_GT(rows.size(), 2);
    for (const DealerListRow* row : rows)
        const_cast<DealerListRow*>(row)->installEventFilter(&counter);

    QTest::keyClick(pane.nameField()->editor(), Qt::Key_End);
    QTest::keyClicks(pane.nameField()->editor(), QStringLiteral("!"));
    const DealerListRow* edited = rowOf(pane, DealerProfile::quill().id);
    // Waits until the edited row has repainted. The events drained next let any other queued paint
    // land before the other rows are checked for zero.
    QTRY_VERIFY(counter.paints.value(edited) > 0);
    QCoreApplication::processEvents();
    for (const DealerListRow* row : rows) {
        if (row != edited) {
            EXPECT_EQ(counter.paints.value(row), 0) << row->dealer().name.toStdString();
        }
    }
}

using ThinkingPaneTest = ModelPaneTest;

// Switching the provider to Custom disables web search and explains why, while the stored Always
// mode is kept. One click turns quick capture off, so it starts on.
TEST_F(ThinkingPaneTest, WebSearchIsDimmedWithTheCustomEndpointAndKeepsItsValue)
{
    Preferences& prefs = open();
    prefs.setWebSearch(WebSearchMode::Always);
    ThinkingSettings pane(prefs, theme);
    EXPECT_TRUE(pane.webSearch()->isEnabled());
    prefs.setProviderKind(ProviderConfig::Kind::Custom);
    EXPECT_FALSE(pane.webSearch()->isEnabled());
    EXPECT_EQ(pane.webSearchDetail(), QStringLiteral("Web search works through OpenRouter."));
    EXPECT_EQ(prefs.webSearch(), WebSearchMode::Always);
    pane.quickCapture()->click();
    EXPECT_FALSE(prefs.quickCapture());
}

TEST(UpdateControlsTest, TheSoftwareCentreButtonShowsOnlyWhenTheDesktopHandlesItsLinks)
{
    const DeckTheme theme = DeckTheme::make(ThemeID::Paper, false);
    for (const bool handled : { true, false }) {
        // The asker here answers at once with handled, so the button's visibility is settled by
        // the time the constructor returns.
        UpdateControls controls(
            [handled](QObject*, std::function<void(bool)> answer) { answer(handled); }, theme);
        EXPECT_EQ(controls.centreButton()->isVisibleTo(&controls), handled);
        EXPECT_EQ(
            controls.line()->text(), QStringLiteral("Updates come from your system's package manager."));
    }
    EXPECT_EQ(
        UpdateControls::softwareCentrePage(), QUrl(QStringLiteral("appstream://app.quillhaven.Quillhaven")));
}

class SettingsWindowTest : public SettingsFixture {
protected:
    // Fills the panes with the given preferences, the fixture's dealer store and the quiet model
    // services.
    SettingsView::Panes panes(Preferences& prefs)
    {
        SettingsView::Panes panes;
        panes.prefs = &prefs;
        panes.dealers = &dealers;
        panes.model = quietServices();
        return panes;
    }

    // Declared in the test class, so m_dir from the fixture base is already set up when this path
    // is built.
    DealerStore dealers { m_dir.filePath(QStringLiteral("Dealers.json")), {} };
};

// The window opens at 860 by 640 on the Model tab, with a 196 wide sidebar and a 663 wide
// scroller. Every tab change, whether from the router or from a sidebar click, builds a new pane.
// Going back to Dealers therefore selects Quill again, whatever was selected before leaving. The
// sidebar's on state follows the router.
TEST_F(SettingsWindowTest, TheWindowFollowsTheRouterAndRebuildsThePaneOnEachTab)
{
    Preferences& prefs = open();
    SettingsRouter router;
    SettingsWindow window(panes(prefs), router, DeckTheme::make(ThemeID::Paper, false));
    EXPECT_EQ(window.size(), QSize(860, 640));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Settings"));
    SettingsView& view = window.view();
    EXPECT_EQ(view.paneTab(), SettingsTab::Model);
    EXPECT_TRUE(qobject_cast<ModelSettings*>(view.pane()));
    EXPECT_EQ(view.title()->text(), QStringLiteral("Model"));
    EXPECT_EQ(view.sidebar()->width(), 196);
    EXPECT_EQ(view.scroller()->width(), 663);

    router.setTab(SettingsTab::Dealers);
    auto* dealersPane = qobject_cast<DealerSettings*>(view.pane());
    ASSERT_TRUE(dealersPane);
    dealersPane->select(DealerProfile::builtIns().last().id);
    router.setTab(SettingsTab::About);
    EXPECT_EQ(view.subtitle()->text(), QStringLiteral("Quillhaven for Linux."));
    view.sidebar()->item(SettingsTab::Dealers)->click();
    EXPECT_EQ(router.tab(), SettingsTab::Dealers);
    dealersPane = qobject_cast<DealerSettings*>(view.pane());
    ASSERT_TRUE(dealersPane);
    EXPECT_EQ(dealersPane->selected(), DealerProfile::quill().id) << "returning to Dealers selects Quill";
    EXPECT_TRUE(view.sidebar()->item(SettingsTab::Dealers)->on());
    EXPECT_FALSE(view.sidebar()->item(SettingsTab::About)->on());
}

// Build's rows are made again while the pane shows: when the look-up of the agents ends,
// and when "Install…" puts up its notice. Each row keeps the height its texts need, and
// each button its own, without a turn to another tab.
TEST_F(SettingsWindowTest, BuildsRowsMadeWhileThePaneShowsKeepTheirHeight)
{
    Preferences& prefs = open();
    SettingsRouter router;
    SettingsView::Panes made = panes(prefs);
    // Set-up answers at once with the notice, so clicking "Install…" puts up the notice without
    // running any step.
    made.setUp
        = [](AgentKind, AgentSetup::Step, QObject*, AgentSetup::Told told) { told(AgentSetup::notice()); };
    SettingsWindow window(made, router, DeckTheme::make(ThemeID::Paper, false));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    router.setTab(SettingsTab::Build);
    QWidget* pane = window.view().pane();
    ASSERT_TRUE(qobject_cast<BuildSettings*>(pane));
    auto visible = [&](const QString& label) -> SoftButton* {
        for (SoftButton* button : pane->findChildren<SoftButton*>())
            if (button->label() == label && button->isVisible())
                return button;
        return nullptr;
    };
    // Every row as tall as its texts at its width, every button as tall as it asks to be.
    auto squashed = [&] {
        QStringList found;
        for (const SoftRow* row : pane->findChildren<SoftRow*>()) {
            if (!row->isVisible())
                continue;
            // A row whose height depends on its width is measured at its current width; any other
            // row uses its minimum size hint.
            const int needs = row->hasHeightForWidth() ? row->heightForWidth(row->width())
                                                       : row->minimumSizeHint().height();
            if (row->height() < needs)
                found.append(
                    QStringLiteral("row %1: %2 of %3").arg(row->objectName()).arg(row->height()).arg(needs));
        }
        for (const SoftButton* button : pane->findChildren<SoftButton*>())
            if (button->isVisible() && button->height() < button->sizeHint().height())
                found.append(QStringLiteral("button %1: %2 of %3")
                                 .arg(button->label())
                                 .arg(button->height())
                                 .arg(button->sizeHint().height()));
        return found;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return visible(QStringLiteral("Install…")) != nullptr; }));
    (void)QTest::qWaitFor([&] { return squashed().isEmpty(); }, 1000);
    EXPECT_EQ(squashed(), QStringList()) << "once the look-up ends";
    visible(QStringLiteral("Install…"))->click();
    (void)QTest::qWaitFor([&] { return squashed().isEmpty(); }, 1000);
    EXPECT_EQ(squashed(), QStringList()) << "with the set-up notice";
}

// Gemini is chosen first so the panes draw with that agent. For light and then dark, each of three
// tabs must not wash its selected sidebar row, must fit its pane beside the scroll bar and must
// grab at 860 by 640 before being saved as a picture. The shortcuts window is checked as well,
// with its descriptions at inset plus 212 and a width of 520.
TEST_F(SettingsWindowTest, ProbesLightAndDark)
{
    Preferences& prefs = open();
    prefs.setAgentKind(AgentKind::Gemini);
    // Pictures for a person to look at, beside the other specimens.
    const QString folder = QStringLiteral(QH_SPECIMEN_DIR "/settings");
    QDir().mkpath(folder);
    for (const bool dark : { false, true }) {
        SettingsRouter router;
        SettingsWindow window(panes(prefs), router, DeckTheme::make(ThemeID::Paper, dark));
        window.show();
        for (const SettingsTab tab : { SettingsTab::Model, SettingsTab::Dealers, SettingsTab::Appearance }) {
            router.setTab(tab);
            QCoreApplication::processEvents();
            auto* row = window.view().sidebar()->item(tab);
            EXPECT_FALSE(row->washed()) << "the selected row never shows the hover wash";
            const QScrollArea* scroller = window.view().scroller();
            EXPECT_LE(scroller->widget()->width(), scroller->viewport()->width())
                << settingsTabWord(tab).toStdString() << ": the pane fits beside the scroll bar";
            const QImage picture = window.grab().toImage();
            // Dividing by the device pixel ratio compares logical sizes, so the check holds on
            // high-density screens too.
            EXPECT_EQ(picture.size() / picture.devicePixelRatio(), QSize(860, 640));
            picture.save(QStringLiteral("%1/%2-%3.png")
                             .arg(folder, settingsTabWord(tab),
                                 dark ? QStringLiteral("dark") : QStringLiteral("light")));
        }
        ShortcutsWindow keys(DeckTheme::make(ThemeID::Paper, dark));
        keys.show();
        QCoreApplication::processEvents();
        keys.grab().save(QStringLiteral("%1/keyboard-%2.png").arg(folder, dark ? "dark" : "light"));
        for (const auto& frame : keys.rowFrames())
            EXPECT_EQ(frame.description.left(), ShortcutsWindow::Style {}.inset + 212);
        EXPECT_EQ(keys.width(), 520);
    }
}

} // namespace
} // namespace qh
