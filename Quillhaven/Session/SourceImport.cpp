/*
 * Brings files, web pages and clipboard content onto the deck as source cards, then deals three
 * cards from each. importSources splits addresses into local files, which are read together in one
 * worker job, and http(s) pages, which get one job each. Each job returns a Landing that runs on
 * the GUI thread, checks cancellation and discard again, and then calls addSource or shows an
 * error. addSource creates the starting card if needed, inserts an Evidence card under it, and
 * focuses and shows it. dealFromSource then reserves three pending slots and starts a tracked
 * dealer job whose landing either fails the slots or hands the deal to finishSourceDeal.
 */
#include "Session/SourceImport.h"

#include "Layout/CardLayout.h"
#include "Model/Project.h"
#include "Session/DealingController.h"
#include "Session/SessionEdits.h"
#include "Session/SessionHost.h"
#include "Session/SessionNavigator.h"
#include "Session/SourceImportHost.h"

#include "Sources/SourceReader.h"
#include "Sources/WebFetcher.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace qh {

// Sources: files, pages and pasted text brought onto the table as cards that hold their
// document, and the three cards dealt from each.

namespace {

// One slot per dealt card; only index 0 carries the label and shows an error.
constexpr int sourceHandSize = 3;
// A new source card is shown with this much room around it.
constexpr double visibilityMargin = 40;
// Without a point, a source card goes this far right of the starting card, and this far
// above its middle.
constexpr double besideRootX = 420;
constexpr double besideRootY = 260;

// The scheme is lowercased, so "HTTPS" counts as a web address.
bool isWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// The error's own description wins; the fallback is used only when that description is empty.
QString described(const SourceReadError& error, const QString& fallback)
{
    const QString text = error.description();
    return text.isEmpty() ? fallback : text;
}

// Whether the clipboard's text only names its own file addresses, as file managers write
// it beside the addresses of copied files.
bool textNamesUrls(const QString& text, const QList<QUrl>& urls)
{
    // Without URLs this returns false, so any clipboard text is pasted as text.
    if (urls.isEmpty())
        return false;
    // Each URL is stored in up to three spellings, so a line matches whichever form the file
    // manager wrote.
    QSet<QString> names;
    for (const QUrl& url : urls) {
        names.insert(url.toString());
        names.insert(url.toDisplayString());
        if (url.isLocalFile())
            names.insert(url.toLocalFile());
    }
    const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
    return !lines.isEmpty() && std::all_of(lines.begin(), lines.end(), [&](const QString& line) {
        const QString name = line.trimmed();
        return name.isEmpty() || names.contains(name);
    });
}

} // namespace

SourceImport::SourceImport(SourceImportHost& deck)
    : m_deck(deck)
{
}

void SourceImport::endReads()
{
    // Every job holds a copy of this token, so cancelling it reaches jobs already queued.
    m_readsEnded.cancel();
}

// MARK: Reading

SourceImport::WebSourceReader SourceImport::defaultWebSourceReader()
{
    return [](const QUrl& url, const CancellationToken& token) {
        return SourceReader::readWeb(url, WebFetcher::forTypedAddress(), token);
    };
}

QList<CancellationToken> SourceImport::importSources(
    const QList<QUrl>& urls, std::optional<QPointF> at, WebSourceReader readWebSource)
{
    // A discarded session starts no reads and returns an empty list.
    if (m_deck.isDiscarded())
        return {};
    if (!readWebSource)
        readWebSource = defaultWebSourceReader();
    QList<std::pair<QUrl, std::optional<QPointF>>> files;
    QList<std::pair<QUrl, std::optional<QPointF>>> pages;
    for (qsizetype n = 0; n < urls.size(); ++n) {
        const QUrl& url = urls[n];
        // Example: with at=(100,50) and three URLs, the targets are (100,50), (440,50) and
        // (780,50). n counts refused addresses too, so a refused address leaves a gap in the row.
        const std::optional<QPointF> target
            = at ? std::optional(*at + QPointF(double(n) * sourceSpacing, 0)) : std::nullopt;
        if (url.isLocalFile())
            files.append({ url, target });
        else if (isWebAddress(url))
            pages.append({ url, target });
        else // nothing but files and web pages is ever opened or fetched
            m_deck.tell(SourceReadError::unsupported().description());
    }
    QList<CancellationToken> started;
    // All files of one call share a single job and therefore a single token.
    if (!files.isEmpty())
        started.append(readFiles(std::move(files)));
    for (const auto& [url, target] : std::as_const(pages)) {
        const QString host = url.host();
        m_deck.tell(QStringLiteral("Reading ") + (host.isEmpty() ? QStringLiteral("the page") : host)
            + QStringLiteral("…"));
        // Each page gets its own job and token, so one slow fetch can be cancelled alone.
        started.append(readPage(url, target, readWebSource));
    }
    return started;
}

CancellationToken SourceImport::readPage(const QUrl& url, std::optional<QPointF> at, WebSourceReader reader)
{
    CancellationToken token;
    const CancellationToken ended = m_readsEnded;
    m_deck.readOffThread([url, at, reader = std::move(reader), token, ended]() -> SourceImportHost::Landing {
        // Checked before fetching, so a job that was queued before cancellation does no network
        // work.
        if (token.isCancelled() || ended.isCancelled())
            return {};
        Expected<SourceDoc, SourceReadError> read = reader(url, token);
        // Runs on the GUI thread after the fetch. The checks are repeated because cancellation or
        // discard may have happened while the page was being read.
        return [token, at, read = std::move(read)](SourceImport& import) {
            if (token.isCancelled() || import.m_deck.isDiscarded())
                return;
            if (read)
                import.addSource(*read, at);
            else
                import.m_deck.tell(described(read.error(), QStringLiteral("Couldn't load that page.")));
        };
    });
    return token;
}

// A PDF of many pages or a Word document read through a helper program can take seconds,
// so the files of one call are read in order on a worker and added together.
CancellationToken SourceImport::readFiles(QList<std::pair<QUrl, std::optional<QPointF>>> files)
{
    CancellationToken token;
    const CancellationToken ended = m_readsEnded;
    m_deck.readOffThread([files = std::move(files), token, ended]() -> SourceImportHost::Landing {
        QList<Expected<SourceDoc, SourceReadError>> reads;
        for (const auto& [url, at] : files) {
            // Cancelling between files drops every read made so far, not only the remaining ones.
            if (token.isCancelled() || ended.isCancelled())
                return {};
            reads.append(SourceReader::readFile(url.toLocalFile(), token));
        }
        // files is captured again so that index i pairs each read with its URL and target; both
        // lists have the same length because the loop returns early only with nothing.
        return [files, token, reads = std::move(reads)](SourceImport& import) {
            for (qsizetype i = 0; i < reads.size(); ++i) {
                if (token.isCancelled() || import.m_deck.isDiscarded())
                    return;
                if (reads[i]) {
                    import.addSource(*reads[i], files[i].second);
                } else {
                    const QString name = files[i].first.fileName();
                    import.m_deck.tell(described(
                        reads[i].error(), QStringLiteral("Couldn't read ") + name + QStringLiteral(".")));
                }
            }
        };
    });
    return token;
}

void SourceImport::pasteAsSource()
{
    if (m_deck.isDiscarded())
        return;
    const QClipboard* clipboard = QGuiApplication::clipboard();
    // A missing clipboard is treated like an empty one.
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    const QString text = data && data->hasText() ? data->text() : QString();
    const QList<QUrl> urls = data && data->hasUrls() ? data->urls() : QList<QUrl> {};

    const QString trimmed = text.trimmed();
    // StrictMode and the trimmed whole text mean only a clipboard that is a single address is
    // fetched as a page.
    const QUrl address(trimmed, QUrl::StrictMode);
    if (address.isValid() && address.scheme().startsWith(QLatin1String("http"), Qt::CaseInsensitive)) {
        importSources({ address });
        return;
    }
    // Text takes priority over URLs unless the text merely lists those same URLs.
    if (!text.isEmpty() && !textNamesUrls(text, urls)) {
        const Expected<SourceDoc, SourceReadError> pasted = SourceReader::readPasted(text);
        if (pasted)
            addSource(*pasted);
        else
            m_deck.tell(described(pasted.error(), QStringLiteral("Nothing to paste.")));
        return;
    }
    // Addresses other than files and web pages are refused inside importSources with a notice.
    if (!urls.isEmpty()) {
        importSources(urls);
        return;
    }
    m_deck.tell(QStringLiteral("Copy some text, a link or a file first."));
}

void SourceImport::presentAddSource()
{
    if (m_deck.isDiscarded())
        return;
    const QList<QUrl> chosen = m_deck.host().chooseSourceFiles();
    // Discard is checked again because the session may have been discarded while the file chooser
    // was open.
    if (!chosen.isEmpty() && !m_deck.isDiscarded())
        importSources(chosen);
}

// MARK: Source cards

void SourceImport::submitRootQuietly(const QString& text)
{
    m_deck.startProject(text, true);
}

void SourceImport::addSource(const SourceDoc& document, std::optional<QPointF> at)
{
    if (m_deck.isDiscarded())
        return;
    // Example: a deck without a starting card and a document named "notes.pdf" gets the starting
    // card "Thinking with “notes.pdf”".
    if (!m_deck.project().root())
        submitRootQuietly(QStringLiteral("Thinking with “") + document.name + QStringLiteral("”"));
    const std::optional<Card> root = m_deck.project().root();
    // If startProject made no starting card, nothing is added.
    if (!root)
        return;

    Card card;
    card.id = QUuid::createUuid();
    card.kind = CardKind::Evidence;
    card.origin = CardOrigin::Source;
    card.title = document.name;
    card.body = SourceReader::lead(document);
    card.parentID = root->id;
    card.branch = m_deck.edits().nextRootBranch();
    card.depth = 1;
    card.width = CardGeometry::width;
    card.height = CardGeometry::defaultHeight;
    card.createdAt = m_deck.clock().now();
    card.sourceDoc = document;
    // The card is measured before placement, so placeFree works with the size the measurement
    // leaves.
    m_deck.edits().measureEdited(card, false);

    // Example: a starting card at (0,0) sized 300×200 gives the point (720,-160).
    const QPointF near
        = at.value_or(QPointF(root->x + root->width + besideRootX, root->y + root->height / 2 - besideRootY));
    // Pending slot rectangles are reserved so the card does not land on slots of deals still in
    // flight.
    const QPointF corner = CardLayout::placeFree(
        near, QSizeF(card.width, card.height), m_deck.project(), m_deck.dealingSlots().pendingRects(), {});
    card.x = corner.x();
    card.y = corner.y();
    m_deck.changeDeck(QStringLiteral("Add Source"), [&](Project& deck) {
        // The serial is allocated inside the change, so it belongs to the same undo step.
        card.serial = deck.allocateSerial();
        deck.cards.insert(card.id, card);
    });

    m_deck.focusOn(card.id);
    const auto shown = [](const QRectF& frame) {
        return frame.adjusted(-visibilityMargin, -visibilityMargin, visibilityMargin, visibilityMargin);
    };
    m_deck.navigator().ensureVisible(shown(card.frame()), true);
    // Dealing happens before the tidy so that the tidy already accounts for the new slots.
    dealFromSource(card.id);
    // The tidy that the new card and its slots call for may move the card into the
    // tree's order; it runs now, so the camera ends on the card where it will stay.
    m_deck.tidy(true);
    // The view is scrolled a second time only when the tidy actually moved the card.
    if (const Card* placed = m_deck.project().cards.find(card.id); placed && placed->frame() != card.frame())
        m_deck.navigator().ensureVisible(shown(placed->frame()), true);
}

// MARK: Dealing from a source

void SourceImport::dealFromSource(const QUuid& sourceID)
{
    if (m_deck.isDiscarded())
        return;
    const Card* found = m_deck.project().cards.find(sourceID);
    // An unknown id, or a card without a document, deals nothing.
    if (!found || !found->sourceDoc)
        return;
    // Copied because the deck changes that follow may invalidate the pointer.
    const Card source = *found;
    // refuseUnready reacts to the error itself, so this only stops.
    if (m_deck.refuseUnready())
        return;

    QList<QRectF> reserved = m_deck.dealingSlots().pendingRects();
    QList<PendingSlot> hand;
    QList<QUuid> ids;
    // Each slot's rectangle joins reserved, so the next placeChild avoids it and the three slots
    // get distinct places.
    for (int index = 0; index < sourceHandSize; ++index) {
        const QPointF corner = CardLayout::placeChild(
            source, PendingSlot::size, source.branch, m_deck.project(), reserved, std::nullopt);
        PendingSlot slot;
        slot.id = QUuid::createUuid();
        slot.kind = PendingSlot::FromSource { sourceID, index };
        slot.parentID = sourceID;
        slot.branch = source.branch;
        slot.rect = QRectF(corner, PendingSlot::size);
        slot.label = index == 0 ? QStringLiteral("Thinking with this source…") : QString();
        slot.showsError = index == 0;
        slot.createdAt = m_deck.clock().now();
        reserved.append(slot.rect);
        ids.append(slot.id);
        hand.append(slot);
    }
    m_deck.runAnimated(Motion::easeOut(0.25),
        [&] { m_deck.dealingSlots().state().setPending(m_deck.dealingSlots().state().pending() + hand); });

    // The job works from this copy of the deck, so edits made during the deal do not reach it.
    const Project snapshot = m_deck.project();
    const Dealer dealer = m_deck.makeDealer(false);
    m_deck.trackSourceSlots(
        ids, [dealer, snapshot, sourceID, ids](const CancellationToken& token) -> SourceImportHost::Landing {
            Expected<GeneratedDeal, AIError> dealt = dealer.dealFromSource(snapshot, sourceID, {}, token);
            if (!dealt)
                return [ids, error = dealt.error()](
                           SourceImport& import) { import.m_deck.dealingSlots().fail(ids, error); };
            return [ids, sourceID, deal = *dealt](
                       SourceImport& import) { import.finishSourceDeal(deal, sourceID, ids); };
        });
}

void SourceImport::finishSourceDeal(
    const GeneratedDeal& deal, const QUuid& sourceID, const QList<QUuid>& slotIDs)
{
    const QSet<QUuid> ids(slotIDs.begin(), slotIDs.end());
    const Card* sourceFound = m_deck.project().cards.find(sourceID);
    const bool anyPending = std::any_of(m_deck.dealingSlots().state().pending().begin(),
        m_deck.dealingSlots().state().pending().end(),
        [&](const PendingSlot& slot) { return ids.contains(slot.id); });
    // The slots are dropped without a change if the session was discarded, the source card is
    // gone, or none of the hand's slots is still pending.
    if (m_deck.isDiscarded() || !sourceFound || !anyPending) {
        m_deck.dealingSlots().removeSlots(ids);
        return;
    }
    const Card source = *sourceFound;

    QList<GeneratedCard> cards = deal.cards;
    // Evidence cards that name no source of their own are credited to the source card's title.
    for (GeneratedCard& card : cards) {
        if (card.kind == CardKind::Evidence && !card.source)
            card.source = source.title;
    }
    // Cards are placed into a copy, and changeTo installs that copy as a single "Deal from Source"
    // step.
    Project after = m_deck.project();
    const QList<QUuid> placed = m_deck.placeHand(cards, slotIDs, source, after);
    // A reply without a card for any remaining slot makes no empty undo step.
    if (!placed.isEmpty())
        m_deck.changeTo(std::move(after), QStringLiteral("Deal from Source"));
    // Called even when nothing was placed, so the hand's slots still go away.
    m_deck.arriveHand(placed, source.center(), slotIDs);
}

} // namespace qh
