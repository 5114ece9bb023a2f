#pragma once

#include "Model/SourceDoc.h"
#include "Providers/WebCitation.h"
#include "Sources/SourceReadError.h"
#include "Support/CancellationToken.h"
#include "Support/Expected.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QThreadPool>
#include <QUrl>

#include <chrono>
#include <functional>

namespace qh {

// How long linked pages may take. Tests shorten them.
struct LinkedPageTiming {
    std::chrono::milliseconds deadline { 12'000 }; // for reading one page
    std::chrono::milliseconds grace { 200 }; // how long a late, cancelled read is awaited
};

// Reads the web pages a model step links: all of them at once, each within a deadline,
// and keeps every page it read for ten minutes so the next step that names it does not
// load it again. A page that fails or is late is simply left out; nothing here fails.
// The application owns one; any thread may call it.
class LinkedPages {
public:
    using PageReader
        = std::function<Expected<SourceDoc, SourceReadError>(const QUrl&, const CancellationToken&)>;
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr std::chrono::seconds freshFor { 600 };
    static constexpr qsizetype capacity = 32;

    // Pages that anyone could have linked, read at public addresses only.
    static Expected<SourceDoc, SourceReadError> readPublicPage(
        const QUrl& url, const CancellationToken& token);

    explicit LinkedPages(PageReader reader = readPublicPage, Clock clock = std::chrono::steady_clock::now,
        LinkedPageTiming timing = {});
    // Cancels the reads still running and waits for them.
    ~LinkedPages();

    LinkedPages(const LinkedPages&) = delete;
    LinkedPages& operator=(const LinkedPages&) = delete;

    // The page of each address that was read, in the order of the list (an address listed
    // twice gives its page twice). Blocks until every page is read or late; when the token
    // is cancelled, the pages still being read are left out at once.
    QList<WebCitation> read(const QList<QUrl>& urls, const CancellationToken& token) const;

    qsizetype cachedCount() const;

private:
    struct Pending;
    struct Entry {
        WebCitation page;
        std::chrono::steady_clock::time_point at;
    };

    std::optional<WebCitation> cached(const QString& key) const;
    void store(const QString& key, const WebCitation& page) const;
    std::shared_ptr<Pending> start(const QUrl& url) const;

    PageReader m_reader;
    Clock m_clock;
    LinkedPageTiming m_timing;
    mutable QMutex m_lock;
    mutable QHash<QString, Entry> m_cache;
    mutable QList<std::shared_ptr<Pending>> m_running;
    mutable QThreadPool m_pool;
};

} // namespace qh
