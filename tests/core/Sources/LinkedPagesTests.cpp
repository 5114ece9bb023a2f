/*
 * Tests LinkedPages, which reads a list of addresses through a page reader it is given, keeps
 * pages it has read in a cache whose age comes from a clock it is given, and leaves failed or late
 * pages out of its result. ScriptedPages is a reader whose behaviour follows the address path; it
 * counts calls in shared atomics that the test reads afterwards. ManualPageClock is a clock the
 * test moves forward by hand, so cache expiry can be checked without waiting. The tests cover
 * result order, expiry, the size limit, and how a deadline and a grace time cut off slow readers.
 */
#include "Sources/LinkedPages.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QMutex>
#include <QTest>
#include <QThread>

#include <atomic>

namespace qh {
namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

// Builds a Web document whose text is the title plus " text" and whose originalCharacterCount is
// that text's length. For example, "pages.example/slow6 text" gives 24.
SourceDoc pageDocument(const QString& title)
{
    SourceDoc doc;
    doc.kind = SourceDoc::Kind::Web;
    doc.name = title;
    doc.text = title + QStringLiteral(" text");
    doc.originalCharacterCount = doc.text.size();
    return doc;
}

// A page reader driven by the address: "/slowN" waits N tens of milliseconds, "/fail"
// fails, "/stuck" waits for cancellation, "/deaf" ignores it for three seconds.
struct ScriptedPages {
    // The counters sit behind shared pointers because reader() copies the whole struct into its
    // lambda; the copy and the test's object then update and read the same values.
    std::shared_ptr<std::atomic<int>> reads = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<bool>> sawCancel = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> deafDone = std::make_shared<std::atomic<bool>>(false);

    LinkedPages::PageReader reader() const
    {
        // The lambda captures a copy of *this, so every reader made from one ScriptedPages shares
        // its three counters.
        return
            [*this](const QUrl& url, const CancellationToken& token) -> Expected<SourceDoc, SourceReadError> {
                ++*reads;
                const QString path = url.path();
                // The digits after "/slow" are tens of milliseconds, so "/slow6" sleeps 60 ms. A
                // path with no number there gives toInt 0 and no wait.
                if (path.startsWith("/slow"))
                    QThread::msleep(10 * path.mid(5).toInt());
                if (path == "/fail")
                    return Unexpected(SourceReadError::fetch("HTTP 404"));
                // Polls every 5 ms and only returns once the token is cancelled, recording that it
                // saw the cancellation.
                if (path == "/stuck") {
                    while (!token.isCancelled())
                        QThread::msleep(5);
                    *sawCancel = true;
                    return Unexpected(SourceReadError::cancelled());
                }
                // Sleeps through any cancellation and still returns a document afterwards, so the
                // test can see whether such a late result gets stored.
                if (path == "/deaf") {
                    QThread::msleep(3000);
                    *deafDone = true;
                }
                // The title is host plus path, for example "pages.example/a".
                return pageDocument(url.host() + path);
            };
    }
};

struct ManualPageClock {
    // Shared, so the clock lambda and advance() see one time point. It starts at the real current
    // time.
    std::shared_ptr<Steady::time_point> now = std::make_shared<Steady::time_point>(Steady::now());
    LinkedPages::Clock clock() const
    {
        // Copies the shared pointer rather than the time, so the clock reports every later
        // advance().
        return [now = now] { return *now; };
    }
    void advance(std::chrono::seconds by) const { *now += by; }
};

QStringList pageTitles(const QList<WebCitation>& pages)
{
    QStringList result;
    for (const WebCitation& page : pages)
        result.append(page.title);
    return result;
}

QUrl pageUrl(const QString& path)
{
    return QUrl("https://pages.example" + path);
}

TEST(LinkedPages, ReturnsReadPagesInListOrder)
{
    ScriptedPages script;
    const LinkedPages pages(script.reader());
    EXPECT_TRUE(pages.read({}, CancellationToken::none()).isEmpty());
    EXPECT_EQ(*script.reads, 0);

    // The waits of 60, 90 and 10 ms would finish in the order slow1, slow6, slow9 if read side by
    // side; the result still keeps list order.
    const auto read
        = pages.read({ pageUrl("/slow6"), pageUrl("/slow9"), pageUrl("/slow1") }, CancellationToken::none());
    EXPECT_EQ(pageTitles(read),
        QStringList({ "pages.example/slow6", "pages.example/slow9", "pages.example/slow1" }));
    EXPECT_EQ(read.first().url, "https://pages.example/slow6");
    EXPECT_EQ(read.first().content, "pages.example/slow6 text");
    EXPECT_EQ(read.first().originalCharacterCount, 24);

    const auto withFailure
        = pages.read({ pageUrl("/a"), pageUrl("/fail"), pageUrl("/a") }, CancellationToken::none());
    // The failing page is dropped without dropping its neighbours, and the repeated "/a" appears
    // once per mention.
    EXPECT_EQ(pageTitles(withFailure), QStringList({ "pages.example/a", "pages.example/a" }));
}

TEST(LinkedPages, KeepsPagesTenMinutesAndNeverFailures)
{
    ScriptedPages script;
    ManualPageClock clock;
    const LinkedPages pages(script.reader(), clock.clock());
    pages.read({ pageUrl("/a"), pageUrl("/fail") }, CancellationToken::none());
    // Both addresses were read, but only the successful page is cached.
    EXPECT_EQ(*script.reads, 2);
    EXPECT_EQ(pages.cachedCount(), 1);

    // At 599 seconds the cached "/a" is still served without a read, while "/fail" is read again
    // because failures were never kept.
    clock.advance(599s);
    EXPECT_EQ(pages.read({ pageUrl("/a") }, CancellationToken::none()).size(), 1);
    EXPECT_EQ(*script.reads, 2);
    pages.read({ pageUrl("/fail") }, CancellationToken::none());
    EXPECT_EQ(*script.reads, 3);

    // At exactly 600 seconds the entry has expired, so "/a" is read again and replaces its old
    // entry rather than adding one.
    clock.advance(1s);
    pages.read({ pageUrl("/a") }, CancellationToken::none());
    EXPECT_EQ(*script.reads, 4);
    EXPECT_EQ(pages.cachedCount(), 1);
}

TEST(LinkedPages, TheThirtyThirdPageEvictsTheOldest)
{
    ScriptedPages script;
    ManualPageClock clock;
    const LinkedPages pages(script.reader(), clock.clock());
    // Each page is stored one second after the previous one, so "/p0" is the earliest entry when
    // the thirty-third arrives.
    for (int i = 0; i < 32; ++i) {
        pages.read({ pageUrl(QString("/p%1").arg(i)) }, CancellationToken::none());
        clock.advance(1s);
    }
    EXPECT_EQ(pages.cachedCount(), 32);
    pages.read({ pageUrl("/p32") }, CancellationToken::none());
    EXPECT_EQ(pages.cachedCount(), 32);
    EXPECT_EQ(*script.reads, 33);
    // "/p1" survives the eviction and is served from the cache, while "/p0" was removed and costs
    // a fourth-and-thirtieth read.
    pages.read({ pageUrl("/p1") }, CancellationToken::none());
    EXPECT_EQ(*script.reads, 33);
    pages.read({ pageUrl("/p0") }, CancellationToken::none());
    EXPECT_EQ(*script.reads, 34);
}

TEST(LinkedPages, ALatePageIsCancelledAndLeftOut)
{
    ScriptedPages script;
    // The pair of durations sets the deadline and the grace time that the comments below speak of.
    const LinkedPages pages(script.reader(), Steady::now, { 150ms, 200ms });
    QElapsedTimer timer;
    timer.start();
    // "/stuck" never finishes on its own, so it is cancelled once time runs out. sawCancel shows
    // the token reached it; only "/a" ends up cached.
    const auto read = pages.read({ pageUrl("/a"), pageUrl("/stuck") }, CancellationToken::none());
    EXPECT_EQ(pageTitles(read), QStringList({ "pages.example/a" }));
    EXPECT_TRUE(*script.sawCancel);
    EXPECT_EQ(pages.cachedCount(), 1);

    // A read that ignores the cancellation is awaited for the grace time only, and what it
    // brings in the end is not kept.
    timer.restart();
    // "/deaf" ignores its token for 3 s, yet the call returns with nothing in under 2.5 s (scaled
    // by test::patient).
    EXPECT_TRUE(pages.read({ pageUrl("/deaf") }, CancellationToken::none()).isEmpty());
    EXPECT_LT(timer.elapsed(), test::patient(2500));
    // Waits until the deaf reader has really returned its document, so the unchanged count shows
    // the late result was discarded.
    ASSERT_TRUE(test::waitFor([&] { return script.deafDone->load(); }, 10'000));
    EXPECT_EQ(pages.cachedCount(), 1);

    // A cancelled caller waits neither for the deadline nor for the grace.
    const LinkedPages patient(script.reader(), Steady::now, { 10s, 10s });
    CancellationToken caller;
    caller.cancel();
    timer.restart();
    EXPECT_TRUE(patient.read({ pageUrl("/stuck") }, caller).isEmpty());
    EXPECT_LT(timer.elapsed(), 5000);
}

} // namespace
} // namespace qh
