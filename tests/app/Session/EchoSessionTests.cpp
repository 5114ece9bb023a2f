/*
 * Tests the echo scout, which looks through other decks in the library for kept thinking that
 * matches a card and, when the model finds some, places an echo card beside that card. The fixture
 * saves a second deck and sets a debug variable so the scout writes ECHO lines to stderr, where
 * scoutTrace captures them. SessionStage::scoutEcho queues work that step runs one job at a time:
 * the first step builds the shortlist and records the cooldown serial, and the second gets the
 * model's answer and places the echo with a bridge link, an entrance and a notice. The cases cover
 * the cooldown and deck-size gates, placement clear of other cards, an empty pool, failures and
 * the trace's quoting.
 */
#include "DealingTestSupport.h"
#include "app/Session/SessionStage.h"

#include "Faces/CardMeasurer.h"
#include "Layout/CardLayout.h"
#include "Session/EchoScout.h"
#include "Session/EchoTrace.h"
#include "Session/SessionEdits.h"

#include <QScopeGuard>

namespace qh::sessiontest {
namespace {

// A model reply with one idea card and one door; from is filled in by the caller.
QString echoAnswer(const QString& from)
{
    return QString(R"({"found": true, "from": "%1", "to": "", "cards": [{"type": "idea", )"
                   R"("title": "The rota again", "body": "The other deck settled on a rota.", )"
                   R"("doors": ["How did it work?"]}]})")
        .arg(from);
}
// A model reply that finds no echo.
const QString noEcho = QStringLiteral(R"({"found": false, "from": "", "to": "", "cards": []})");

// An open deck of six settled cards about a shared dinner, with echoes on, and a second
// deck in the library holding kept thinking about one.
class EchoSessionTest : public DealingTest {
protected:
    void SetUp() override
    {
        DealingTest::SetUp();
        // Lets the scout write its ECHO lines to stderr; every trace expectation below depends on
        // this.
        qputenv("QUILLHAVEN_DEBUG_AI", "1");
        host.settings.echoes = true;
        Project other = makeDeck(QStringLiteral("Supper club"), { "Root", "Dinner rota for neighbours" });
        other.cards.update(cardTitled(other, "Dinner rota for neighbours").id, [](Card& card) {
            // Marked kept and given a body, this card is the candidate the shortlist finds.
            card.kept = true;
            card.body = QStringLiteral("Neighbours share the dinner cooking on a rota.");
        });
        otherCard = cardTitled(other, "Dinner rota for neighbours").id;
        otherID = other.id;
        ASSERT_TRUE(offGuiThread([&] { return store->save(other); }));
    }
    // Removes the variable so the trace output does not reach other tests.
    void TearDown() override { qunsetenv("QUILLHAVEN_DEBUG_AI"); }

    // lastEcho is the serial of the last echo ask, and extraSerials raises nextSerial; together
    // they set the gap that the cooldown measures.
    ProjectSession& openDinner(std::optional<qint64> lastEcho = std::nullopt, qint64 extraSerials = 0)
    {
        Project deck = settledDeck(QStringLiteral("Dinner"),
            { "How should neighbours share a dinner?", "Cook together", "Third", "Fourth", "Fifth",
                "Share the dinner cooking" });
        deck.lastEchoSerial = lastEcho;
        deck.nextSerial += extraSerials;
        return open(deck);
    }

    QUuid walked() const { return cardTitled(session->project(), "Share the dinner cooking").id; }

    // Runs the next waiting job off the GUI thread, as the pool would, and delivers its result.
    void step()
    {
        offGuiThread([this] { return host.runner.runNext(); });
        QCoreApplication::processEvents();
    }

    // Captures everything written to stderr while run executes and returns it as text.
    QString scoutTrace(const std::function<void()>& run)
    {
        testing::internal::CaptureStderr();
        run();
        return QString::fromStdString(testing::internal::GetCapturedStderr());
    }

    // Returns the first card whose origin is Echo, or null if there is none.
    const Card* echoCard() const
    {
        for (const Card& card : session->project().cards) {
            if (card.origin == CardOrigin::Echo)
                return &card;
        }
        return nullptr;
    }

    QUuid otherID;
    QUuid otherCard;
};

TEST_F(EchoSessionTest, TheCooldownAndTheDeckSizeGateTheScout)
{
    struct Case {
        const char* name;
        std::optional<qint64> lastEcho;
        qint64 newest;
        bool fiveCards;
        // A null trace means the scout goes ahead, so echoSearching must then be true.
        const char* trace; // nullptr: the scout goes on
    };
    const Case cases[] = {
        { "never asked", std::nullopt, 6, false, nullptr },
        { "five serials since", 10, 15, false, "ECHO cooldown since=5\n" },
        { "six serials since", 10, 16, false, nullptr },
        { "five cards", std::nullopt, 6, true, "ECHO cooldown since=106\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Shifts the serials so each case's newest matches the table: five since the last ask
        // trips the cooldown, six lets the scout through.
        openDinner(c.lastEcho, c.newest - 5);
        if (c.fiveCards)
            session->edits().deleteCards({ cardTitled(session->project(), "Fifth").id });
        const QString trace = scoutTrace([&] { SessionStage::scoutEcho(*session, walked()); });
        EXPECT_EQ(trace, c.trace ? QString(c.trace) : QString());
        EXPECT_EQ(session->dealing().echoSearching(), c.trace == nullptr);
        EXPECT_EQ(EchoScout::since(session->project()), c.newest - c.lastEcho.value_or(-100));
    }

    // Off, a scout under way, or no model: nothing happens and nothing is written.
    for (int gate = 0; gate < 3; ++gate) {
        SCOPED_TRACE(gate);
        openDinner();
        host.settings.echoes = gate != 0;
        host.settings.configured = gate != 2;
        if (gate == 1)
            SessionStage::dealing(*session).setEchoSearching(true);
        const int waiting = host.runner.waiting();
        EXPECT_EQ(scoutTrace([&] { SessionStage::scoutEcho(*session, walked()); }), "");
        EXPECT_EQ(host.runner.waiting(), waiting);
    }
}

TEST_F(EchoSessionTest, AnEchoArrivesBesideTheCardLinkedAndAnnounced)
{
    openDinner();
    auto provider = script({ echoAnswer("e1") });
    const Card near = cardTitled(session->project(), "Share the dinner cooking");
    SessionStage::view(*session).setFocusID(near.id);
    const Camera camera = session->view().camera();
    const QString trace = scoutTrace([&] {
        SessionStage::scoutEcho(*session, near.id);
        step();
        // The cooldown serial is recorded as soon as the shortlist step runs, before the model
        // answers, and that write is no undo step.
        EXPECT_EQ(session->project().lastEchoSerial, 5);
        EXPECT_EQ(session->undoStack().count(), 0);
        step();
    });
    EXPECT_TRUE(trace.startsWith("ECHO pool=1 shortlist=[\"Dinner rota for neighbours 0."));
    EXPECT_FALSE(session->dealing().echoSearching());
    EXPECT_TRUE(provider->calls.front().request.user.contains("Dinner rota for neighbours"));

    const Card* echo = echoCard();
    ASSERT_TRUE(echo);
    EXPECT_EQ(echo->echo->projectID, otherID);
    EXPECT_EQ(echo->echo->cardID, otherCard);
    EXPECT_EQ(echo->echo->projectName, "Supper club");
    EXPECT_EQ(echo->serial, 6);
    // The echo stands outside the tree: branch -1, depth 1 and no parent, linked to the walked
    // card only by the bridge.
    EXPECT_EQ(echo->branch, -1);
    EXPECT_EQ(echo->depth, 1);
    EXPECT_FALSE(echo->parentID);
    EXPECT_EQ(echo->doors.first().label, "Bring that thought here");
    EXPECT_EQ(echo->width, 300);
    const QPointF centre = echo->frame().center();
    // The centre lies 200 to the right of the near card's right edge and 120 above its centre.
    EXPECT_EQ(centre, QPointF(near.frame().right() + 200, near.frame().center().y() - 120));
    ASSERT_EQ(session->project().links.size(), 1);
    EXPECT_EQ(session->project().links.first().from, near.id);
    EXPECT_EQ(session->project().links.first().kind, LinkKind::Bridge);
    EXPECT_TRUE(session->dealing().freshLinks().contains(session->project().links.first().id));
    const CardEntrance arrival = session->dealing().fresh().value(echo->id);
    EXPECT_EQ(arrival.from, near.center());
    EXPECT_EQ(arrival.delay, 0.3);
    EXPECT_TRUE(arrival.bridge);
    EXPECT_EQ(session->notice()->text, "You've thought about this before — in “Supper club”");
    EXPECT_EQ(session->notice()->actionTitle, "Show");
    // Neither focus nor camera moves when the echo lands; only the notice's action moves focus to
    // it.
    EXPECT_EQ(session->view().focusID(), near.id);
    EXPECT_EQ(session->view().camera(), camera);
    const QUuid echoID = echo->id;
    session->notice()->action();
    EXPECT_EQ(session->view().focusID(), echoID);

    EXPECT_EQ(session->undoStack().undoText(), "Echo");
    session->undoStack().undo();
    EXPECT_FALSE(echoCard());
    EXPECT_TRUE(session->project().links.isEmpty());
    // Undo removes the echo and its link, but the cooldown record stays at 5.
    EXPECT_EQ(session->project().lastEchoSerial, 5);
}

TEST_F(EchoSessionTest, AnEchoTallerThanItsBareFaceLandsClearOfTheCardBelowItsSpot)
{
    // Real faces: the kicker and the source make the echo taller than its title, body and
    // doors alone.
    host.measurer = std::make_shared<CardMeasurer>();
    openDinner();
    script({ QStringLiteral(
        R"({"found": true, "from": "e1", "to": "", "cards": [{"type": "idea", )"
        R"("title": "The rota again", "kicker": "From the supper club, where the same question came up", )"
        R"("body": "The other deck settled on a rota.", )"
        R"("source": "Notes from the supper club's spring meetings, kept by the neighbour who ran the rota for a year", )"
        R"("doors": ["How did it work?"]}]})") });
    const Card near = cardTitled(session->project(), "Share the dinner cooking");
    const QPointF spot(near.frame().right() + 200, near.frame().center().y() - 120);

    // The echo's face without what only the landed card carries.
    Card bare;
    bare.origin = CardOrigin::Echo;
    bare.title = QStringLiteral("The rota again");
    bare.body = QStringLiteral("The other deck settled on a rota.");
    for (const char* label : { "Bring that thought here", "How did it work?" }) {
        Door door;
        door.id = QUuid::createUuid();
        door.label = QString::fromUtf8(label);
        bare.doors.append(door);
    }
    bare.width = 300;
    bare.echo = EchoRef { otherID, QStringLiteral("Supper club"), otherCard, QStringLiteral("Rota") };
    const double bareHeight = CardMeasurer::measureFace(bare, false).height;

    // A card just below where the bare face would sit centred on the spot, clear of it.
    Card below = settledCard(QStringLiteral("Below the spot"), 40);
    below.x = spot.x() - 150;
    // Sets the card's top at half the bare height, plus the clearance, plus 4, below the spot, so
    // a bare face centred there would just clear it.
    below.y = spot.y() + bareHeight / 2 + CardLayout::clearance + 4;
    SessionStage::change(
        *session, QStringLiteral("Add"), [&](Project& deck) { deck.cards.insert(below.id, below); });

    SessionStage::scoutEcho(*session, near.id);
    step();
    step();
    const Card* echo = echoCard();
    ASSERT_TRUE(echo);
    // Guards the fixture: the real echo must be tall enough that placing it at the bare height
    // would overlap the card below.
    ASSERT_GT(echo->height, bareHeight + CardLayout::clearance + 4)
        << "the fixture needs a taller echo than " << bareHeight;
    EXPECT_EQ(echo->height, CardMeasurer::measureFace(*echo, false).height) << "placed as measured";
    // The echo is placed by its measured height, so it overlaps no card, including the one set
    // below the spot.
    for (const Card& card : session->project().cards) {
        if (card.id != echo->id) {
            EXPECT_FALSE(echo->frame().intersects(card.frame())) << card.title.toStdString();
        }
    }
}

TEST_F(EchoSessionTest, NothingToAskAboutLeavesTheCooldownAlone)
{
    // Every invested card is already echoed here: the pool is empty.
    openDinner();
    // Its echo ref already points at the other deck's only kept card, so the scout finds nothing
    // left to ask about.
    Card echoed = settledCard(QStringLiteral("Echoed before"), 40);
    echoed.origin = CardOrigin::Echo;
    echoed.echo = EchoRef { otherID, QStringLiteral("Supper club"), otherCard, QStringLiteral("Rota") };
    SessionStage::change(
        *session, QStringLiteral("Add"), [&](Project& deck) { deck.cards.insert(echoed.id, echoed); });
    const QString trace = scoutTrace([&] {
        SessionStage::scoutEcho(*session, walked());
        step();
    });
    EXPECT_EQ(trace, "ECHO pool=0 shortlist=[]\n");
    EXPECT_FALSE(session->dealing().echoSearching());
    // With nothing to ask, no cooldown serial is written.
    EXPECT_FALSE(session->project().lastEchoSerial);
}

TEST_F(EchoSessionTest, AModelNoOrAFailureOrAVanishedCardPlacesNothingQuietly)
{
    struct Case {
        const char* name;
        QList<Reply> replies;
        bool deleteDuringShortlist;
        bool deleteDuringQuestion;
        bool recorded;
        bool saidNo;
    };
    // Deleting the card before the shortlist step stops the scout before anything is recorded.
    // Deleting it during the question, a refusal or a failure each leaves the serial recorded and
    // traces "model said no".
    const Case cases[] = {
        { "the model says no", { noEcho }, false, false, true, true },
        { "the model fails", { AIError::offline() }, false, false, true, true },
        { "card gone during the shortlist", { echoAnswer("e1") }, true, false, false, false },
        { "card gone during the question", { echoAnswer("e1") }, false, true, true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openDinner();
        script(c.replies);
        const QUuid after = walked();
        const QString trace = scoutTrace([&] {
            SessionStage::scoutEcho(*session, after);
            // Runs before the first step, so the shortlist job finds its card gone.
            if (c.deleteDuringShortlist)
                session->edits().deleteCards({ after });
            step();
            if (c.deleteDuringQuestion)
                session->edits().deleteCards({ after });
            step();
        });
        EXPECT_EQ(trace.contains("ECHO model said no\n"), c.saidNo);
        EXPECT_EQ(session->project().lastEchoSerial.has_value(), c.recorded);
        EXPECT_FALSE(session->dealing().echoSearching());
        EXPECT_FALSE(echoCard());
        EXPECT_FALSE(session->notice() && session->notice()->text.startsWith("You've thought"));
    }
}

TEST(EchoTraceTest, TitlesAreQuotedWithQuotesBackslashesAndControlsEscaped)
{
    const struct {
        QString title;
        QString quoted;
    } cases[] = {
        { "Plain", R"("Plain")" },
        { R"(Say "hi")", R"("Say \"hi\"")" },
        { R"(a\b)", R"("a\\b")" },
        { "two\nlines\ttab", R"("two\nlines\ttab")" },
        { QString("bell") + QChar(7), R"("bell\u0007")" },
        { "", R"("")" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        EXPECT_EQ(EchoTrace::quoted(c.title), c.quoted);
    }
    EchoFinder::Match a { {}, {}, test::makeCard("A \"b\"", 1), 0.456 };
    EchoFinder::Match b { {}, {}, test::makeCard("C", 2), 0.06 };
    EXPECT_EQ(EchoTrace::shortlistLine(7, { a, b }), R"(ECHO pool=7 shortlist=["A \"b\" 0.46", "C 0.06"])");
    EXPECT_EQ(EchoTrace::shortlistLine(0, {}), "ECHO pool=0 shortlist=[]");
}

} // namespace
} // namespace qh::sessiontest
