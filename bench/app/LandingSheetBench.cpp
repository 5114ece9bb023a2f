/*
 * Benchmarks for a long landing document and for site icons on a large table. The sheet case times
 * building a LandingLayer over a session whose open landing is a roughly 20,000-word document. It
 * compares that with one MarkdownLayout of the same text at width 508. The print case writes the
 * document to a PDF in a temporary folder. The icon case builds a 10,000-card canvas with up to 50
 * visible cards citing one site, and compares the frame after Favicons::place with a frame after
 * the image cache is cleared. Each ratio comes from secondsOf, run after the framework's loop on
 * the same closures.
 */
#include "BigDeck.h"
#include "Canvas/CanvasWidget.h"
#include "Design/Theme/DeckTheme.h"
#include "Faces/Favicons.h"
#include "Landing/LandingDocument.h"
#include "Landing/LandingLayer.h"
#include "Markdown/MarkdownBlocks.h"
#include "Markdown/MarkdownLayout.h"
#include "Session/CameraMath.h"
#include "Session/PreparedDeck.h"
#include "Session/ProjectSession.h"
#include "Session/SessionHost.h"
#include "Session/SessionLandings.h"
#include "Session/SessionNavigator.h"
#include "Sources/WebFetcher.h"
#include "support/ManualClock.h"
#include "support/OnDemandRunner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPrinter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace qh {
namespace {

// A session host with no store, no provider and reduced motion, so a ProjectSession can be built
// without the application; setSummaries discards its argument.
class SheetBenchHost final : public SessionHost {
public:
    ProjectStore* store() const override { return nullptr; }
    void setSummaries(QList<ProjectSummary>) override { }
    bool reduceMotion() const override { return true; }
    std::shared_ptr<const AIProvider> makeProvider(bool) const override { return nullptr; }
};

// About 20,000 words of headings, paragraphs with marks and bullet lists.
QString longDocument()
{
    QString text;
    // Stops once the text passes 120,000 characters, about 20,000 words at six characters a word.
    // Each section adds a heading, four paragraphs of a sentence repeated three times, and a
    // three-item list.
    for (int section = 0; text.size() < 20000 * 6; ++section) {
        text += QStringLiteral("## Section %1\n\n").arg(section);
        for (int p = 0; p < 4; ++p)
            text += QStringLiteral("The pilot **shares** the cooking between households, keeps the cost "
                                   "*low* and asks each guest one question about the street they live on. ")
                        .repeated(3)
                + QStringLiteral("\n\n");
        text += QStringLiteral("- Cook in turns\n- Share the cost\n- Meet every fortnight\n\n");
    }
    return text;
}

Landing longLanding()
{
    Landing landing;
    landing.id = QUuid::createUuid();
    landing.title = QStringLiteral("Neighbourhood dinner pilot");
    landing.kind = QStringLiteral("Experiment plan");
    landing.markdown = longDocument();
    landing.createdAt = QDateTime::currentDateTimeUtc();
    return landing;
}

// Average seconds per call over the given number of calls; with times of zero the division gives
// NaN.
double secondsOf(const std::function<void()>& work, int times)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < times; ++i)
        work();
    return timer.nsecsElapsed() / 1e9 / times;
}

// Opening the landing sheet on a 20,000-word document, over one MarkdownLayout of it at
// the reader's 508 points (the floor, measured in the same run). ratio <= 1.3.
void BM_OpenLandingSheetOnALongDocument(benchmark::State& state)
{
    const Landing landing = longLanding();
    Project deck = bench::bigDeck(3);
    deck.landings = QList<Landing> { landing };
    SheetBenchHost host;
    ManualClock clock;
    ProjectSession session(std::move(deck), host, clock);
    // Set once, outside the timed closure, so every LandingLayer made in open finds the long
    // landing already open.
    session.landings().setOpenLanding(landing.id);
    const DeckTheme& theme = DeckTheme::paperLight();
    const auto open = [&] {
        LandingLayer layer(session, theme, {});
        layer.resize(1280, 800);
        // Reading the sheet's card rect gives the compiler a result it must keep.
        benchmark::DoNotOptimize(layer.sheet()->cardRect());
    };
    const auto floor = [&] {
        // The floor lays out the same markdown once at width 508, the reader's width.
        MarkdownLayout layout(MarkdownBlocks(landing.markdown), theme, 14, 508);
        benchmark::DoNotOptimize(layout.height());
    };
    // One untimed call of each first, so first-use costs fall outside both measurements.
    open();
    floor(); // warm
    for (auto _ : state)
        open();
    // Five calls each, after the loop, so the ratio does not depend on how many iterations the
    // framework ran.
    const double floorSeconds = secondsOf(floor, 5);
    const double measured = secondsOf(open, 5);
    state.counters["floor_ms"] = floorSeconds * 1e3;
    state.counters["ratio"] = measured / floorSeconds;
}
BENCHMARK(BM_OpenLandingSheetOnALongDocument)->Unit(benchmark::kMillisecond)->Iterations(5);

// Printing the same document to a PDF file, for the record.
void BM_PrintLandingToPdf(benchmark::State& state)
{
    const Landing landing = longLanding();
    // Every iteration overwrites the same file; QTemporaryDir removes the folder when it goes out
    // of scope.
    QTemporaryDir folder;
    for (auto _ : state) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(folder.filePath(QStringLiteral("landing.pdf")));
        LandingDocument::print(landing, printer);
    }
}
BENCHMARK(BM_PrintLandingToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

const QSize iconBenchView(1920, 1080);

// A table of 10,000 cards, 50 of them in view citing one site.
struct CitedTable {
    // The resolver always fails with "offline" and both address checks return false, so nothing is
    // fetched from the network; the runner holds queued work until runAll.
    CitedTable()
        : favicons(QUrl(QStringLiteral("https://icons.invalid")),
            WebFetcher(
                [](const QString&) -> Expected<QList<QHostAddress>, QString> {
                    return Unexpected(QStringLiteral("offline"));
                },
                [](const QHostAddress&) { return false; }, [](const QHostAddress&) { return false; }, {}),
            runner)
    {
        Project deck = bench::bigDeck(10000);
        // Zoom 0.5, centred 400 by 300 past the origin of the card with serial 5000 if there is
        // one; otherwise the camera stays at the world origin.
        Camera camera { 0, 0, 0.5 };
        for (const Card& card : deck.cards)
            if (card.serial == 5000)
                camera = Camera { card.x + 400, card.y + 300, 0.5 };
        const QRectF seen = CameraMath::visibleWorldRect(camera, QSizeF(iconBenchView));
        int cited = 0;
        // Counts every card whose frame meets the visible rect; the bool adds as 0 or 1.
        for (const Card& card : deck.cards)
            inView += card.frame().intersects(seen);
        // Cites the first 50 visible cards in key order, each with its own cited.org page, so all
        // share one site and one icon.
        for (const QUuid& id : deck.cards.keys()) {
            if (cited == 50)
                break;
            if (!deck.cards.find(id)->frame().intersects(seen))
                continue;
            ++cited;
            deck.cards.update(id, [&](Card& card) {
                card.webSources
                    = QList<WebSource> { { QStringLiteral("https://cited.org/%1").arg(card.serial),
                        QStringLiteral("Page"), QStringLiteral("cited.org"), {}, {} } };
            });
        }
        citedCards = cited;
        session = std::make_unique<ProjectSession>(std::move(deck), host, clock);
        session->navigator().resizeViewport(QSizeF(iconBenchView));
        session->navigator().placeCamera(camera);
        canvas = std::make_unique<CanvasWidget>(*session);
        canvas->resize(iconBenchView);
        canvas->setFavicons(&favicons);
        image = QImage(iconBenchView, QImage::Format_RGB32);
        frame();
        runner.runAll(); // the one fetch fails offline: monograms until an icon is placed
        // Handles pending events before any timing starts.
        QCoreApplication::processEvents();
    }
    // Renders the whole canvas into the shared 1920 by 1080 image; both the timed closure and the
    // floor use it.
    void frame() { canvas->render(&image); }

    SheetBenchHost host;
    ManualClock clock;
    OnDemandRunner runner;
    Favicons favicons;
    std::unique_ptr<ProjectSession> session;
    std::unique_ptr<CanvasWidget> canvas;
    QImage image;
    int citedCards = 0;
    int inView = 0;
};

// The frame after a site's icon arrives for 50 of 10,000 cards, over a frame that paints
// the faces in view afresh (the floor, measured in the same run). ratio <= 1.5.
void BM_SiteIconArrivesForFiftyCards(benchmark::State& state)
{
    CitedTable table;
    QImage icons[2] { QImage(16, 16, QImage::Format_ARGB32_Premultiplied),
        QImage(16, 16, QImage::Format_ARGB32_Premultiplied) };
    icons[0].fill(Qt::red);
    icons[1].fill(Qt::blue);
    int turn = 0;
    const auto arrive = [&] {
        // Turn is incremented first, so the first call places blue and the calls then alternate,
        // each placing an icon unlike the last.
        table.favicons.place(QStringLiteral("cited.org"), icons[++turn % 2]);
        table.frame();
    };
    const auto repaintAll = [&] {
        // Clearing the image cache makes the next frame paint every face in view afresh, which is
        // the floor.
        table.canvas->imageCache().clear();
        table.frame();
    };
    arrive();
    for (auto _ : state)
        arrive();
    // Ten calls each, after the loop; the target is measured over floor of 1.5 or less.
    const double floor = secondsOf(repaintAll, 10);
    const double measured = secondsOf(arrive, 10);
    state.counters["cited_cards"] = table.citedCards;
    state.counters["cards_in_view"] = table.inView;
    state.counters["floor_ms"] = floor * 1e3;
    state.counters["ratio"] = measured / floor;
}
BENCHMARK(BM_SiteIconArrivesForFiftyCards)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qh
