/*
 * Tests a copy's progress notice on the session: quiet for quietMs, then showing file counts at
 * most every everyMs with a Stop action that cancels, and gone once finish() is called. The report
 * callback is taken from the notice and called as a copy would call it. The first test drives a
 * manual clock on the GUI thread. The second calls the callback from another thread and checks
 * that the session clock is read only on the thread that made it, with the latest count shown once
 * events are processed.
 */
#include "app/App/AppTestSupport.h"

#include "BuildSide/CopyNotice.h"
#include "Session/ProjectSession.h"

#include <QThread>

#include <atomic>
#include <thread>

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

    // Creating the notice shows its text at once, without a Stop action.
    const CopyNotice notice(session, "Copying “site” for 3 ways…");
    ASSERT_TRUE(session.notice());
    EXPECT_EQ(session.notice()->text, "Copying “site” for 3 ways…");
    EXPECT_FALSE(session.notice()->actionTitle) << "a quick copy shows no Stop";
    // told() reports progress, lets queued events run, and returns the notice text, or an empty
    // string when there is none.
    const FolderCopy::Report report = notice.report();
    const auto told = [&](const FolderCopy::Progress& progress) {
        report(progress);
        QCoreApplication::processEvents();
        return session.notice() ? session.notice()->text : QString();
    };
    // Reports before quietMs has passed, one millisecond short here, leave the text unchanged.
    EXPECT_EQ(told({ 64, 1000 }), "Copying “site” for 3 ways…") << "nothing told at once";
    clock.advance(std::chrono::milliseconds(CopyNotice::quietMs - 1));
    EXPECT_EQ(told({ 96, 1500 }), "Copying “site” for 3 ways…") << "nothing told in the first second";

    clock.advance(std::chrono::milliseconds(1));
    // At quietMs the file count, the first value of the progress pair, is appended and Stop
    // appears.
    EXPECT_EQ(told({ 128, 2000 }), "Copying “site” for 3 ways… 128 files so far");
    EXPECT_EQ(session.notice()->actionTitle, "Stop");
    // Told again only once another half second has gone by.
    clock.advance(std::chrono::milliseconds(CopyNotice::everyMs - 1));
    EXPECT_EQ(told({ 150, 2200 }), "Copying “site” for 3 ways… 128 files so far");
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(told({ 160, 2400 }), "Copying “site” for 3 ways… 160 files so far");
    EXPECT_FALSE(notice.stop().isCancelled());
    // The Stop action cancels the notice's stop token.
    session.notice()->action();
    EXPECT_TRUE(notice.stop().isCancelled());

    // finish() removes the notice, and later reports are ignored even once everyMs has passed.
    notice.finish();
    EXPECT_FALSE(session.notice()) << "the copy's end takes its progress away";
    // Progress that arrives after the end is not shown.
    clock.advance(std::chrono::milliseconds(CopyNotice::everyMs));
    report({ 192, 3000 });
    QCoreApplication::processEvents();
    EXPECT_FALSE(session.notice());
}

// A test's clock, which remembers whether anything read it off the thread that made it:
// like ManualClock, it is safe on that thread alone.
class OneThreadClock final : public SessionClock {
public:
    // Flags any read from a thread other than the one that built the clock, then answers from the
    // manual clock.
    QDateTime now() const override
    {
        if (QThread::currentThread() != m_home)
            readElsewhere = true;
        return manual.now();
    }
    std::unique_ptr<Wait> after(std::chrono::milliseconds delay, std::function<void()> action) override
    {
        return manual.after(delay, std::move(action));
    }

    ManualClock manual;
    // Atomic and mutable, since the const now() sets it and may run on another thread.
    mutable std::atomic<bool> readElsewhere { false };

private:
    QThread* m_home = QThread::currentThread();
};

TEST(CopyNoticeThreads, TheCopyingThreadLeavesTheClockToTheGuiThread)
{
    sessiontest::FakeHost host;
    OneThreadClock clock;
    ProjectSession session(sessiontest::settledDeck("Deck"), host, clock, &host);
    const CopyNotice notice(session, "Copying “site”…");
    // The clock is already past quietMs, so both reports are due to be shown.
    clock.manual.advance(std::chrono::milliseconds(CopyNotice::quietMs));
    // The two reports come from a plain std::thread, as a copy would send them.
    std::thread copying([report = notice.report()] {
        report({ 64, 1000 });
        report({ 128, 2000 });
    });
    copying.join();
    EXPECT_FALSE(clock.readElsewhere) << "the copying thread read the session clock";
    QCoreApplication::processEvents();
    ASSERT_TRUE(session.notice());
    // Once queued events run, the later report's count of 128 shows, and the clock still hasn't
    // been read off its home thread.
    EXPECT_EQ(session.notice()->text, "Copying “site”… 128 files so far") << "the latest count is shown";
    EXPECT_FALSE(clock.readElsewhere);
    notice.finish();
}

} // namespace
} // namespace qh::apptest
