#pragma once

#include "Canvas/CanvasWidget.h"
#include "app/Session/SessionStage.h"

#include "app/Session/LayoutSessionTest.h"

#include <QDir>
#include <QImage>

#include <memory>

namespace qh::canvastest {

using session_test::cardId;
using session_test::doorId;
using session_test::TestDeck;

// The starting card 0 with 1 and 2 under it and 3 under 1, measured and placed by hand
// well apart, so opening neither measures nor tidies.
inline Project smallDeck()
{
    TestDeck deck;
    deck.root(0, { 0, 0, 380, 200 })
        .add(1, { 0, 400, 300, 200 }, 0)
        .add(2, { 500, 400, 300, 200 }, 0)
        .add(3, { 0, 800, 300, 200 }, 1);
    for (int n = 0; n <= 3; ++n)
        deck.change(n, [n](Card& card) {
            card.userPositioned = true;
            card.branch = n == 2 ? 1 : 0;
        });
    return session_test::measured(deck.project);
}

// A session over a deck and the table showing it, 1000 × 800 points.
class CanvasTest : public session_test::LayoutSessionTest {
protected:
    CanvasWidget& show(Project project, Camera camera = Camera { 400, 400, 1 })
    {
        open(std::move(project));
        SessionStage::view(*session).setCamera(camera);
        canvas = std::make_unique<CanvasWidget>(*session);
        canvas->resize(1000, 800);
        SessionStage::view(*session).setViewport({ 1000, 800 });
        return *canvas;
    }

    QImage frame() { return canvas->grab().toImage(); }

    // Writes a picture of the table to the specimen folder for a person to look at.
    void specimen(const QString& name)
    {
        QDir().mkpath(QStringLiteral(QH_SPECIMEN_DIR));
        frame().save(QStringLiteral(QH_SPECIMEN_DIR "/canvas-%1.png").arg(name));
    }

    std::unique_ptr<CanvasWidget> canvas;
};

} // namespace qh::canvastest
