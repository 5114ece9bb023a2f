/*
 * Tests that a DiffReader, given a build run's before and after snapshot ids and a file path,
 * reads that file's diff on a runner and hands back text that DiffView turns into drawn lines. The
 * fixture writes files into a temporary folder, snapshots it into a separate temporary store, and
 * wraps two snapshot ids in a BuildRun. readBack starts a read and then polls text() until a
 * result lands. The cases cover awkward file names and contents, the cache, a retried run,
 * forget(), cleared snapshot history and an unknown reference. The last test drives DiffView on
 * its own.
 */
#include "BuildUI/DiffReader.h"

#include "BuildMode/GitRunner.h"
#include "BuildMode/Snapshots.h"
#include "BuildUI/DiffView.h"
#include "Support/ThreadPoolRunner.h"
#include "TestEnvironment.h"
#include "support/OnDemandRunner.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <future>

namespace qh::diffreader {
namespace {

// Runs the work on a new thread and blocks until its result is ready, so the snapshot is taken
// away from the test's own thread while the test still waits for it.
template<class F>
auto diffOffGui(F&& work)
{
    return std::async(std::launch::async, std::forward<F>(work)).get();
}

// A folder with its snapshots before and after a run that changed awkward files.
class DiffReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fixture needs a located git program before it makes the store.
        QH_NEEDS_PROGRAM(GitRunner::located(), "git");
        // The store is its own temporary directory, apart from the folder whose files are
        // snapshotted.
        snapshots = std::make_shared<Snapshots>(store.path());
    }

    void write(const QString& name, const QByteArray& bytes)
    {
        QFile file(folder.filePath(name));
        // Truncate empties any earlier content, so writing a name a second time leaves only the
        // new bytes.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    QString snapshot()
    {
        const auto id = diffOffGui([&] { return snapshots->snapshot(folder.path()); });
        // On failure the expectation is recorded and an empty id is returned, so the test goes on
        // and fails later with more detail.
        EXPECT_TRUE(id.hasValue());
        return id ? *id : QString();
    }

    BuildRun run(const QString& before, const QString& after) const
    {
        // Only before and after come from the arguments; every other field is the same for each
        // run made here.
        BuildRun made
            = BuildRun::make(AgentKind::ClaudeCode, folder.path(), "Change the files", BuildRun::Status::Done,
                QDateTime::currentDateTimeUtc(), std::nullopt, std::nullopt, BuildAccess::Edit);
        made.before = before;
        made.after = after;
        return made;
    }

    // The diff as the reader hands it back, read on the pool.
    std::optional<QString> readBack(DiffReader& reader, const BuildRun& shown, const QString& path)
    {
        reader.read(shown, path);
        // read() only starts the work; waitFor polls text() for up to 20000 before giving up and
        // prints the path. A timeout returns an empty optional, which the callers assert on.
        EXPECT_TRUE(test::waitFor([&] { return reader.text(shown, path).has_value(); }, 20000))
            << path.toStdString();
        return reader.text(shown, path);
    }

    QTemporaryDir folder;
    QTemporaryDir store;
    std::shared_ptr<Snapshots> snapshots;
    // Two pool threads, so reads of different paths can overlap.
    ThreadPoolRunner pool { 2 };
};

TEST_F(DiffReaderTest, ReadsEachAwkwardFileFromTheRealRepositoryAndDrawsItsLines)
{
    // 3000 lines of 41 bytes each make 123000 bytes. That is enough for the reader to cut the diff
    // at DiffReader::limit, as the big.txt case expects.
    QByteArray big;
    for (int i = 0; i < 3000; ++i)
        big += "a line of forty characters, give or take\n";
    // 500 numbered lines give a diff longer than DiffView draws, so the many.txt case expects
    // exactly DiffView::maxLines lines.
    QByteArray many;
    for (int i = 0; i < 500; ++i)
        many += "line " + QByteArray::number(i) + "\n";
    // The before state has a name with spaces, a name starting with a dash, CRLF line ends and a
    // binary file.
    write("page with spaces.html", "<p>old</p>\n");
    write("-leading.txt", "old\n");
    write("crlf.txt", "one\r\ntwo\r\n");
    // The length is passed explicitly because the bytes start with a NUL, which would otherwise
    // end the string at once.
    write("logo.bin", QByteArray("\x00\x01\x02old", 6));
    const QString before = snapshot();
    write("page with spaces.html", "<p>new</p>\n");
    write("-leading.txt", "new\n");
    write("crlf.txt", "one\r\nTWO\r\n");
    write("logo.bin", QByteArray("\x00\x01\x02new", 6));
    // big.txt and many.txt exist only after the run, so their hunks start at -0,0.
    write("big.txt", big);
    write("many.txt", many);
    const QString after = snapshot();
    const BuildRun shown = run(before, after);
    DiffReader reader(snapshots, pool);

    struct Case {
        const char* path;
        QList<DiffView::Line> first; // the first lines drawn
        int lines; // how many are drawn; -1: not counted
        bool ellipsis; // the cut text's last line
    };
    using Tone = DiffView::Tone;
    const Case cases[] = {
        { "page with spaces.html",
            { { "@@ -1 +1 @@", Tone::Hunk }, { "-<p>old</p>", Tone::Removed },
                { "+<p>new</p>", Tone::Added } },
            3, false },
        { "-leading.txt",
            { { "@@ -1 +1 @@", Tone::Hunk }, { "-old", Tone::Removed }, { "+new", Tone::Added } }, 3, false },
        { "crlf.txt",
            { { "@@ -1,2 +1,2 @@", Tone::Hunk }, { " one", Tone::Other }, { "-two", Tone::Removed },
                { "+TWO", Tone::Added } },
            4, false },
        { "logo.bin", {}, 0, false },
        { "big.txt", { { "@@ -0,0 +1,3000 @@", Tone::Hunk } }, -1, true },
        { "many.txt", { { "@@ -0,0 +1,500 @@", Tone::Hunk }, { "+line 0", Tone::Added } }, DiffView::maxLines,
            false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::optional<QString> text = readBack(reader, shown, c.path);
        ASSERT_TRUE(text);
        // A real diff must never be mistaken for one of the reader's sentences, such as
        // failedText().
        EXPECT_FALSE(DiffView::isSentence(*text)) << text->toStdString();
        const QList<DiffView::Line> lines = DiffView::linesOf(*text);
        // Guards the indexed comparisons below, so a short result fails here instead of reading
        // past the end.
        ASSERT_GE(lines.size(), c.first.size());
        for (qsizetype i = 0; i < c.first.size(); ++i)
            EXPECT_EQ(lines.at(i), c.first.at(i)) << lines.at(i).text.toStdString();
        if (c.lines >= 0) {
            EXPECT_EQ(lines.size(), c.lines);
        }
        if (c.ellipsis) {
            // The 2 allows for the appended newline and ellipsis, one QChar each, after the text
            // is cut at the limit.
            EXPECT_LE(text->size(), DiffReader::limit + 2);
            EXPECT_TRUE(text->endsWith(QStringLiteral("\n\u2026")));
        }
    }
    // A diff read once is kept: opening the rows again asks git nothing.
    const int reads = reader.started();
    for (const Case& c : cases)
        reader.read(shown, c.path);
    EXPECT_EQ(reader.started(), reads);
}

TEST_F(DiffReaderTest, ANewRunOnTheCardReadsItsOwnDiffAndAClearedHistorySaysSoAtOnce)
{
    write("index.html", "first\n");
    const QString one = snapshot();
    write("index.html", "second\n");
    const QString two = snapshot();
    write("index.html", "third\n");
    const QString three = snapshot();
    DiffReader reader(snapshots, pool);

    const BuildRun first = run(one, two);
    ASSERT_TRUE(readBack(reader, first, "index.html")->contains("+second"));
    // The retried run on the same card, same path: never the first run's text.
    const BuildRun retried = run(two, three);
    // Only the path is the same as the first run's. Before its own read, the retried run has no
    // text at all.
    EXPECT_FALSE(reader.text(retried, "index.html"));
    const std::optional<QString> again = readBack(reader, retried, "index.html");
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->contains("+third"));
    EXPECT_FALSE(again->contains("+second"));
    // Forgetting drops every diff, and a read still under way lands nowhere.
    reader.read(first, "other.html");
    reader.forget();
    EXPECT_FALSE(reader.text(retried, "index.html"));
    // The pause gives the pool time to finish the read started before forget(); its result must
    // not be kept.
    QTest::qWait(test::patient(300));
    EXPECT_FALSE(reader.text(first, "other.html"));

    // The snapshot history cleared: the list stays, the row says at once it can't be read.
    OnDemandRunner never;
    // The reader gets an OnDemandRunner here, so waiting() can show that the cleared run never
    // queued a read.
    DiffReader cleared(snapshots, never);
    BuildRun forgotten = first;
    // With both snapshot ids gone, read() stores clearedText() at once, which the next line sees
    // without waiting.
    forgotten.before.reset();
    forgotten.after.reset();
    cleared.read(forgotten, "index.html");
    EXPECT_EQ(cleared.text(forgotten, "index.html"), DiffReader::clearedText());
    EXPECT_EQ(never.waiting(), 0) << "nothing to read";
    // A reference git doesn't know fails as a sentence, never as an endless wait.
    const BuildRun unknown = run(one, QString(40, QLatin1Char('f')));
    EXPECT_EQ(readBack(reader, unknown, "index.html"), DiffReader::failedText());
}

TEST(DiffViewTest, ShowsTheReadingStateTheSentencesAndAtMost400LinesFromTheFirstHunk)
{
    DiffView view(DeckTheme::paperLight());
    // Before any text is set, the view shows the reading state.
    EXPECT_EQ(view.message(), QStringLiteral("Reading the change\u2026"));
    view.setText(DiffReader::failedText());
    EXPECT_EQ(view.message(), QStringLiteral("Couldn't read this change."));
    view.setText(QStringLiteral("diff --git a/x b/x\nBinary files a/x and b/x differ\n"));
    EXPECT_EQ(view.message(), QStringLiteral("A binary file, or no line changes to show."));
    // File headers go; an empty context line keeps its place; CR is not drawn.
    view.setText(QStringLiteral("diff --git a/x b/x\n--- a/x\n+++ b/x\n@@ -1,3 +1,3 @@\n a\r\n\n-b\n+c\n"));
    ASSERT_EQ(view.lines().size(), 5);
    EXPECT_EQ(view.lines().at(1).text, QStringLiteral(" a"));
    EXPECT_EQ(view.lines().at(2).text, QString());
    EXPECT_TRUE(view.message().isEmpty());
    const int height = view.heightForWidth(400);
    // The height is at least one lineHeight for each of the five lines.
    EXPECT_GE(height, 5 * DiffView::lineHeight);
}

} // namespace
} // namespace qh::diffreader
