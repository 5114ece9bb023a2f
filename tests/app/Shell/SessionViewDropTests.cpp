/*
 * Checks that text and local files dropped onto a session view's canvas become source cards placed
 * at the drop point. The drop helper replays the enter-then-drop pair a real drag delivers. The
 * sources helper filters the project's cards by origin, so each step can count what a drop added.
 * File drops queue one read job per file on the fake host's runner, so the test drains that runner
 * and the event loop before counting.
 */
#include "Canvas/CanvasWidget.h"
#include "Shell/SessionView.h"

#include "Session/SessionNavigator.h"
#include "app/App/SettingsFixture.h"
#include "app/Session/SessionTestSupport.h"

#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>

#include <gtest/gtest.h>

using namespace qh;
using namespace qh::sessiontest;

namespace {

class SessionViewDropTest : public SettingsFixture {
protected:
    // Scans the project afresh on each call, so the result reflects the session after the latest
    // drop rather than an earlier copy.
    QList<Card> sources() const
    {
        QList<Card> found;
        for (const Card& card : session->project().cards) {
            if (card.origin == CardOrigin::Source)
                found.append(card);
        }
        return found;
    }

    // The drag-enter goes first because a widget only receives the drop once an enter has been
    // delivered to it; both events carry a copy action and the same mime data.
    void drop(QWidget* canvas, QMimeData& data, QPointF at)
    {
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &enter);
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &dropped);
    }

    FakeHost host;
    ManualClock clock;
    std::unique_ptr<ProjectSession> session;
};

TEST_F(SessionViewDropTest, DroppedTextAndFilesBecomeSourcesAtTheDropPoint)
{
    session = std::make_unique<ProjectSession>(settledDeck(QStringLiteral("Deck")), host, clock, &host);
    host.settings.configured = false;
    SessionView view(*session, open(), DeckTheme::paperLight());
    view.resize(1200, 800);
    QWidget* canvas = view.layer(SessionView::Layer::Canvas);
    ASSERT_TRUE(canvas);
    const QPointF at(900, 150);
    // Maps the screen drop point to world coordinates through the navigator's current camera; this
    // is where a text source's centre must land.
    const QPointF world = session->navigator().worldPoint(at);

    QMimeData shortText;
    shortText.setText(QStringLiteral("A few words"));
    drop(canvas, shortText, at);
    // A single short line makes no source, and it raises no notice either.
    EXPECT_TRUE(sources().isEmpty()) << "text that makes no source is ignored";
    EXPECT_FALSE(session->notice());

    QMimeData text;
    // A first line followed by a longer body makes a titled source: the first line, Harbour log,
    // becomes the title.
    text.setText(QStringLiteral("Harbour log\nThe gates close two hours before the storm tide turns, and the "
                                "pilots keep watch all night."));
    drop(canvas, text, at);
    ASSERT_EQ(sources().size(), 1);
    EXPECT_EQ(sources()[0].title, "Harbour log");
    EXPECT_EQ(sources()[0].center(), world);

    QTemporaryDir files;
    QList<QUrl> urls;
    for (const QString& name : { QStringLiteral("one.txt"), QStringLiteral("two.txt") }) {
        QFile file(files.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("The pilots keep a written log of every ship that passes the gates at night.");
        urls.append(QUrl::fromLocalFile(file.fileName()));
    }
    QMimeData dropped;
    dropped.setUrls(urls);
    drop(canvas, dropped, at);
    // Both reads are still pending at this point; nothing is added until runAll runs them and
    // processEvents delivers their results.
    EXPECT_EQ(host.runner.waiting(), 2) << "each dropped file is read on its own";
    host.runner.runAll();
    QCoreApplication::processEvents();
    ASSERT_EQ(sources().size(), 3);
    // Checks every pair of distinct cards, so the two file sources dropped at the same point must
    // have been placed apart from each other and from the text source.
    for (const Card& card : session->project().cards) {
        for (const Card& other : session->project().cards) {
            if (card.id != other.id) {
                EXPECT_FALSE(card.frame().intersects(other.frame())) << card.title.toStdString();
            }
        }
    }
}

} // namespace
