#include "DeckExport/FilmPainter.h"

#include "DeckExport/ReplayFrame.h"
#include "app/Design/PixelProbe.h"
#include "core/TestDecks.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

Project spreadDeck()
{
    Project deck = test::deckOf({});
    for (int i = 1; i <= 5; ++i) {
        Card card = test::cardAt(i, i == 1 ? std::nullopt : std::optional<qint64>(i == 5 ? 3 : 1));
        card.origin = i == 1 ? CardOrigin::Root : CardOrigin::Ai;
        card.x = (i - 1) * 420;
        card.y = (i % 2) * 300;
        card.width = 300;
        card.height = 200;
        card.branch = i;
        deck.cards.insert(card.id, card);
    }
    return deck;
}

// The mean colour distance of two frames, over every pixel.
double meanDistance(const QImage& a, const QImage& b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            sum += test::distance(a.pixel(x, y), b.pixel(x, y));
    return sum / (double(a.width()) * a.height());
}

// The film's painter keeps images of the shown cards; its frames must still be the
// frames ReplayFrame paints, through every entrance, rest and change of scale.
TEST(FilmPainter, PaintsWhatTheFrameViewPaints)
{
    const Project deck = spreadDeck();
    const DeckTheme& theme = DeckTheme::paperDark();
    const ReplayPlan plan = ReplayPlan::make(deck);
    FilmPainter painter(deck, plan, theme, ConnectionStyle::Ink);
    int compared = 0;
    for (const ReplayPlan::Step& step : plan.steps) {
        const QImage film = painter.paint(step);
        if (step.entering && step.progress != 0.5 && step.card != 0)
            continue; // a few entrance frames are enough
        ReplayFrame frame;
        frame.project = deck;
        for (int i = 0; i < step.shown; ++i)
            frame.shown.insert(plan.order.at(i).id);
        if (step.entering)
            frame.entering = plan.order.at(step.card).id;
        frame.progress = step.progress;
        frame.camera = step.camera;
        frame.theme = theme;
        frame.style = ConnectionStyle::Ink;
        SCOPED_TRACE(compared);
        EXPECT_LT(meanDistance(film, frame.render()), 1.5);
        ++compared;
    }
    EXPECT_GE(compared, 9);
    EXPECT_LE(painter.remakes(), 4) << "images are grown, not remade for each card";
}

} // namespace
} // namespace qh
