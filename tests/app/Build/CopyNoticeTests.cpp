/*
 * Checks how CopyNotice shows a folder copy on the session notice. It opens with its text and no
 * Stop, then stays quiet for CopyNotice::quietMs. After that a report adds the running file count
 * and a Stop that cancels the copy's token. finish() takes the notice away, and progress arriving
 * afterwards is not shown.
 */
#include "app/App/AppTestSupport.h"

#include "Build/CopyNotice.h"
#include "Session/ProjectSession.h"

namespace qh::apptest {
namespace {

class CopyNoticeTest : public AppTest { };

TEST_F(CopyNoticeTest, ALongCopyShowsItsProgressWithAStopAndTheEndTakesItAway)
{
    const Project deck = sessiontest::settledDeck("Deck");
    seed({ deck });
    SettingsStore(folder.filePath("Settings.json"), {}).setLastProject(deck.id);
    start();
    ProjectSession& session = *app->session();

    const CopyNotice notice(session, "Copying “site” for 3 ways…");
    ASSERT_TRUE(session.notice());
    EXPECT_EQ(session.notice()->text, "Copying “site” for 3 ways…");
    EXPECT_FALSE(session.notice()->actionTitle) << "a quick copy shows no Stop";
    const FolderCopy::Report report = notice.report();
    // A report inside the quiet period changes nothing on screen.
    report({ 64, 1000 });
    QCoreApplication::processEvents();
    EXPECT_EQ(session.notice()->text, "Copying “site” for 3 ways…") << "nothing told in the first second";

    QTest::qWait(CopyNotice::quietMs + 50);
    // Past quietMs, the next report shows its file count (128 here) and brings the Stop action.
    report({ 128, 2000 });
    ASSERT_TRUE(test::waitFor([&] { return session.notice()->actionTitle.has_value(); }));
    EXPECT_EQ(session.notice()->text, "Copying “site” for 3 ways… 128 files so far");
    EXPECT_EQ(session.notice()->actionTitle, "Stop");
    EXPECT_FALSE(notice.stop().isCancelled());
    session.notice()->action();
    EXPECT_TRUE(notice.stop().isCancelled());

    notice.finish();
    EXPECT_FALSE(session.notice()) << "the copy's end takes its progress away";
    // Progress that arrives after the end is not shown.
    QTest::qWait(CopyNotice::everyMs + 50);
    report({ 192, 3000 });
    QCoreApplication::processEvents();
    EXPECT_FALSE(session.notice());
}

} // namespace
} // namespace qh::apptest
