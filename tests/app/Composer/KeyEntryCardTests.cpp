/*
 * Tests KeyEntryCard, first through its static decisions (when Deal is allowed, which agent
 * programs are named), then as a live card on a Stage talking to a KeyServer. Typing goes to the
 * QLineEdit inside the card's key field and Return starts a check. An accepted key sends exactly
 * one request, calms the card, stores the key and ends the deck's wait; a refused key shows the
 * server's reason, re-enables Deal and leaves the typed key to mend, with specimens saved in light
 * and dark.
 */
#include "App/Preferences.h"
#include "Composer/KeyEntryCard.h"
#include "Composer/TactileButton.h"
#include "Controls/FocusWell.h"
#include "Controls/SoftTextField.h"
#include "Session/ProjectSession.h"
#include "app/Session/SessionStage.h"

#include "app/App/AppTestSupport.h"
#include "app/App/SettingsFixture.h"
#include "app/Composer/KeyServer.h"
#include "app/Design/SteppedAnimations.h"
#include "app/Design/WidgetShot.h"

#include <QLayout>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace qh;
using namespace qh::test;
using namespace std::chrono_literals;

namespace {

TEST(KeyEntryCardDecisions, DealNeedsAKeyAndNoCheckRunning)
{
    // canDeal takes the key text and whether a check is already running.
    EXPECT_FALSE(KeyEntryCard::canDeal("", false));
    EXPECT_FALSE(KeyEntryCard::canDeal(" \t ", false));
    // Only spaces and tabs make a key blank here; Return on line breaks does nothing.
    EXPECT_TRUE(KeyEntryCard::canDeal("\n", false));
    EXPECT_TRUE(KeyEntryCard::canDeal(" sk-or-v1-a ", false));
    // A running check blocks Deal even for a real key.
    EXPECT_FALSE(KeyEntryCard::canDeal("sk-or-v1-a", true));
}

// SettingsFixture supplies open(), which builds preferences around a given set of agent programs.
class KeyEntryAgents : public SettingsFixture { };

TEST_F(KeyEntryAgents, NamesTheProgramsFoundInTheirOrder)
{
    // No agents found gives an empty sentence.
    EXPECT_EQ(KeyEntryCard::agentsSentence({}), QString());
    // One agent is named; two or more get the plural sentence without names.
    EXPECT_EQ(KeyEntryCard::agentsSentence({ AgentKind::Codex }),
        "Codex is on this computer. It uses the plan you're signed in with, no key needed.");
    EXPECT_EQ(KeyEntryCard::agentsSentence({ AgentKind::ClaudeCode, AgentKind::Gemini }),
        "These are on this computer. They use the plan you're signed in with, no key needed.");

    AgentPrograms agents = AgentPrograms::none();
    // A fake lookup: Claude Code is missing, every other kind is found under /usr/bin.
    agents.find = [](AgentKind kind) -> std::optional<QString> {
        if (kind == AgentKind::ClaudeCode)
            return std::nullopt;
        return QStringLiteral("/usr/bin/") + agentBinaryName(kind);
    };
    Preferences& prefs = open(agents);
    // Only found kinds come back, Codex before Gemini, with Claude Code dropped.
    EXPECT_EQ(KeyEntryCard::foundAgents(prefs), (QList<AgentKind> { AgentKind::Codex, AgentKind::Gemini }));
}

class KeyEntryCardTest : public apptest::AppTest {
protected:
    // Builds a card for a fresh app whose deck needs a key and whose checks go to `server`.
    KeyEntryCard* make(const KeyServer& server, const DeckTheme& theme = DeckTheme::paperLight())
    {
        AppModel& model = start();
        model.setKeyCheckEndpoint({ server.base(), { 5s, 10s } });
        SessionStage::dealing(*model.session()).setNeedsKey(true);
        // The closure counts how often the card asks to open Settings.
        return new KeyEntryCard(model, *model.session(), theme, [this] { ++settingsOpened; });
    }
    static void type(KeyEntryCard* card, const QString& text)
    {
        // The key field is a SoftTextField; typing has to reach the QLineEdit it wraps.
        auto* line = card->keyField()->findChild<QLineEdit*>();
        ASSERT_TRUE(line);
        line->setFocus();
        QTest::keyClicks(line, text);
    }
    static void pressReturn(KeyEntryCard* card)
    {
        QTest::keyClick(card->keyField()->findChild<QLineEdit*>(), Qt::Key_Return);
    }
    int settingsOpened = 0;
};

TEST_F(KeyEntryCardTest, AnAcceptedKeyConnectsOnceAndTheCardCalmsDown)
{
    KeyServer server(KeyServer::Answer::Accept);
    KeyEntryCard* card = make(server);
    Stage stage(DeckTheme::paperLight(), card);
    // Deal stays disabled while the field is empty.
    EXPECT_FALSE(card->dealButton()->isEnabled());
    // A leading space still counts as a key, so Deal turns on.
    type(card, QStringLiteral(" sk-or-v1-good"));
    EXPECT_TRUE(card->dealButton()->isEnabled());
    pressReturn(card);
    // While checking, the button reads "Checking…" and is disabled.
    EXPECT_TRUE(card->checking());
    EXPECT_EQ(card->dealButton()->label(), QStringLiteral("Checking…"));
    EXPECT_FALSE(card->dealButton()->isEnabled());
    pressReturn(card); // ignored while the first check runs
    ASSERT_TRUE(test::waitFor([&] { return !card->checking(); }, 15000));
    // A second check, had one started, would have reached the server by the time the
    // model has no check on its way.
    ASSERT_TRUE(test::waitFor([&] { return !app->checkingKey(); }, 15000));
    EXPECT_EQ(server.requests().size(), 1);
    // No error line after an accepted key.
    EXPECT_FALSE(card->error());
    EXPECT_FALSE(app->session()->dealing().needsKey());
    EXPECT_EQ(app->prefs().openRouterKey(), QStringLiteral("sk-or-v1-good"));
}

TEST_F(KeyEntryCardTest, ARefusedKeyShowsWhyAndLeavesTheKeyToMend)
{
    // Animations advance only when stepped, so each specimen is taken at a known moment.
    SteppedAnimations animations;
    for (const bool dark : { false, true }) {
        const DeckTheme theme = DeckTheme::make(ThemeID::Paper, dark);
        KeyServer server(KeyServer::Answer::Refuse);
        KeyEntryCard* card = make(server, theme);
        Stage stage(theme, card);
        // A specimen of the empty card before anything is typed.
        saveSpecimen(stage.shot(), dark ? QStringLiteral("key-card-dark") : QStringLiteral("key-card-light"));
        type(card, QStringLiteral("sk-or-v1-bad"));
        // Starts the check directly, as Return would.
        card->save();
        ASSERT_TRUE(test::waitFor([&] { return !card->checking(); }, 15000));
        EXPECT_EQ(card->error(), QStringLiteral("OpenRouter didn't accept that key."));
        EXPECT_EQ(card->dealButton()->label(), QStringLiteral("Deal"));
        EXPECT_TRUE(card->dealButton()->isEnabled());
        // The refused key stays in the field as it was typed.
        EXPECT_EQ(card->key(), QStringLiteral("sk-or-v1-bad"));
        EXPECT_TRUE(app->session()->dealing().needsKey());
        // The key field's focus well at rest, and the card grown by the error line.
        animations.step(std::chrono::milliseconds(FocusWell::duration));
        // Lays the card out again and resizes the host so the shot includes the error line.
        card->layout()->activate();
        stage.host().adjustSize();
        saveSpecimen(stage.shot(),
            dark ? QStringLiteral("key-card-refused-dark") : QStringLiteral("key-card-refused-light"));
    }
}

} // namespace
