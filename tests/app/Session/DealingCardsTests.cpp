/*
 * Exercises the session's dealing actions end to end: merging offered doors, asking for and adding
 * doors, saying more, looking up, expanding, making sense, scouting bridges, connecting, deciding
 * and restarting the thought. Each test opens an empty deck and deals a hand through the
 * DealingTest fixture. It then queues model replies with script(), triggers one session call and
 * lets answer() deliver the replies. The manual clock is advanced where gathering or landing
 * depends on time. Checks read the undo stack, the project, the dealing state and the current
 * notice, so each test also shows which actions become undo steps and which do not.
 */
#include "DealingTestSupport.h"
#include "app/Session/SessionStage.h"

#include "Session/DoorMerge.h"
#include "Session/SessionEdits.h"

namespace qh::sessiontest {
namespace {

using DealingCardsTest = DealingTest;

// Builds a door with a fresh id; walked gives it a random targetID, which the merge treats as
// walked, and own marks it byUser.
Door door(const QString& label, bool walked = false, bool own = false)
{
    Door made;
    made.id = QUuid::createUuid();
    made.label = label;
    made.byUser = own;
    if (walked)
        made.targetID = QUuid::createUuid();
    return made;
}

// Keeps the labels in door order, so the comparisons below check order as well as membership.
QStringList labels(const QList<Door>& doors)
{
    QStringList list;
    for (const Door& d : doors)
        list.append(d.label);
    return list;
}

// Each case traces a merge of the current doors with the same offered doors. When replacing,
// walked and own doors stay, open dealt doors go, and offered doors fill up to four. When not
// replacing, two offered doors are appended even past four. Offered labels that match a kept
// current label ignoring case are skipped, but offered labels are not checked against each other.
// That is why case one keeps both "New A" and "new a", and case four drops both.
TEST(DoorMergeTest, KeepsWalkedAndOwnDoorsAndFillsUpToFourOrAddsTwo)
{
    // "Walked" here only collides with the current walked door in the first case; in the second
    // case it is free and fills the third place.
    const QList<Door> offered { door("New A"), door("new a"), door("Walked"), door("New B"), door("New C"),
        door("New D"), door("New E") };
    const struct {
        const char* name;
        QList<Door> current;
        bool replacing;
        QStringList expected;
    } cases[] = {
        { "replacing keeps walked and own", { door("Walked", true), door("Open"), door("Mine", false, true) },
            true, { "Walked", "Mine", "New A", "new a" } },
        { "replacing open dealt doors", { door("Open 1"), door("Open 2") }, true,
            { "New A", "new a", "Walked", "New B" } },
        { "adding to five adds two", { door("1"), door("2"), door("3"), door("4"), door("5") }, false,
            { "1", "2", "3", "4", "5", "New A", "new a" } },
        { "a label differing only in case is left out", { door("NEW A") }, false,
            { "NEW A", "Walked", "New B", "New C" } },
    };
    for (const auto& c : cases) {
        // Names the failing case in the gtest output, since all cases share one assertion.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(labels(DoorMerge::merged(c.current, offered, c.replacing)), c.expected);
    }
}

// As the checks show, a false second flag adds two doors with no undo step, a true one makes a
// "New Doors" step, and a true third flag makes "Think Harder" and marks the card deep. Only one
// request per card is in flight, and a failed request leaves a Retry notice.
TEST_F(DealingCardsTest, NewDoorsAreOneStepByNameAndAddedDoorsAreNone)
{
    openEmpty();
    dealHand();
    const Card card = hand().first();
    const QString doorsReply
        = QStringLiteral(R"({"doors":[{"label":"One more?"},{"label":"And another?"}]})");
    // Three door replies cover the three accepted requests, because the second call is refused;
    // the offline error answers the fourth.
    script({ doorsReply, doorsReply, doorsReply, AIError::offline() });
    // Baseline step count, so the additive request can be shown to leave the stack untouched.
    const int steps = session->undoStack().count();

    session->requestDoors(card.id, false, false);
    session->requestDoors(card.id, true, false);
    // The second call arrives while the first is waiting and is dropped, not queued.
    EXPECT_EQ(host.runner.waiting(), 1) << "one door request per card";
    answer();
    EXPECT_EQ(session->undoStack().count(), steps) << "adding doors is no step";
    // card is the copy taken before the request, so its door count is the old one plus the two in
    // the reply.
    EXPECT_EQ(session->project().cards.find(card.id)->doors.size(), card.doors.size() + 2);

    session->requestDoors(card.id, true, false);
    answer();
    EXPECT_EQ(session->undoStack().undoText(), "New Doors");
    session->requestDoors(card.id, true, true);
    answer();
    EXPECT_EQ(session->undoStack().undoText(), "Think Harder");
    EXPECT_EQ(session->project().cards.find(card.id)->deep, true);

    session->requestDoors(card.id, true, true);
    answer();
    ASSERT_TRUE(session->notice());
    EXPECT_EQ(
        session->notice()->text, "Couldn't find doors — " + AIError::offline().headline().toLower() + ".");
    EXPECT_EQ(session->notice()->actionTitle, "Retry");
    // Cleared so the check below sees only what the retry asked for, even though the failed
    // request was deep.
    host.askedDeep.clear();
    session->notice()->action();
    EXPECT_EQ(host.askedDeep, QList<bool> { false }) << "the retry asks without deep";
}

// addDoor collapses runs of whitespace and trims, marks the door as the user's, and immediately
// reserves a pending Door slot for walking it.
TEST_F(DealingCardsTest, AnOwnDoorIsAddedAndWalkedAtOnce)
{
    openEmpty();
    dealHand();
    const Card card = hand().first();
    session->edits().addDoor(QStringLiteral("  What   about\n the rain? "), card.id);
    EXPECT_EQ(session->undoStack().undoText(), "Add Door");
    const Door added = session->project().cards.find(card.id)->doors.last();
    EXPECT_EQ(added.label, "What about the rain?");
    EXPECT_TRUE(added.byUser);
    ASSERT_EQ(session->dealing().pending().size(), 1);
    EXPECT_EQ(session->dealing().pending().first().kind,
        PendingSlot::Kind(PendingSlot::Door { card.id, added.id }));
    // Drafts are kept per card; setting an empty string reads back as an empty draft.
    session->setDoorDraft(card.id, QStringLiteral("typing"));
    EXPECT_EQ(session->doorDraft(card.id), "typing");
    session->setDoorDraft(card.id, QString());
    EXPECT_EQ(session->doorDraft(card.id), "");
}

// The continuation runs exactly once per elaborate call, whether the call is refused, answered,
// skipped because a passage exists, or failed. Storing the passage never adds an undo step.
TEST_F(DealingCardsTest, SayMoreStoresThePassageWithoutAStepAndItsContinuationRunsOnce)
{
    openEmpty();
    dealHand();
    const Card card = hand().first();
    const int steps = session->undoStack().count();
    int continued = 0;
    session->elaborate(card.id, false, false, [&] { ++continued; });
    session->elaborate(card.id, false, false, [&] { ++continued; });
    // The card is already researching, so the second call runs its continuation immediately and
    // asks nothing.
    EXPECT_EQ(continued, 1) << "the busy card refuses at once";
    EXPECT_TRUE(session->dealing().researching().contains(card.id));
    answer();
    EXPECT_EQ(continued, 2);
    EXPECT_TRUE(session->project().cards.find(card.id)->elaboration);
    EXPECT_EQ(session->undoStack().count(), steps);
    EXPECT_TRUE(session->dealing().busyCards().isEmpty());
    EXPECT_TRUE(session->dealing().researching().isEmpty());
    session->elaborate(card.id, false, false, [&] { ++continued; });
    // No model call is made when the card already has a passage and the first flag is false.
    EXPECT_EQ(continued, 3) << "a passage already there is kept";
    EXPECT_EQ(host.runner.waiting(), 0);

    script({ AIError::timeout(), AIError::timeout() });
    // With the first flag true the request goes to the model despite the stored passage, as the
    // failure notice afterwards shows.
    session->elaborate(card.id, true, false, [&] { ++continued; });
    // Deleting the card mid-request must not stop the continuation from running.
    session->edits().deleteCards({ card.id });
    answer();
    EXPECT_EQ(continued, 4) << "the continuation runs when the answer fails, card gone or not";
    ASSERT_TRUE(session->notice());
    EXPECT_EQ(
        session->notice()->text, "Couldn't say more — " + AIError::timeout().headline().toLower() + ".");
}

// Walks the three states of web search: switched off, on but unavailable, and available. Each
// state gives a different notice or action.
TEST_F(DealingCardsTest, LookingUpNeedsWebSearch)
{
    openEmpty();
    dealHand();
    const QUuid id = hand().first().id;
    host.settings.webSwitchedOff = true;
    session->lookUp(id);
    EXPECT_EQ(session->notice()->text, "Web search is off.");
    // The notice's action only flips the setting through the host; no look-up is started.
    session->notice()->action();
    EXPECT_EQ(host.webTurnedOn, 1);
    EXPECT_EQ(host.runner.waiting(), 0) << "turning it on starts nothing";

    host.settings.webSwitchedOff = false;
    session->lookUp(id);
    // With the switch on but no web available, the notice offers the Thinking settings page
    // instead.
    EXPECT_EQ(session->notice()->actionTitle, "Settings");
    session->notice()->action();
    EXPECT_EQ(host.openedSettings, QList<SessionHost::SettingsPage> { SessionHost::SettingsPage::Thinking });

    host.settings.webAvailable = true;
    session->lookUp(id);
    // Only when web is available does the look-up open the card's panel and mark it as web
    // researching.
    EXPECT_EQ(session->panels().openCardID(), id);
    EXPECT_TRUE(session->dealing().webResearching().contains(id));
}

TEST_F(DealingCardsTest, ExpandingGrowsAboutTheCentreAndShrinksBack)
{
    openEmpty();
    dealHand();
    const QUuid id = hand().first().id;
    // Placed by hand far from the others, so neither the tidy nor settling moves it.
    SessionStage::changeWithoutUndo(*session, [&](Project& deck) {
        // userPositioned plus the far-off y keep layout passes from moving the card, so x changes
        // come only from expanding.
        deck.cards.update(id, [](Card& c) {
            c.x = 100;
            c.y = 5000;
            c.userPositioned = true;
        });
    });
    session->toggleExpanded(id);
    EXPECT_EQ(session->undoStack().undoText(), "Show Whole Card");
    // Widening from 300 to 420 adds 120, so x moves left by half of that: 100 - 60 = 40, keeping
    // the centre fixed.
    EXPECT_EQ(session->project().cards.find(id)->x, 40) << "grows about its centre";
    const Card wide = *session->project().cards.find(id);
    EXPECT_EQ(wide.width, 420);
    EXPECT_EQ(wide.expanded, true);
    session->toggleExpanded(id);
    EXPECT_EQ(session->undoStack().undoText(), "Show Less");
    const Card narrow = *session->project().cards.find(id);
    EXPECT_EQ(narrow.width, 300);
    // Shrinking back removes the same 60 on each side, returning x to 100.
    EXPECT_EQ(narrow.x, 100);
    EXPECT_FALSE(narrow.expanded);
    const int steps = session->undoStack().count();
    // The root is refused silently, with no step added.
    session->toggleExpanded(session->project().root()->id);
    EXPECT_EQ(session->undoStack().count(), steps) << "the starting card never expands";
}

// A single card is refused. Three cards start a synthesis with four reserved slots and a progress
// notice, and the cards gather within 150 ms. When the answer lands, links are made only to
// sources still in the deck.
TEST_F(DealingCardsTest, MakeSenseLinksTheNewCardsToTheSourceCardsStillThere)
{
    openEmpty();
    dealHand();
    const QList<Card> chosen = hand();
    session->synthesize({ chosen[0].id });
    EXPECT_FALSE(session->dealing().synthesizing()) << "one card makes no sense";
    session->synthesize({ chosen[0].id, chosen[1].id, chosen[2].id });
    EXPECT_TRUE(session->dealing().synthesizing());
    EXPECT_EQ(session->dealing().synthesisSlots().size(), 4);
    EXPECT_EQ(session->notice()->text, "Making sense of 3 cards…");
    clock.advance(std::chrono::milliseconds(150));
    EXPECT_EQ(session->dealing().gathering().size(), 3);
    // Deleting one source while waiting leaves two, which the link count and notice below rely on.
    session->edits().deleteCards({ chosen[2].id }); // gone while the model works
    answer();
    EXPECT_FALSE(session->dealing().synthesizing());
    EXPECT_TRUE(session->dealing().synthesisSlots().isEmpty());
    EXPECT_TRUE(session->dealing().gathering().isEmpty());
    EXPECT_EQ(session->undoStack().undoText(), "Make Sense");
    QList<Card> made;
    for (const Card& card : session->project().cards) {
        if (card.origin == CardOrigin::Synthesis)
            made.append(card);
    }
    ASSERT_FALSE(made.isEmpty());
    for (const Link& link : session->project().links) {
        EXPECT_TRUE(session->project().cards.contains(link.from)) << "only found source cards are linked";
        EXPECT_EQ(link.kind, LinkKind::Synthesis);
    }
    // Every made card links to each of the two surviving sources, so two links per card.
    EXPECT_EQ(session->project().links.size(), made.size() * 2);
    EXPECT_EQ(session->notice()->text, QStringLiteral("%1 cards from 2 of yours").arg(made.size()));
    // The whole synthesis is one step, so a single undo removes every link.
    session->undoStack().undo();
    EXPECT_TRUE(session->project().links.isEmpty());
}

// A failure clears synthesizing, records the error and never gathers the cards. A notice appears
// for every failure except cancellation.
TEST_F(DealingCardsTest, AFailedMakeSenseLetsTheCardsDriftBackAndSaysWhy)
{
    openEmpty();
    dealHand();
    const QList<Card> chosen = hand();
    for (const AIError& error : { AIError::offline(), AIError::cancelled() }) {
        SCOPED_TRACE(error.headline().toStdString());
        script({ error, error });
        // Cleared each round so a notice from the previous error cannot satisfy the check.
        session->setNotice(std::nullopt);
        session->synthesize({ chosen[0].id, chosen[1].id });
        answer();
        EXPECT_FALSE(session->dealing().synthesizing());
        EXPECT_EQ(session->dealing().synthesisError(), error);
        clock.advance(std::chrono::milliseconds(500));
        EXPECT_TRUE(session->dealing().gathering().isEmpty()) << "a quick failure never gathers";
        const bool told
            = session->notice() && session->notice()->text.startsWith(u"Couldn't make sense of these — ");
        EXPECT_EQ(told, error != AIError::cancelled());
    }
}

// The first synthesis starts at 0 ms and fails, and the second starts at 100 ms. At 150 ms the
// first one's gather time passes, yet nothing gathers. At 250 ms, 150 ms after its own start, the
// second gathers its own cards around the mean of their centres.
TEST_F(DealingCardsTest, AQuickMakeSenseNeverGathersTheCardsOfTheNextOne)
{
    openEmpty();
    dealHand();
    const QList<Card> chosen = hand();
    script({ AIError::offline() });
    session->synthesize({ chosen[0].id, chosen[1].id });
    answer(); // fails before its cards gather
    EXPECT_FALSE(session->dealing().synthesizing());
    clock.advance(std::chrono::milliseconds(100));

    const QList<QUuid> next { chosen[1].id, chosen[2].id };
    session->synthesize(next);
    ASSERT_TRUE(session->dealing().synthesizing());
    clock.advance(std::chrono::milliseconds(50)); // when the first would have gathered
    EXPECT_TRUE(session->dealing().gathering().isEmpty());
    clock.advance(std::chrono::milliseconds(100));
    EXPECT_EQ(session->dealing().gathering(), next);
    EXPECT_EQ(session->dealing().gatherCenter(), (chosen[1].center() + chosen[2].center()) / 2.0);
}

// A deck with two branches deep enough for a bridge: cards at depth 2 on branches 0 and 1.
void growTwoBranches(ProjectSession& session, const QList<Card>& hand)
{
    // Only starts a walk through the first door of each of the first two hand cards; callers must
    // answer() to land the cards.
    for (int i = 0; i < 2; ++i) {
        session.choose(hand[i].doors[0].id, hand[i].id, false, false);
    }
}

// A forced scout on a shallow deck says why and does not search. Once two branches are deep
// enough, each outcome clears the search and leaves its own notice, with none for cancellation.
// Every check is recorded in lastBridgeCheckSerial without an undo step.
TEST_F(DealingCardsTest, AForcedBridgeScoutSaysWhyWhenItCannotLook)
{
    openEmpty();
    dealHand();
    session->scoutBridges(true);
    EXPECT_EQ(session->notice()->text, "Explore a little deeper on two different paths first.");
    EXPECT_FALSE(session->dealing().bridgeSearching());

    growTwoBranches(*session, hand());
    answer();
    const qint64 checked = session->project().lastBridgeCheckSerial;
    const int steps = session->undoStack().count();
    const struct {
        const char* name;
        std::optional<AIError> error;
        QString notice;
    } cases[] = {
        { "failed", AIError::offline(),
            "Couldn't look for a bridge — " + AIError::offline().headline().toLower() + "." },
        { "cancelled", AIError::cancelled(), "" },
        { "nothing found", std::nullopt, "No bridge worth interrupting you for — yet." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Queues either the case's error or a reply that finds no bridge.
        script({ c.error ? Reply(*c.error)
                         : Reply(QStringLiteral(R"({"found":false,"from":"","to":"","cards":[]})")) });
        session->setNotice(std::nullopt);
        session->scoutBridges(true);
        EXPECT_TRUE(session->dealing().bridgeSearching());
        // A second forced scout while one waits is dropped, leaving one request.
        session->scoutBridges(true);
        EXPECT_EQ(host.runner.waiting(), 1) << "one scout at a time";
        answer();
        EXPECT_FALSE(session->dealing().bridgeSearching());
        EXPECT_EQ(session->notice() ? session->notice()->text : QString(), c.notice);
    }
    // After the checks the recorded serial is the newest card's, one below nextSerial.
    EXPECT_EQ(session->project().lastBridgeCheckSerial, session->project().nextSerial - 1);
    EXPECT_GT(session->project().lastBridgeCheckSerial, checked);
    EXPECT_EQ(session->undoStack().count(), steps) << "recording a check is no step";
}

// After a card lands, a scout of the session's own looks at the cards off the GUI thread
// once the deck's counters let it, then asks the model; nothing is asked before that.
TEST_F(DealingCardsTest, ACardLandingLetsTheScoutFindABridgeOfItsOwn)
{
    openEmpty();
    // Set before dealing so the session's own scout uses this frequency from the first card.
    host.settings.bridgeFrequency = BridgeScout::Frequency::Occasional; // from eight cards on
    dealHand();
    growTwoBranches(*session, hand());
    answer();
    QList<Card> deep;
    for (const Card& card : session->project().cards) {
        if (card.depth == 2)
            deep.append(card);
    }
    ASSERT_EQ(deep.size(), 2);
    session->choose(deep[0].doors[0].id, deep[0].id, false, false);
    answer();
    // One root, three dealt, two branch cards and the one just walked make seven.
    ASSERT_EQ(session->project().cards.size(), 7);
    EXPECT_FALSE(session->dealing().bridgeSearching()) << "seven cards: not yet";

    // nextSerial before the walk is the serial the eighth card receives.
    const qint64 eighth = session->project().nextSerial;
    session->choose(deep[1].doors[0].id, deep[1].id, false, false);
    // runAll finishes the deal's task; processEvents then delivers the landing that starts the
    // scout.
    host.runner.runAll(); // the card is dealt
    QCoreApplication::processEvents(); // and lands
    ASSERT_EQ(session->project().cards.size(), 8);
    EXPECT_TRUE(session->dealing().bridgeSearching()) << "the cards are looked at off the GUI thread";
    EXPECT_NE(session->project().lastBridgeCheckSerial, eighth) << "nor is the look recorded before";

    // The model is asked once the look found candidates on two branches.
    auto provider
        = script({ QStringLiteral(R"({"found":true,"from":"c%1","to":"c%2","cards":[{"type":"realization",)"
                                  R"("title":"Both meet","body":"Together.","ends":false,"sources":[],)"
                                  R"("doors":[{"label":"Next?"},{"label":"Then?"}]}]})")
                       .arg(deep[0].serial)
                       .arg(deep[1].serial) });
    answer();
    EXPECT_FALSE(session->dealing().bridgeSearching());
    // The model is asked exactly once by the automatic scout.
    EXPECT_EQ(provider->calls.size(), 1);
    EXPECT_EQ(session->project().lastBridgeCheckSerial, eighth);
    const bool bridged = std::any_of(session->project().cards.begin(), session->project().cards.end(),
        [](const Card& card) { return card.origin == CardOrigin::Bridge; });
    EXPECT_TRUE(bridged);
}

// A bridge is one "Bridge" step that adds a card outside any branch, at depth 1 with no parent,
// and links it to both ends. It also records the pair key and marks the card fresh as a bridge.
// Undo removes the links and the recorded pair.
TEST_F(DealingCardsTest, ABridgeLandsBetweenTwoBranchesAsOneStep)
{
    openEmpty();
    dealHand();
    growTwoBranches(*session, hand());
    answer();
    QList<Card> deep;
    for (const Card& card : session->project().cards) {
        if (card.depth == 2)
            deep.append(card);
    }
    ASSERT_EQ(deep.size(), 2);
    // The cards are named by serial, as "c" plus the number, for the two depth-2 cards found
    // above.
    const QString reply
        = QStringLiteral(R"({"found":true,"from":"c%1","to":"c%2","cards":[{"type":"realization",)"
                         R"("title":"Both meet","body":"Together.","ends":false,"sources":[],)"
                         R"("doors":[{"label":"Next?"},{"label":"Then?"}]}]})")
              .arg(deep[0].serial)
              .arg(deep[1].serial);
    script({ reply });
    session->scoutBridges(true);
    answer();
    EXPECT_EQ(session->undoStack().undoText(), "Bridge");
    EXPECT_EQ(session->notice()->text, "Two of your paths just met");
    const Card* bridge = nullptr;
    for (const Card& card : session->project().cards) {
        if (card.origin == CardOrigin::Bridge)
            bridge = &card;
    }
    ASSERT_TRUE(bridge);
    EXPECT_EQ(bridge->branch, -1);
    EXPECT_EQ(bridge->depth, 1);
    EXPECT_FALSE(bridge->parentID);
    EXPECT_EQ(session->project().links.size(), 2);
    EXPECT_EQ(session->project().lastBridgeSerial, bridge->serial);
    EXPECT_EQ(session->project().bridgedPairs, QList<QString> { BridgeScout::pairKey(deep[0], deep[1]) });
    EXPECT_TRUE(session->dealing().fresh().value(bridge->id).bridge);
    session->undoStack().undo();
    EXPECT_TRUE(session->project().bridgedPairs.isEmpty());
    EXPECT_TRUE(session->project().links.isEmpty());
}

TEST_F(DealingCardsTest, ConnectionsAndDecisionsAreSingleSteps)
{
    openEmpty();
    dealHand();
    const QList<Card> dealt = hand();
    const QUuid root = session->project().root()->id;
    const int steps = session->undoStack().count();
    // A self link, an unknown id and a link to the root are each refused without a step.
    session->connectCards(dealt[0].id, dealt[0].id);
    session->connectCards(dealt[0].id, QUuid::createUuid());
    session->connectCards(dealt[0].id, root);
    EXPECT_EQ(session->undoStack().count(), steps);
    session->connectCards(dealt[0].id, dealt[1].id);
    EXPECT_EQ(session->undoStack().undoText(), "Connect");
    // A reverse link of an existing pair adds nothing, so the count stays at one.
    session->connectCards(dealt[1].id, dealt[0].id);
    EXPECT_EQ(session->project().links.size(), 1) << "either direction counts";
    session->disconnectLink(session->project().links.first().id);
    EXPECT_EQ(session->undoStack().undoText(), "Disconnect");

    // Set aside first so the decision can be shown to clear both setAside and its reason.
    session->edits().setAside(dealt[2].id, QStringLiteral("later"));
    session->toggleDecision(dealt[2].id);
    EXPECT_EQ(session->undoStack().undoText(), "Mark as Decision");
    const Card* decided = session->project().cards.find(dealt[2].id);
    EXPECT_TRUE(decided->decided);
    EXPECT_FALSE(decided->setAside);
    EXPECT_FALSE(decided->setAsideReason);
    session->toggleDecision(dealt[2].id);
    EXPECT_EQ(session->undoStack().undoText(), "Unmark Decision");
}

// Changing the root's thought keeps only the root, leaves nextSerial where it was and refocuses on
// the root. It then deals three fresh cards, and one undo from the notice brings back the old
// thought with its cards.
TEST_F(DealingCardsTest, ANewStartingThoughtKeepsOnlyTheRootAndDealsAfresh)
{
    openEmpty();
    dealHand();
    session->edits().rename(QStringLiteral("My own name"));
    const qint64 serial = session->project().nextSerial;
    const QUuid root = session->project().root()->id;
    // This is the current starting thought, so nothing changes and "Rename" stays on top.
    session->edits().updateCard(root, QStringLiteral("How should neighbours share a dinner?"), QString());
    EXPECT_EQ(session->undoStack().undoText(), "Rename") << "the same thought changes nothing";

    // The surrounding spaces are trimmed; in this case the deck name becomes the thought without
    // its question mark.
    session->edits().updateCard(root, QStringLiteral("  Who cooks first?  "), QString());
    EXPECT_EQ(session->undoStack().undoText(), "Change Starting Thought");
    EXPECT_EQ(session->project().cards.size(), 1);
    EXPECT_EQ(session->project().root()->title, "Who cooks first?");
    EXPECT_EQ(session->project().name, "Who cooks first");
    EXPECT_EQ(session->project().nextSerial, serial);
    EXPECT_EQ(session->view().focusID(), root);
    EXPECT_EQ(session->notice()->text, "Dealt fresh cards for your new thought");
    EXPECT_EQ(session->dealing().pending().size(), 3);
    answer();
    EXPECT_EQ(hand().size(), 3);
    // The notice's action undoes the whole change, giving back the old title and the root plus
    // three dealt cards.
    session->notice()->action();
    EXPECT_EQ(session->project().root()->title, "How should neighbours share a dinner?");
    EXPECT_EQ(session->project().cards.size(), 4) << "one undo takes back the thought and its cards";

    session->setDealer(QStringLiteral("quill"));
    EXPECT_EQ(session->undoStack().undoText(), "Change Dealer");
    EXPECT_EQ(session->notice()->text, DealerProfile::quill().name + " is dealing now");
    const int steps = session->undoStack().count();
    // Choosing the dealer already in use adds no step.
    session->setDealer(QStringLiteral("quill"));
    EXPECT_EQ(session->undoStack().count(), steps);
}

// Committing a draft is the "New Card" step. Its passage and then its doors arrive afterwards
// without further steps.
TEST_F(DealingCardsTest, AnOwnCardIsAnsweredThenGetsItsDoorsWithoutStepsOfTheirOwn)
{
    openEmpty();
    dealHand();
    session->beginDraft(QPointF(2000, 2000));
    ASSERT_TRUE(session->panels().draft());
    Draft draft = *session->panels().draft();
    draft.title = QStringLiteral("My own idea");
    // The draft read above is a copy, so the edited title has to be written back before
    // committing.
    SessionStage::panels(*session).setDraft(draft);
    session->edits().commitDraft();
    EXPECT_EQ(session->undoStack().undoText(), "New Card");
    const int steps = session->undoStack().count();
    answer();
    const Card* card = session->project().cards.find(draft.id);
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->elaboration);
    EXPECT_FALSE(card->doors.isEmpty()) << "doors follow the passage";
    EXPECT_EQ(session->undoStack().count(), steps);
}

} // namespace
} // namespace qh::sessiontest
