/*
 * Tests how a session adds source cards: importing files and web addresses, pasting from the
 * clipboard, and dealing three model-written cards from a source into pending slots. SourcesTest
 * opens a deck with a root at the origin and one hand-placed card far off, so layout leaves each
 * new placement where it was made. PageStub stands in for the web reader and counts its calls, and
 * cardJson with sourceReply builds the reply the scripted provider returns. Reads and model work
 * wait in host.runner until a test runs them, and processEvents then delivers their completions to
 * the session. One test swaps in a ThreadPoolRunner and a loopback HTTP server so the real fetcher
 * runs.
 */
#include "DealingTestSupport.h"
#include "app/Session/SessionStage.h"

#include "Faces/CardCommand.h"
#include "Session/SessionEdits.h"
#include "Session/SessionNavigator.h"
#include "Support/ThreadPoolRunner.h"
#include "core/Providers/LoopbackHttpServer.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>

#include <atomic>

namespace qh::sessiontest {
namespace {

// Long enough to count as readable text, unlike "Too short." or "  Storm gates  ", which the
// session refuses; the paste case expects its opening words as the card's title.
const QString longText = QStringLiteral(
    "The harbour closes its gates two hours before the storm tide turns, and the pilots keep watch.");

SourceDoc page(const QString& name)
{
    SourceDoc doc;
    doc.kind = SourceDoc::Kind::Web;
    doc.name = name;
    doc.location = QStringLiteral("https://example.org/") + name;
    doc.text = longText;
    return doc;
}

// A page reader that answers at once, counting its calls.
struct PageStub {
    // Shared so that every reader handed out, and every copy of one, counts into the same counter
    // the test reads, even after the stub itself is gone.
    std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
    // Succeeds by default; tests replace it with an Unexpected to make the fetch fail.
    Expected<SourceDoc, SourceReadError> answer = page(QStringLiteral("Storm report"));

    SourceImport::WebSourceReader reader() const
    {
        // Captures copies when reader() is called, so stub.answer must be set before that call to
        // take effect, as the cancellation test does.
        return [calls = calls, answer = answer](const QUrl&, const CancellationToken&) {
            ++*calls;
            return answer;
        };
    }
};

// One card of a model reply, with a single door; a missing source becomes JSON null rather than an
// absent key.
QString cardJson(const QString& kind, const QString& title, const std::optional<QString>& source)
{
    QJsonObject card { { "type", kind }, { "title", title }, { "body", "Body of " + title },
        { "ends", false }, { "sources", QJsonArray() },
        { "doors", QJsonArray { QJsonObject { { "label", "Why?" } } } } };
    // A null source leaves the dealt card's source empty, which the deal test reads through
    // value_or.
    card.insert("source", source ? QJsonValue(*source) : QJsonValue());
    return QString::fromUtf8(QJsonDocument(card).toJson(QJsonDocument::Compact));
}

QString sourceReply()
{
    // Three cards in this order; the deal test expects the first, which names no source, to carry
    // the source document's name, the second its own "Pilot handbook", and the question none.
    return "{\"cards\": [" + cardJson("evidence", "Gates close early", std::nullopt) + ","
        + cardJson("evidence", "Pilots keep watch", QStringLiteral("Pilot handbook")) + ","
        + cardJson("question", "Who opens them again?", std::nullopt) + "]}";
}

class SourcesTest : public DealingTest {
protected:
    // A starting card at the origin and one hand-placed card far away, so the tidy
    // leaves every placement as it was made.
    ProjectSession& openWithRoot(const QString& name = QStringLiteral("Harbour"))
    {
        // The first title becomes the root, the second the far card.
        Project deck = settledDeck(name, { "How should the harbour handle storms?", "Far card" });
        const QUuid rootID = deck.root()->id;
        for (const QUuid& id : deck.cards.keys()) {
            deck.cards.update(id, [&](Card& card) {
                // Centres the root on the origin, so x is minus half its width, and parks the far
                // card at (-4000, 3000), out of every placement's way.
                card.x = id == rootID ? -card.width / 2 : -4000;
                card.y = id == rootID ? -card.height / 2 : 3000;
            });
        }
        // Replaces any session already open.
        return open(deck);
    }

    // Writes into the test's temporary folder and returns the absolute path; the QFile closes, and
    // so flushes, as it goes out of scope.
    QString writeFile(const QString& name, const QString& text = longText)
    {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        return file.fileName();
    }

    // Sorted by serial, so index 0 is the source added first.
    QList<Card> sources() const
    {
        QList<Card> found;
        for (const Card& card : session->project().cards) {
            if (card.origin == CardOrigin::Source)
                found.append(card);
        }
        std::sort(
            found.begin(), found.end(), [](const Card& a, const Card& b) { return a.serial < b.serial; });
        return found;
    }

    // Empty when the session shows no notice.
    QString noticeText() const { return session->notice() ? session->notice()->text : QString(); }

    // The clipboard takes ownership of the data.
    void setClipboard(QMimeData* data) { QGuiApplication::clipboard()->setMimeData(data); }

    // Checks every pair of card frames and pending slot rects once, so a slot laid over a card
    // fails too.
    void expectNoOverlaps() const
    {
        QList<QRectF> rects;
        for (const Card& card : session->project().cards)
            rects.append(card.frame());
        for (const PendingSlot& slot : session->dealing().pending())
            rects.append(slot.rect);
        for (qsizetype i = 0; i < rects.size(); ++i)
            for (qsizetype j = i + 1; j < rects.size(); ++j)
                EXPECT_FALSE(rects[i].intersects(rects[j])) << i << " overlaps " << j;
    }
};

// MARK: Adding sources

TEST_F(SourcesTest, TwoFilesAndALinkLandAtThePointSpacedInListOrderThePageWhenItArrives)
{
    openWithRoot();
    // Without a configured model no slots are dealt.
    host.settings.configured = false; // no slots, so nothing but the sources takes room
    const QPointF p(2000, -1500);
    PageStub stub;
    // The two files share one read and the page gets another, so two tokens come back while the
    // notice names the page's host.
    const QList<CancellationToken> started = session->sources().importSources(
        { QUrl::fromLocalFile(writeFile("tides.txt")), QUrl::fromLocalFile(writeFile("gates.md")),
            QUrl(QStringLiteral("https://example.org/storm")) },
        p, stub.reader());
    EXPECT_EQ(started.size(), 2) << "one read for the files, one for the page";
    EXPECT_EQ(noticeText(), "Reading example.org…");
    EXPECT_TRUE(sources().isEmpty()) << "files are read off the GUI thread";

    // Runs only the file read; the page read stays queued, so only the two files appear.
    ASSERT_TRUE(host.runner.runNext());
    QCoreApplication::processEvents();
    QList<Card> added = sources();
    ASSERT_EQ(added.size(), 2);
    EXPECT_EQ(added[0].title, "Tides");
    EXPECT_EQ(added[0].center(), p);
    EXPECT_EQ(added[1].title, "Gates");
    // Centres step 340 apart in list order; with 300-wide cards that leaves 40 between frames.
    EXPECT_EQ(added[1].center(), p + QPointF(340, 0));

    // The page arrives last and takes the next spot, 680 from the point.
    answer();
    added = sources();
    ASSERT_EQ(added.size(), 3);
    EXPECT_EQ(added[2].title, "Storm report");
    EXPECT_EQ(added[2].center(), p + QPointF(680, 0));
    EXPECT_EQ(*stub.calls, 1);
    for (const Card& card : added) {
        EXPECT_EQ(card.kind, CardKind::Evidence);
        EXPECT_EQ(card.parentID, session->project().root()->id);
        EXPECT_EQ(card.depth, 1);
        EXPECT_EQ(card.width, 300);
        EXPECT_TRUE(card.sourceDoc);
        EXPECT_FALSE(card.body.isEmpty());
    }
    EXPECT_NE(added[0].branch, added[1].branch) << "each source opens a branch of its own";
    // Selection and focus end on the card added last.
    EXPECT_EQ(session->view().selection(), QSet<QUuid> { added[2].id });
    EXPECT_EQ(session->view().focusID(), added[2].id);
    // Each source was its own undo step, so three undos clear them all.
    for (int step = 0; step < 3; ++step) {
        EXPECT_EQ(session->undoStack().undoText(), "Add Source");
        session->undoStack().undo();
    }
    EXPECT_TRUE(sources().isEmpty());
}

TEST_F(SourcesTest, ASourceOnAnEmptyDeckStartsItQuietlyAndNamesOnlyAnUntitledDeck)
{
    // Uses typographic quotes around the source's title.
    const QString thought = QStringLiteral("Thinking with “Storm report”");
    struct Case {
        const char* name;
        QString expected;
    };
    // "New project" and "Untitled" count as untitled and take the provisional name; any other name
    // is kept.
    const Case cases[] = {
        { "New project", ProjectSession::provisionalName(thought) },
        { "Untitled", ProjectSession::provisionalName(thought) },
        { "Harbour plans", QStringLiteral("Harbour plans") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh empty deck for each case.
        open(Project::create(QUuid::createUuid(), QString::fromUtf8(c.name), clock.now()));
        session->sources().addSource(page(QStringLiteral("Storm report")));
        const std::optional<Card> root = session->project().root();
        ASSERT_TRUE(root);
        EXPECT_EQ(root->title, thought);
        // The started root is 380 wide, wider than the 300 of a source card.
        EXPECT_EQ(root->width, 380);
        EXPECT_EQ(root->center(), QPointF(0, 0));
        EXPECT_TRUE(root->body.isEmpty());
        EXPECT_EQ(session->project().name, c.expected);
        const QList<Card> added = sources();
        ASSERT_EQ(added.size(), 1);
        EXPECT_EQ(added[0].parentID, root->id);
        EXPECT_EQ(session->view().focusID(), added[0].id) << "the root takes no focus";
        // With the model set up, the source's three slots open as soon as it is added.
        EXPECT_EQ(session->dealing().pending().size(), 3) << "the source deals at once";
        EXPECT_EQ(session->undoStack().undoText(), "Add Source");
        session->undoStack().undo();
        EXPECT_TRUE(session->project().root());
        EXPECT_TRUE(sources().isEmpty());
        // Starting the deck is an undo step of its own, beneath adding the source.
        EXPECT_EQ(session->undoStack().undoText(), "Start Project");
        session->undoStack().undo();
        EXPECT_TRUE(session->project().cards.isEmpty());
    }
}

// On a deck the tidy lays out, the tidy may move the new card into the tree's order;
// the camera ends on the card where it then stays.
TEST_F(SourcesTest, TheCameraShowsTheSourceCardWhereTheTidyLeavesIt)
{
    // An empty deck, so the tidy lays the new card out.
    openEmpty();
    // Gives the view a size, so it has a visible rect to check.
    SessionStage::view(*session).setViewport({ 1000, 700 });
    session->sources().addSource(page(QStringLiteral("Storm report")));
    // Lets a queued tidy move the card before the camera is checked.
    QCoreApplication::processEvents(); // the tidy the change queued, if any is left
    const QList<Card> added = sources();
    ASSERT_EQ(added.size(), 1);
    EXPECT_TRUE(session->navigator().visibleWorldRect().contains(added[0].frame()))
        << added[0].frame().x() << ", " << added[0].frame().y() << " not in view";
}

TEST_F(SourcesTest, WithoutAPointASourceGoesBesideTheStartingCardClearOfCardsAndSlots)
{
    openWithRoot();
    const Card root = *session->project().root();
    session->sources().addSource(page(QStringLiteral("First report")));
    const QList<Card> first = sources();
    ASSERT_EQ(first.size(), 1);
    // With no point given, the source sits 420 right of the root's right edge and 260 above its
    // centre.
    EXPECT_EQ(first[0].center(), QPointF(root.frame().right() + 420, root.center().y() - 260));
    ASSERT_EQ(session->dealing().pending().size(), 3);
    session->sources().addSource(page(QStringLiteral("Second report")));
    EXPECT_EQ(sources().size(), 2);
    // The second source finds room for itself and three more slots without touching the first.
    EXPECT_EQ(session->dealing().pending().size(), 6);
    expectNoOverlaps();
}

TEST_F(SourcesTest, FailedReadsAndRefusedAddressesLeaveANoticeAndAddNothing)
{
    openWithRoot();
    // The notice for a scheme or file type the reader does not take.
    const QString cannotRead
        = QStringLiteral("Quillhaven can read PDFs, text, Markdown, Word and RTF files, and "
                         "web pages.");
    struct Case {
        const char* name;
        QUrl url;
        std::optional<SourceReadError> pageError;
        QString notice;
    };
    // The missing file's notice is left open, so that case only checks that some notice appears.
    const QList<Case> cases {
        { "unsupported file", QUrl::fromLocalFile(writeFile("chart.xyz")), {}, cannotRead },
        { "file with too little text", QUrl::fromLocalFile(writeFile("short.txt", "Too short.")), {},
            "There's no readable text in that." },
        { "missing file", QUrl::fromLocalFile(folder.filePath("gone.txt")), {}, {} },
        { "another scheme", QUrl("ftp://example.org/notes.txt"), {}, cannotRead },
        { "page refused", QUrl("https://example.org/a"), SourceReadError::fetch("HTTP 404"),
            "Couldn't load that page: HTTP 404" },
        { "page failed without words", QUrl("https://example.org/b"), SourceReadError::failure({}),
            "Couldn't load that page." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so each case sees only the notice it raised.
        session->setNotice(std::nullopt);
        PageStub stub;
        if (c.pageError)
            stub.answer = Unexpected(*c.pageError);
        session->sources().importSources({ c.url }, std::nullopt, stub.reader());
        answer();
        if (c.notice.isEmpty()) {
            EXPECT_FALSE(noticeText().isEmpty());
        } else {
            EXPECT_EQ(noticeText(), c.notice);
        }
        EXPECT_TRUE(sources().isEmpty());
        // Only the https cases reach the page reader; files, the ftp address and unsupported types
        // never call it.
        EXPECT_EQ(*stub.calls, c.pageError ? 1 : 0) << "only web pages are fetched";
    }
}

TEST_F(SourcesTest, APageWithoutAHostIsReadingThePage)
{
    openWithRoot();
    PageStub stub;
    // An address with no host names no host in the notice.
    session->sources().importSources({ QUrl(QStringLiteral("http:notes")) }, std::nullopt, stub.reader());
    EXPECT_EQ(noticeText(), "Reading the page…");
}

TEST_F(SourcesTest, APageThatArrivesAfterTheDeckWasDiscardedOrTheReadCancelledAddsNothing)
{
    openWithRoot();
    PageStub stub;
    session->sources().importSources({ QUrl("https://example.org/a") }, std::nullopt, stub.reader());
    // Discarded while the read is still queued.
    session->discard();
    session->setNotice(std::nullopt);
    answer();
    EXPECT_TRUE(sources().isEmpty());
    EXPECT_FALSE(session->notice());
    // The queued read is dropped before it calls the reader.
    EXPECT_EQ(*stub.calls, 0) << "a read not yet started never starts";
    // A discarded deck starts no further reads.
    EXPECT_TRUE(session->sources()
                    .importSources({ QUrl("https://example.org/b") }, std::nullopt, stub.reader())
                    .isEmpty());

    // A second session, after the discarded one.
    openWithRoot();
    stub.answer = Unexpected(SourceReadError::fetch("HTTP 500"));
    const QList<CancellationToken> started
        = session->sources().importSources({ QUrl("https://example.org/a") }, std::nullopt, stub.reader());
    ASSERT_EQ(started.size(), 1);
    // The read runs while the token stands; cancelling before its completion is delivered must
    // still silence the failure.
    host.runner.runNext(); // read while the token still stands
    started[0].cancel();
    session->setNotice(std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_FALSE(session->notice()) << "a cancelled read reports nothing";

    session->sources().importSources({ QUrl("https://example.org/b") }, std::nullopt, stub.reader());
    // Destroys the session with a read still queued.
    session.reset();
    answer(); // the answer finds no session and is dropped
}

// MARK: Pasting

TEST_F(SourcesTest, PastingTakesALinkThenTextThenFiles)
{
    const QString file = writeFile("minutes.txt");
    struct Case {
        const char* name;
        std::function<QMimeData*()> data;
        QString notice; // empty: a source card appears
        QString title;
    };
    // Makes a fresh QMimeData for each case, since the clipboard takes ownership of every one it
    // is given.
    const auto text = [](const QString& value) {
        return [value] {
            auto* data = new QMimeData;
            data->setText(value);
            return data;
        };
    };
    // An ftp address counts as text and is too short, while copied files win even when their path
    // is also copied as text.
    const QList<Case> cases {
        { "a long text", text(longText), {}, "The harbour closes its gates two hours before" },
        { "an ftp address is text, and short", text("ftp://example.org/a"),
            "There's no readable text in that.", {} },
        { "a few words", text("  Storm gates  "), "There's no readable text in that.", {} },
        { "only white space", text(" \n\t "), "There's no readable text in that.", {} },
        { "nothing", [] { return new QMimeData; }, "Copy some text, a link or a file first.", {} },
        { "copied files",
            [&] {
                auto* data = new QMimeData;
                data->setUrls({ QUrl::fromLocalFile(file) });
                return data;
            },
            {}, "Minutes" },
        { "copied files with their path as text",
            [&] {
                auto* data = new QMimeData;
                data->setUrls({ QUrl::fromLocalFile(file) });
                data->setText(file);
                return data;
            },
            {}, "Minutes" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh session per case, so no case sees another's card or notice.
        openWithRoot();
        setClipboard(c.data());
        session->sources().pasteAsSource();
        answer();
        const QList<Card> added = sources();
        if (c.notice.isEmpty()) {
            ASSERT_EQ(added.size(), 1);
            EXPECT_EQ(added[0].title, c.title);
        } else {
            EXPECT_TRUE(added.isEmpty());
            EXPECT_EQ(noticeText(), c.notice);
        }
    }
}

// A pasted address is the person's own: its host may be on their network, but a
// redirect may not lead there.
TEST_F(SourcesTest, APastedAddressIsReadThroughTheGuardedFetcher)
{
    // The first request gets a whole page, the second a redirect.
    test::LoopbackHttpServer server;
    server.enqueue(test::ScriptedReply::whole(200,
        "<html><head><title>Harbour log</title></head><body><p>" + longText.toUtf8() + "</p></body></html>",
        "text/html"));
    server.enqueue(test::ScriptedReply::redirect(302, server.url("/elsewhere")));
    // Real threads, so the fetch runs without the test stepping it; waitFor polls until the card
    // appears.
    ThreadPoolRunner pool;
    host.pool = &pool;
    openWithRoot();
    // No dealing, so the only card added is the source.
    host.settings.configured = false;

    auto* data = new QMimeData;
    // Surrounding white space is trimmed, and the notice names the loopback host.
    data->setText("  " + server.url("/log").toString() + "\n");
    setClipboard(data);
    session->sources().pasteAsSource();
    EXPECT_EQ(noticeText(), "Reading 127.0.0.1…");
    ASSERT_TRUE(test::waitFor([&] { return !sources().isEmpty(); }, 5000));
    ASSERT_EQ(sources().size(), 1);
    EXPECT_EQ(sources()[0].title, "Harbour log");
    EXPECT_EQ(sources()[0].sourceDoc->kind, SourceDoc::Kind::Web);

    auto* redirected = new QMimeData;
    redirected->setText(server.url("/moved").toString());
    setClipboard(redirected);
    session->sources().pasteAsSource();
    // Waits until the reading notice gives way to the outcome.
    EXPECT_TRUE(test::waitFor([&] { return !noticeText().startsWith("Reading"); }, 5000));
    EXPECT_TRUE(noticeText().startsWith("Couldn't load that page: ")) << noticeText().toStdString();
    EXPECT_EQ(sources().size(), 1);
    // One request for each paste: the redirect's target is never asked for.
    EXPECT_EQ(server.requests().size(), 2) << "the redirect is not followed";
    // Set back so the host stops pointing at the local pool before it is destroyed.
    host.pool = nullptr;
}

// MARK: Dealing from a source

TEST_F(SourcesTest, ASourceDealsThreeCardsIntoItsSlotsAsOneStep)
{
    openWithRoot();
    // Queues one reply for the deal and keeps the provider to count its calls.
    auto provider = script({ sourceReply() });
    session->sources().addSource(page(QStringLiteral("Storm report")));
    const Card source = sources().first();
    ASSERT_EQ(session->dealing().pending().size(), 3);
    const QList<PendingSlot> slots = session->dealing().pending();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Each slot names the source and its own index, 0 to 2.
        EXPECT_EQ(slots[i].kind, PendingSlot::Kind(PendingSlot::FromSource { source.id, i }));
        EXPECT_EQ(slots[i].parentID, source.id);
        EXPECT_EQ(slots[i].branch, source.branch);
        // Slots are 300 by 236, the width a dealt card takes.
        EXPECT_EQ(slots[i].rect.size(), QSizeF(300, 236));
        // Only the first slot carries the label and shows an error.
        EXPECT_EQ(slots[i].label, i == 0 ? "Thinking with this source…" : "");
        EXPECT_EQ(slots[i].showsError, i == 0);
    }
    expectNoOverlaps();
    // A source deals with the ordinary model, not the deep one.
    EXPECT_EQ(host.askedDeep.last(), false);

    answer();
    ASSERT_EQ(provider->calls.size(), 1);
    EXPECT_TRUE(session->dealing().pending().isEmpty());
    EXPECT_EQ(session->undoStack().undoText(), "Deal from Source");
    const QStringList expectedSources { "Storm report", "Pilot handbook", "" };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Card* card = session->project().cards.find(slots[i].id);
        ASSERT_TRUE(card) << "a card takes its slot's id";
        EXPECT_EQ(card->parentID, source.id);
        EXPECT_EQ(card->depth, source.depth + 1);
        EXPECT_EQ(card->branch, source.branch);
        EXPECT_EQ(card->origin, CardOrigin::Ai);
        EXPECT_EQ(card->width, 300);
        // Each card lands at its slot's top-left.
        EXPECT_EQ(card->frame().topLeft(), slots[i].rect.topLeft());
        EXPECT_EQ(card->source.value_or(QString()), expectedSources[i]);
        EXPECT_EQ(card->dealer, DealerProfile::quill().name);
        const CardEntrance fresh = session->dealing().fresh().value(card->id);
        // Cards enter from the source's centre, staggered by index: 0, 0.09 and 0.18.
        EXPECT_EQ(fresh.from, source.center());
        EXPECT_DOUBLE_EQ(fresh.delay, i * 0.09);
    }
    // One undo removes all three, leaving the root, the far card and the source.
    session->undoStack().undo();
    EXPECT_EQ(session->project().cards.size(), 3);
    EXPECT_EQ(session->undoStack().undoText(), "Add Source");
}

TEST_F(SourcesTest, ACardMovedOntoASlotSendsItsDealtCardBesideTheSource)
{
    openWithRoot();
    script({ sourceReply() });
    session->sources().addSource(page(QStringLiteral("Storm report")));
    const QList<PendingSlot> slots = session->dealing().pending();
    const QUuid farID = cardTitled(session->project(), "Far card").id;
    // Moves the far card onto the first slot before the reply arrives.
    SessionStage::change(*session, QStringLiteral("Move"), [&](Project& deck) {
        deck.cards.update(farID, [&](Card& card) {
            card.x = slots[0].rect.x();
            card.y = slots[0].rect.y();
        });
    });
    answer();
    const Card* moved = session->project().cards.find(slots[0].id);
    ASSERT_TRUE(moved);
    // The first dealt card moves off the far card; the other slots still get their own places.
    EXPECT_NE(moved->frame().topLeft(), slots[0].rect.topLeft());
    EXPECT_FALSE(moved->frame().intersects(session->project().cards.find(farID)->frame()));
    EXPECT_EQ(session->project().cards.find(slots[1].id)->frame().topLeft(), slots[1].rect.topLeft());
}

TEST_F(SourcesTest, ADealWhoseSlotsWentOrWhoseSourceWentPlacesNothing)
{
    openWithRoot();
    session->sources().addSource(page(QStringLiteral("Storm report")));
    const QList<PendingSlot> slots = session->dealing().pending();
    // Dismissing the middle slot takes the whole deal.
    session->dismissSlot(slots[1].id);
    EXPECT_TRUE(session->dealing().pending().isEmpty())
        << "dismissing one slot of a source deal takes all three";
    answer();
    EXPECT_EQ(session->undoStack().undoText(), "Add Source");
    // The root, the far card and the source, with no deal placed.
    EXPECT_EQ(session->project().cards.size(), 3);

    const QUuid sourceID = sources().first().id;
    // Deals again by hand from the same source.
    session->sources().dealFromSource(sourceID);
    EXPECT_EQ(session->dealing().pending().size(), 3);
    // Deleting the source while its deal is pending drops the slots.
    session->edits().deleteCards({ sourceID });
    answer();
    EXPECT_TRUE(session->dealing().pending().isEmpty());
    EXPECT_EQ(session->project().cards.size(), 2);
    EXPECT_EQ(session->undoStack().undoText(), "Delete Card");
}

TEST_F(SourcesTest, OnlyASourceCardWithAModelDeals)
{
    openWithRoot();
    // Neither the root nor an unknown id deals.
    session->sources().dealFromSource(session->project().root()->id);
    session->sources().dealFromSource(QUuid::createUuid());
    EXPECT_TRUE(session->dealing().pending().isEmpty());

    host.settings.configured = false;
    session->sources().addSource(page(QStringLiteral("Storm report")));
    EXPECT_EQ(sources().size(), 1) << "the source is added all the same";
    EXPECT_TRUE(session->dealing().pending().isEmpty());
    // Without a model the session asks for a key and opens the model settings once.
    EXPECT_TRUE(session->dealing().needsKey());
    EXPECT_EQ(host.openedSettings, QList<SessionHost::SettingsPage> { SessionHost::SettingsPage::Model });
}

TEST_F(SourcesTest, TheCardsOwnActionAndARetryDealAgain)
{
    openWithRoot();
    host.settings.configured = false;
    session->sources().addSource(page(QStringLiteral("Storm report")));
    host.settings.configured = true;
    const Card source = sources().first();
    // The first deal fails on a busy server and the retry gets the good reply.
    script({ Reply(AIError::server(QStringLiteral("busy"))), sourceReply() });

    // Runs the deal through the card's own command.
    CardCommand command;
    command.command = CommandID::DealFromSource;
    command.input.cards = { source.id };
    EXPECT_TRUE(command.apply(*session));
    ASSERT_EQ(session->dealing().pending().size(), 3);
    answer();
    // The failure keeps all three slots, marking the first with the error.
    ASSERT_EQ(session->dealing().pending().size(), 3) << "a failure stays on the slots";
    EXPECT_TRUE(session->dealing().pending().first().error);

    // Retrying the first slot's id deals again, now answered by the second reply.
    session->retry(session->dealing().pending().first().id);
    answer();
    EXPECT_TRUE(session->dealing().pending().isEmpty());
    EXPECT_EQ(session->project().children(source.id).size(), 3);
}

} // namespace
} // namespace qh::sessiontest
