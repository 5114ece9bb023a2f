#pragma once

#include "Dealing/GeneratedDeal.h"
#include "Model/SourceDoc.h"
#include "Sources/SourceReadError.h"
#include "Support/CancellationToken.h"
#include "Support/Expected.h"

#include <QList>
#include <QPointF>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <optional>
#include <utility>

namespace qh {

class SourceImportHost;

// Files, web pages and pasted text brought onto the open deck as source cards under the
// starting card, each dealing three cards of its own at once. Files and pages are read
// off the GUI thread; what comes back lands only while the session lives and is not
// discarded. The session owns one and changes the deck for it through its funnel.
class SourceImport {
public:
    // Reads one page into a document on a worker thread; stops soon after the token is
    // cancelled.
    using WebSourceReader = std::function<Expected<SourceDoc, SourceReadError>(
        const QUrl& url, const CancellationToken& token)>;
    // Reads a page the person gave: its own host may be on their network, but no redirect
    // may lead there.
    static WebSourceReader defaultWebSourceReader();
    // The gap between the places of the addresses of one call.
    static constexpr double sourceSpacing = 340;

    explicit SourceImport(SourceImportHost& deck);
    SourceImport(const SourceImport&) = delete;
    SourceImport& operator=(const SourceImport&) = delete;

    // Reads file and web addresses into source cards, the n-th near `at` moved right by
    // n × sourceSpacing (without a point, beside the starting card). Other addresses are
    // refused with a notice. Gives a token per background read (the files of one call
    // share one), which a caller may cancel; without a reader, the default one.
    QList<CancellationToken> importSources(const QList<QUrl>& urls, std::optional<QPointF> at = std::nullopt,
        WebSourceReader readWebSource = {});
    // Places the document as a source card near the point (without one, beside the
    // starting card), starting the deck from it when it has no starting card; then
    // selects, focuses and shows the card and deals from it.
    void addSource(const SourceDoc& document, std::optional<QPointF> at = std::nullopt);
    // Takes the clipboard as a source: a web address, else text, else file addresses.
    void pasteAsSource();
    // Asks the host for files and adds them beside the starting card.
    void presentAddSource();
    // Deals three cards from a source card's document into slots beside it. Does nothing
    // for a card without a document.
    void dealFromSource(const QUuid& sourceID);

private:
    friend class ProjectSession;

    // Reads not yet started never start once the session is discarded.
    void endReads();
    void submitRootQuietly(const QString& text);
    void finishSourceDeal(const GeneratedDeal& deal, const QUuid& sourceID, const QList<QUuid>& slotIDs);
    CancellationToken readPage(const QUrl& url, std::optional<QPointF> at, WebSourceReader reader);
    CancellationToken readFiles(QList<std::pair<QUrl, std::optional<QPointF>>> files);

    SourceImportHost& m_deck;
    CancellationToken m_readsEnded;
};

} // namespace qh
