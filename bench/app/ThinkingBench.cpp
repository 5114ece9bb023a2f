#include "../ThreadClock.h"
#include "app/Session/SessionStage.h"

#include "BigDeck.h"
#include "Context/CardRevision.h"
#include "Context/ContextCompiler.h"
#include "Context/StalenessCheck.h"
#include "Design/Theme/DeckTheme.h"
#include "Session/PreparedDeck.h"
#include "Session/ProjectSession.h"
#include "Session/SessionHost.h"
#include "Session/SessionNavigator.h"
#include "Session/SessionThinking.h"
#include "Thinking/ContextPage.h"
#include "Thinking/HarnessSheet.h"
#include "support/ManualClock.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

namespace qh {
namespace {

using bench::bigDeck;
using bench::threadSeconds; // processor time, so that the ratios hold on a busy machine

class ThinkingHost final : public SessionHost {
public:
    ProjectStore* store() const override { return nullptr; }
    void setSummaries(QList<ProjectSummary>) override { }
    bool reduceMotion() const override { return true; }
    std::shared_ptr<const AIProvider> makeProvider(bool) const override { return nullptr; }
};

// 10,000 cards, every twentieth an answer that stands on the card before it, and each
// of those cards edited since: 500 answers need review.
Project staleDeck()
{
    Project deck = bigDeck(10'000);
    const QList<Card> cards = deck.sortedCards();
    ContextRequest request;
    request.cardID = cards[10].id;
    const ContextReceipt compiled = ContextCompiler::compile(deck, request).receipt;
    for (int i = 10; i < cards.size(); i += 20) {
        const Card& source = cards[i - 1];
        ContextReceipt receipt = compiled;
        receipt.dependencies = { ContextDependency { source.id, CardRevision::of(source) } };
        deck.cards.update(cards[i].id, [&](Card& c) { c.contextReceipt = receipt; });
        deck.cards.update(source.id, [](Card& c) { c.title += QStringLiteral(", edited"); });
    }
    return deck;
}

// The review list of a large deck against one staleness check over every card (the
// floor, measured in the same run). Target: ratio <= 1.3.
void BM_ReviewListAgainstOneCheck(benchmark::State& state)
{
    ThinkingHost host;
    ManualClock clock;
    ProjectSession session(staleDeck(), host, clock);
    double listing = 0;
    double floor = 0;
    qsizetype listed = 0;
    const auto list = [&] {
        const double start = threadSeconds();
        listed = session.thinking().cardsNeedingReview().size();
        listing += threadSeconds() - start;
    };
    const auto checkAll = [&] {
        const double start = threadSeconds();
        StalenessCheck check(session.project());
        qsizetype stale = 0;
        for (const Card& card : session.project().cards)
            stale += check.of(card).isEmpty() ? 0 : 1;
        benchmark::DoNotOptimize(stale);
        floor += threadSeconds() - start;
    };
    // The deck's index is built once for both, before the timing; then each goes first
    // in turn, so that neither gains from the other's warm caches.
    list();
    checkAll();
    listing = floor = 0;
    bool listFirst = true;
    for (auto _ : state) {
        if (listFirst) {
            list();
            checkAll();
        } else {
            checkAll();
            list();
        }
        listFirst = !listFirst;
    }
    if (listed != 500)
        state.SkipWithError("the deck should have 500 answers needing review");
    state.counters["ratio"] = listing / floor;
}
BENCHMARK(BM_ReviewListAgainstOneCheck)->Unit(benchmark::kMillisecond)->Iterations(40);

// The context page of that deck rebuilt after a change, with the preview on and the
// context text open, against one compile of the same request (the floor). Target:
// ratio <= 2.5.
void BM_ContextPageAfterAChange(benchmark::State& state)
{
    ThinkingHost host;
    ManualClock clock;
    ProjectSession session(staleDeck(), host, clock);
    const Card answer = session.project().sortedCards()[400];
    session.navigator().reveal(answer.id, false);
    HarnessSheet sheet(session, HarnessPanel::Context, DeckTheme::paperLight());
    sheet.resize(900, 760);
    sheet.state().previewContext = true;
    auto* page = qobject_cast<ContextPage*>(sheet.page());
    if (!page) {
        state.SkipWithError("no context page");
        return;
    }
    for (QAbstractButton* button : page->findChildren<QAbstractButton*>()) {
        if (button->text() == QStringLiteral("Read the current context"))
            button->setChecked(true);
    }
    ContextRequest request;
    request.operation = ContextOperation::Explore;
    request.cardID = answer.id;
    request.budget = 8000;
    double rebuilt = 0;
    double floor = 0;
    int round = 0;
    // Each side follows a change of its own, so that both compile a deck nothing has
    // indexed yet (the deck's index is shared by every compile of the same deck), and
    // each goes first in turn.
    const auto edit = [&] {
        SessionStage::change(session, QStringLiteral("Edit Card"), [&](Project& deck) {
            deck.cards.update(answer.id, [&](Card& c) { c.notes = QStringLiteral("Note %1").arg(++round); });
        });
    };
    const auto rebuild = [&] {
        edit();
        const double start = threadSeconds();
        page->refresh();
        rebuilt += threadSeconds() - start;
    };
    const auto compileOnce = [&] {
        edit();
        const double start = threadSeconds();
        benchmark::DoNotOptimize(ContextCompiler::compile(session.project(), request));
        floor += threadSeconds() - start;
    };
    bool pageFirst = true;
    for (auto _ : state) {
        if (pageFirst) {
            rebuild();
            compileOnce();
        } else {
            compileOnce();
            rebuild();
        }
        pageFirst = !pageFirst;
    }
    state.counters["ratio"] = rebuilt / floor;
}
BENCHMARK(BM_ContextPageAfterAChange)->Unit(benchmark::kMillisecond)->Iterations(10);

// Opening the sheet on the review page of that deck, for the record.
void BM_OpenSheetOnReview(benchmark::State& state)
{
    ThinkingHost host;
    ManualClock clock;
    ProjectSession session(staleDeck(), host, clock);
    for (auto _ : state) {
        HarnessSheet sheet(session, HarnessPanel::Review, DeckTheme::paperLight());
        sheet.resize(900, 760);
        benchmark::DoNotOptimize(sheet.grab());
    }
}
BENCHMARK(BM_OpenSheetOnReview)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
} // namespace qh
