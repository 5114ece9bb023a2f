/*
 * Tests how a ProjectSession turns cards into a landed document. landingCandidates picks the
 * cards, and land sends them with an optional kind to the scripted model. The reply becomes a
 * Landing that opens in its sheet as one undo step. The fixture opens a settled six-card deck with
 * the chosen cards kept in order. script supplies the model's replies and answer is called where a
 * reply should arrive, so each test drives land, then answer, then checks the project, the panels,
 * the notice and the undo stack.
 */
#include "DealingTestSupport.h"
#include "Session/SessionEdits.h"
#include "Session/SessionLandings.h"
#include "app/Session/SessionStage.h"

namespace qh::sessiontest {
namespace {

QString landedReply(
    const QString& title, const QString& markdown = QStringLiteral("## Plan\n\nCook together."))
{
    // The reply always names its kind "Project plan", so a test can tell the person's chosen kind
    // from the model's.
    return QString::fromUtf8(QJsonDocument(
        QJsonObject { { "title", title }, { "kind", "Project plan" }, { "markdown", markdown } })
                                 .toJson());
}

// A settled deck of six cards, the ones named kept in that order.
class LandingSessionTest : public DealingTest {
protected:
    ProjectSession& openDeck(const QStringList& kept)
    {
        Project deck = settledDeck(
            QStringLiteral("Dinner"), { "Root thought", "First", "Second", "Third", "Fourth", "Fifth" });
        // Each kept card's keptAt is one second later than the one before, so the kept cards have
        // a definite order: the order of kept.
        for (qsizetype i = 0; i < kept.size(); ++i) {
            const QUuid id = cardTitled(deck, kept[i]).id;
            deck.cards.update(id, [&](Card& card) {
                card.kept = true;
                card.keptAt = clock.now().addSecs(i);
            });
        }
        return open(deck);
    }

    QUuid idOf(const QString& title) const { return cardTitled(session->project(), title).id; }
    // A project without landings counts as zero.
    qsizetype landingCount() const { return session->project().landings.value_or(QList<Landing> {}).size(); }
};

TEST_F(LandingSessionTest, CandidatesAreTwoSelectedCardsElseTheKeptOnes)
{
    struct Case {
        const char* name;
        QStringList selected;
        bool removeOneSelected;
        QStringList expected; // empty: the kept cards
    };
    const Case cases[] = {
        { "two selected of five kept", { "First", "Second" }, false, { "First", "Second" } },
        { "one selected", { "Third" }, false, {} },
        { "two selected, one removed since", { "First", "Fifth" }, true, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cards are kept in the order Fourth, Second, Third, which is the order expected when
        // the kept cards are the candidates.
        openDeck({ "Fourth", "Second", "Third" });
        QSet<QUuid> selection;
        for (const QString& title : c.selected)
            selection.insert(idOf(title));
        // Deleting the last selected card before the selection is set leaves only one live card
        // selected, so the kept cards win.
        if (c.removeOneSelected)
            session->edits().deleteCards({ idOf(c.selected.last()) });
        SessionStage::view(*session).setSelection(selection);
        QSet<QUuid> expected;
        for (const QString& title : c.expected)
            expected.insert(idOf(title));
        const QList<QUuid> candidates = session->landings().landingCandidates();
        // Kept candidates are compared as a list, in kept order; two selected cards are compared
        // as a set, so their order is not checked.
        if (c.expected.isEmpty())
            EXPECT_EQ(candidates, (QList<QUuid> { idOf("Fourth"), idOf("Second"), idOf("Third") }));
        else
            EXPECT_EQ(QSet<QUuid>(candidates.begin(), candidates.end()), expected);
    }

    // With no kept cards and nothing selected there are no candidates, so land only posts the
    // notice and queues no request.
    openDeck({});
    EXPECT_TRUE(session->landings().landingCandidates().isEmpty());
    session->landings().land(session->landings().landingCandidates(), std::nullopt);
    EXPECT_EQ(session->notice()->text, "Keep a few cards, or select some, then land them.");
    EXPECT_FALSE(session->panels().landing());
    EXPECT_EQ(host.runner.waiting(), 0);
}

// The document's kind is the one the person chose, whatever the model called it; left to
// the model, it is the model's.
TEST_F(LandingSessionTest, TheDocumentCarriesTheKindThePersonChose)
{
    openDeck({ "First", "Second" });
    const struct {
        std::optional<QString> asked;
        const char* kind;
    } cases[] = {
        { QStringLiteral("Decision memo"), "Decision memo" },
        { std::nullopt, "Project plan" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // The model's reply always names "Project plan".
        script({ landedReply("Dinner") });
        session->landings().land({ idOf("First"), idOf("Second") }, c.asked);
        answer();
        // Each landing opens its own document, found through the id of the open sheet.
        ASSERT_TRUE(session->panels().openLandingID());
        const Landing* landed = session->landings().landingWithID(*session->panels().openLandingID());
        ASSERT_NE(landed, nullptr);
        EXPECT_EQ(landed->kind, c.kind);
    }
}

TEST_F(LandingSessionTest, ALandedDocumentOpensTheSheetAsOneStepWithoutANotice)
{
    openDeck({ "First", "Second" });
    auto provider = script({ landedReply("Neighbourhood dinner pilot") });
    SessionStage::panels(*session).setDeckOpen(true);
    // A random id sits among the cards; the landing goes ahead with the two real cards, as cardIDs
    // shows below.
    session->landings().land(
        { idOf("First"), QUuid::createUuid(), idOf("Second") }, QStringLiteral("Project plan"));
    // While the model writes, the landing panel shows and the deck panel closes.
    EXPECT_TRUE(session->panels().landing());
    EXPECT_FALSE(session->panels().deckOpen());
    // host.askedDeep's last entry is true here and false once agentWrites is set below.
    EXPECT_EQ(host.askedDeep.last(), true);

    // Another request while one runs is dropped; one naming no card still says why.
    session->landings().land({ idOf("Third") }, std::nullopt);
    // Naming only an unknown card gives the notice even while a landing runs.
    session->landings().land({ QUuid::createUuid() }, std::nullopt);
    EXPECT_EQ(session->notice()->text, "Keep a few cards, or select some, then land them.");
    SessionStage::panels(*session).setDeckOpen(false);
    // Clears the notice so the check after the answer shows that a landing adds none.
    session->setNotice(std::nullopt);
    // A card made while the model writes stays.
    session->edits().rename(QStringLiteral("Dinner club"));
    answer();

    // One call: the request for Third was dropped, not queued.
    EXPECT_EQ(provider->calls.size(), 1u);
    ASSERT_EQ(landingCount(), 1);
    const Landing landed = session->project().landings->first();
    EXPECT_EQ(landed.title, "Neighbourhood dinner pilot");
    EXPECT_EQ(landed.cardIDs, (QList<QUuid> { idOf("First"), idOf("Second") }));
    EXPECT_EQ(session->project().name, "Dinner club");
    EXPECT_FALSE(session->panels().landing());
    EXPECT_EQ(session->panels().openLandingID(), landed.id);
    EXPECT_FALSE(session->notice());
    // Landing is its own undo step; undoing it removes the document but keeps the rename made
    // while the model wrote.
    EXPECT_EQ(session->undoStack().undoText(), "Land This");
    session->undoStack().undo();
    EXPECT_EQ(landingCount(), 0);
    EXPECT_EQ(session->project().name, "Dinner club");

    // An agent program lands with its ordinary effort.
    host.settings.agentWrites = true;
    script({ landedReply("Again") });
    session->landings().land({ idOf("First") }, std::nullopt);
    EXPECT_EQ(host.askedDeep.last(), false);
    answer();
    EXPECT_EQ(landingCount(), 1);
}

TEST_F(LandingSessionTest, AFailedLandingOffersToRetryTheSameRequest)
{
    openDeck({ "First" });
    const QList<QUuid> asked { idOf("First"), QUuid::createUuid() };
    // The scripted replies begin with errors, and only the last one succeeds.
    auto provider = script({ AIError::rateLimited(), AIError::rateLimited(), landedReply("Second try") });
    session->landings().land(asked, QStringLiteral("Pitch"));
    answer();
    EXPECT_FALSE(session->panels().landing());
    EXPECT_EQ(landingCount(), 0);
    // A failed landing leaves no document and no undo step.
    EXPECT_EQ(session->undoStack().count(), 0);
    ASSERT_TRUE(session->notice());
    EXPECT_EQ(session->notice()->text, "Couldn't land this — the model needs a moment.");
    EXPECT_EQ(session->notice()->actionTitle, "Retry");
    // Retry sends the same request again, with the same cards and the kind "Pitch", as the user
    // text of the last call shows.
    session->notice()->action();
    answer();
    ASSERT_EQ(landingCount(), 1);
    EXPECT_EQ(session->project().landings->first().title, "Second try");
    EXPECT_TRUE(provider->calls.back().request.user.contains("Pitch"));
}

TEST_F(LandingSessionTest, WithoutAModelTheKeyEntryAndTheModelSettingsShow)
{
    openDeck({ "First" });
    // With no model configured, land asks for a key and opens the model settings instead of
    // queuing a request.
    host.settings.configured = false;
    session->landings().land({ idOf("First") }, std::nullopt);
    EXPECT_TRUE(session->dealing().needsKey());
    EXPECT_EQ(host.openedSettings, QList<SessionHost::SettingsPage> { SessionHost::SettingsPage::Model });
    EXPECT_FALSE(session->panels().landing());
    EXPECT_EQ(host.runner.waiting(), 0);
}

TEST_F(LandingSessionTest, EditsAreTidiedAndOnlyRealChangesAreSteps)
{
    openDeck({ "First" });
    script({ landedReply("Plan"), landedReply("Other") });
    session->landings().land({ idOf("First") }, std::nullopt);
    answer();
    const QUuid id = session->project().landings->first().id;
    const int steps = session->undoStack().count();

    // A blank title keeps the old one and the markdown is unchanged. Neither this call nor the
    // next, which repeats the same title, adds an undo step.
    session->landings().updateLanding(
        id, QStringLiteral("   "), session->landings().landingWithID(id)->markdown);
    session->landings().updateLanding(
        id, QStringLiteral("Plan"), session->landings().landingWithID(id)->markdown);
    EXPECT_EQ(session->undoStack().count(), steps);

    // The markdown is stored as typed, trailing spaces and newline included, while the blank title
    // still falls back to "Plan".
    session->landings().updateLanding(id, QStringLiteral("  "), QStringLiteral("New text  \n"));
    EXPECT_EQ(session->landings().landingWithID(id)->title, "Plan");
    EXPECT_EQ(session->landings().landingWithID(id)->markdown, "New text  \n");
    EXPECT_EQ(session->undoStack().undoText(), "Edit Document");
    // The title's leading heading marks and its closing full stop are dropped.
    session->landings().updateLanding(id, QStringLiteral("## Dinner plan."), QStringLiteral("New text  \n"));
    EXPECT_EQ(session->landings().landingWithID(id)->title, "Dinner plan");

    // Deleting another document leaves the sheet; deleting the one shown closes it.
    session->landings().land({ idOf("First") }, std::nullopt);
    answer();
    const QUuid other = session->project().landings->last().id;
    // Shows the first document again before the other one is deleted.
    session->landings().setOpenLanding(id);
    session->landings().deleteLanding(other);
    EXPECT_EQ(session->panels().openLandingID(), id);
    session->landings().deleteLanding(id);
    EXPECT_FALSE(session->panels().openLandingID());
    EXPECT_EQ(landingCount(), 0);
    EXPECT_EQ(session->undoStack().undoText(), "Delete Document");
    // Undo restores only the latest deletion, the document that was shown.
    session->undoStack().undo();
    EXPECT_EQ(landingCount(), 1);
}

} // namespace
} // namespace qh::sessiontest
