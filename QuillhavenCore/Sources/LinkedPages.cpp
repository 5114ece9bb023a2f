/*
 * Fetches a list of linked pages at once on its own thread pool and keeps the successful ones in a
 * small timed cache keyed by the fully encoded address. Each uncached address gets a Pending
 * record shared by the pool job, which fills it and signals its condition, and by read, which
 * waits on it until one common deadline. Reads that miss the deadline are cancelled through their
 * own token, given a short grace and dropped. While in flight, every Pending sits in m_running so
 * the destructor can cancel it.
 */
#include "Sources/LinkedPages.h"

#include "Sources/SourceReader.h"
#include "Sources/WebFetcher.h"

#include <QMutexLocker>
#include <QWaitCondition>

namespace qh {

// Shared by one pool job and the waiting read; every field is guarded by mutex, and page stays
// empty when the read failed.
struct LinkedPages::Pending {
    QMutex mutex;
    QWaitCondition changed;
    bool finished = false;
    std::optional<WebCitation> page;
    CancellationToken token;
};

namespace {

using Steady = std::chrono::steady_clock;

// The address that was asked for becomes the citation's URL, and the original character count is
// narrowed to int.
WebCitation citation(const QUrl& asked, const SourceDoc& document)
{
    return WebCitation {
        .url = asked.toString(QUrl::FullyEncoded),
        .title = document.name,
        .content = document.text,
        .originalCharacterCount = document.originalCharacterCount
            ? std::optional<int>(int(*document.originalCharacterCount))
            : std::nullopt,
        .truncated = document.truncated,
    };
}

} // namespace

Expected<SourceDoc, SourceReadError> LinkedPages::readPublicPage(
    const QUrl& url, const CancellationToken& token)
{
    return SourceReader::readWeb(url, WebFetcher::forLinkedPages(), token);
}

LinkedPages::LinkedPages(PageReader reader, Clock clock, LinkedPageTiming timing)
    : m_reader(std::move(reader))
    , m_clock(std::move(clock))
    , m_timing(timing)
{
    // Every page of a request is read at the same time.
    m_pool.setMaxThreadCount(256);
}

LinkedPages::~LinkedPages()
{
    {
        QMutexLocker locked(&m_lock);
        for (const auto& pending : std::as_const(m_running))
            pending->token.cancel();
    }
    m_pool.waitForDone();
}

qsizetype LinkedPages::cachedCount() const
{
    QMutexLocker locked(&m_lock);
    return m_cache.size();
}

std::optional<WebCitation> LinkedPages::cached(const QString& key) const
{
    QMutexLocker locked(&m_lock);
    const auto entry = m_cache.constFind(key);
    // An entry is stale from exactly freshFor on; it is not removed here and stays until store
    // evicts it.
    if (entry == m_cache.cend() || m_clock() - entry->at >= freshFor)
        return std::nullopt;
    return entry->page;
}

void LinkedPages::store(const QString& key, const WebCitation& page) const
{
    QMutexLocker locked(&m_lock);
    // At capacity, the entry with the earliest store time is dropped, found by a linear scan over
    // at most 32 entries, stale or not.
    if (m_cache.size() >= capacity) {
        auto oldest = m_cache.begin();
        for (auto it = m_cache.begin(); it != m_cache.end(); ++it) {
            if (it->at < oldest->at)
                oldest = it;
        }
        m_cache.erase(oldest);
    }
    m_cache.insert(key, Entry { page, m_clock() });
}

std::shared_ptr<LinkedPages::Pending> LinkedPages::start(const QUrl& url) const
{
    auto pending = std::make_shared<Pending>();
    {
        QMutexLocker locked(&m_lock);
        // Registered before the job is queued, so the destructor can cancel a read from the moment
        // it exists.
        m_running.append(pending);
    }
    // The job holds what it needs by value, so a read left to end alone touches nothing
    // of the caller's.
    m_pool.start([pending, url, reader = m_reader] {
        const Expected<SourceDoc, SourceReadError> read = reader(url, pending->token);
        QMutexLocker locked(&pending->mutex);
        if (read)
            pending->page = citation(url, *read);
        // finished is set even on failure, and under the mutex, so a waiter cannot miss the
        // wake-up.
        pending->finished = true;
        pending->changed.wakeAll();
    });
    return pending;
}

QList<WebCitation> LinkedPages::read(const QList<QUrl>& urls, const CancellationToken& token) const
{
    if (urls.isEmpty())
        return {};
    QList<std::optional<WebCitation>> pages(urls.size());
    QList<std::pair<qsizetype, std::shared_ptr<Pending>>> reading;
    // Example: for three addresses with the second cached, reading holds indexes 0 and 2; an
    // uncached address listed twice starts two separate reads.
    for (qsizetype i = 0; i < urls.size(); ++i) {
        pages[i] = cached(urls[i].toString(QUrl::FullyEncoded));
        if (!pages[i])
            reading.append({ i, start(urls[i]) });
    }

    // Waits in short slices so that a cancelled caller is noticed soon.
    const auto waitUntil = [&](Pending& pending, Steady::time_point until, bool watchCaller) {
        QMutexLocker locked(&pending.mutex);
        while (!pending.finished && Steady::now() < until && !(watchCaller && token.isCancelled())) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Steady::now());
            // Each wait lasts at most 50 ms; the extra millisecond keeps a remainder below one
            // millisecond from becoming a zero wait.
            pending.changed.wait(&pending.mutex, QDeadlineTimer(std::min<qint64>(left.count() + 1, 50)));
        }
        return pending.finished;
    };

    // One deadline, taken after all reads have started, bounds the whole call rather than each
    // page in turn.
    const Steady::time_point deadline = Steady::now() + m_timing.deadline;
    QList<std::shared_ptr<Pending>> late;
    for (const auto& [index, pending] : reading) {
        // Once the caller's token is cancelled, each remaining wait returns false at once, so
        // those reads are cancelled and treated as late.
        if (waitUntil(*pending, deadline, true)) {
            QMutexLocker locked(&pending->mutex);
            pages[index] = pending->page;
        } else {
            pending->token.cancel();
            late.append(pending);
        }
    }
    // A late read has been cancelled; it gets a moment to end, then is left to end alone
    // and stores nothing.
    const Steady::time_point grace = Steady::now() + m_timing.grace;
    // The grace wait ignores the caller's token and its result is dropped: a late page is never
    // copied into pages, even if it finishes now.
    for (const auto& pending : late)
        waitUntil(*pending, grace, false);
    {
        QMutexLocker locked(&m_lock);
        for (const auto& [index, pending] : reading)
            m_running.removeOne(pending);
    }

    // Only pages read in this call are stored; a cache hit keeps its old time and so still expires
    // on schedule.
    for (const auto& [index, pending] : reading) {
        if (pages[index])
            store(urls[index].toString(QUrl::FullyEncoded), *pages[index]);
    }
    QList<WebCitation> result;
    // Missing pages are skipped, so the result keeps the list's order but may be shorter.
    for (const std::optional<WebCitation>& page : std::as_const(pages)) {
        if (page)
            result.append(*page);
    }
    return result;
}

} // namespace qh
