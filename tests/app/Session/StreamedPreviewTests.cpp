/*
 * Checks that partial model replies show on a ProjectSession's pending slots while they stream.
 * PreviewWatch listens to DealingState::pendingChanged and records every preview title each slot
 * shows. The first two tests compare that record with the cards that land and with the streamed
 * flag of their fresh entries. The last test calls showPreviews directly to see which slots take a
 * preview.
 */
#include "DealingTestSupport.h"

#include "app/Session/SessionStage.h"

namespace qh::sessiontest {
namespace {

using StreamedPreviewTest = DealingTest;

// Every title a slot showed while its reply streamed, by slot.
class PreviewWatch {
public:
    explicit PreviewWatch(const ProjectSession& session)
    {
        // m_context is the receiver, so Qt drops the connection when the watch is destroyed. The
        // lambda holds session by reference, so the session must outlive the watch.
        QObject::connect(&session.dealing(), &DealingState::pendingChanged, &m_context, [this, &session] {
            for (const PendingSlot& slot : session.dealing().pending())
                if (slot.preview && slot.preview->title)
                    seen[slot.id].append(*slot.preview->title);
        });
    }
    // On each emission, every pending slot that has a titled preview appends that title to its own
    // list.
    QHash<QUuid, QStringList> seen;

private:
    QObject m_context;
};

TEST_F(StreamedPreviewTest, EachDealtCardShowsOnItsSlotAsItStreamsAndLandsWithoutASecondEntrance)
{
    openEmpty();
    // One scripted reply carrying three cards, which gives the three slots below.
    script({ Reply(cardsReply({ "Shared pantry", "Rotating hosts", "A potluck map" })) });
    PreviewWatch watch(*session);
    session->submitRoot(QStringLiteral("How should neighbours share a dinner?"));
    // Read straight after submitting, before the runner has run, while the three slots are still
    // pending.
    const QList<QUuid> slots = slotIDs();
    ASSERT_EQ(slots.size(), 3);
    host.runner.runAll();
    // runAll runs the queued model work; processEvents then delivers any queued signals, so the
    // watch sees the previews.
    QCoreApplication::processEvents();

    // Half the reply came first: the first card had its title by then.
    ASSERT_TRUE(watch.seen.contains(slots[0]));
    EXPECT_EQ(watch.seen[slots[0]].first(), QStringLiteral("Shared pantry"));
    const QList<Card> dealt = hand();
    ASSERT_EQ(dealt.size(), 3);
    for (const Card& card : dealt) {
        // Each dealt card is looked up in fresh under its own id, and the watch is keyed by slot
        // id. A card counts as streamed exactly when the watch saw a title under that id.
        const auto fresh = session->dealing().fresh().constFind(card.id);
        ASSERT_NE(fresh, session->dealing().fresh().constEnd());
        EXPECT_EQ(fresh->streamed, watch.seen.contains(card.id)) << qPrintable(card.title);
    }
}

TEST_F(StreamedPreviewTest, AWalkedDoorStreamsOntoItsSlot)
{
    openEmpty();
    dealHand();
    // The title comes first, so half the reply shows it.
    script({ Reply(QStringLiteral(R"({"cards":[{"title":"Who brings the plates?","type":"idea",)"
                                  R"("body":"Everyone brings their own, and takes them home again after.",)"
                                  R"("ends":false,"sources":[],"doors":[{"label":"Why?"}]}]})")) });
    PreviewWatch watch(*session);
    const Card card = hand().first();
    // Walking the card's first door deals one answer, so exactly one slot is pending.
    session->choose(card.doors.first().id, card.id, false, false);
    ASSERT_EQ(session->dealing().pending().size(), 1);
    const QUuid slot = session->dealing().pending().first().id;
    host.runner.runAll();
    QCoreApplication::processEvents();
    // A whole-list comparison: the slot showed this one title and no other.
    EXPECT_EQ(watch.seen.value(slot), QStringList { QStringLiteral("Who brings the plates?") });
    EXPECT_TRUE(session->dealing().fresh().value(slot).streamed);
}

TEST_F(StreamedPreviewTest, AFailedOrLeftSlotTakesNoPreview)
{
    openEmpty();
    PendingSlot failed;
    failed.id = QUuid::createUuid();
    // One slot has already failed; the other has no error and is still waiting for its reply.
    failed.error = AIError::server({});
    PendingSlot waiting;
    waiting.id = QUuid::createUuid();
    SessionStage::dealing(*session).setPending({ failed, waiting });
    PartialCard titled;
    titled.title = QStringLiteral("Half a card");
    PartialCard untitled;
    untitled.body = QStringLiteral("No title yet");

    // Previews are paired with ids by position. The third id names no pending slot, and the
    // waiting slot is offered a preview without a title.
    session->showPreviews({ failed.id, waiting.id, QUuid::createUuid() }, { titled, untitled, titled });
    EXPECT_FALSE(session->dealing().pending()[0].preview);
    EXPECT_FALSE(session->dealing().pending()[1].preview) << "shown once it has a title";
    session->showPreviews({ failed.id, waiting.id }, { titled, titled });
    EXPECT_FALSE(session->dealing().pending()[0].preview);
    // Once the waiting slot is offered a titled preview, it holds that preview as given.
    EXPECT_EQ(session->dealing().pending()[1].preview, titled);
}

} // namespace
} // namespace qh::sessiontest
