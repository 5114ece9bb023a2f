/*
 * Tests AppModel::checkOpenRouterKey against a KeyServer run on this computer. The fixture opens a
 * deck that needs a key, points the check at the server with given HTTP limits, and picks a custom
 * provider and the Codex agent, so each test can see whether a check replaced them. On success the
 * key is trimmed and stored in the keychain, the provider becomes OpenRouter and the agent is
 * cleared before the callback runs, and the deck stops needing a key only after it. Failures leave
 * every setting alone, and the rest cover a receiver destroyed mid-check, a blank key and closing
 * the app while the server stays silent.
 */
#include "App/AppModel.h"
#include "App/KeyCheckOutcome.h"
#include "App/Preferences.h"
#include "Session/ProjectSession.h"
#include "app/Session/SessionStage.h"

#include "app/App/AppTestSupport.h"
#include "app/Composer/KeyServer.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace qh;
using qh::test::KeyServer;
using namespace std::chrono_literals;

namespace {

// Fixture shared by every test here; each test gets its own app through start().
class KeyCheckTest : public apptest::AppTest {
protected:
    // An open deck waiting for a model, with a custom endpoint and an agent chosen.
    AppModel& startWaiting(const KeyServer& server, HttpLimits limits = { 5s, 10s })
    {
        AppModel& model = start();
        model.setKeyCheckEndpoint({ server.base(), limits });
        // Custom provider and the Codex agent are the values a success must replace and a failure
        // must keep, as the tests after this check.
        model.prefs().setProviderKind(ProviderConfig::Kind::Custom);
        model.prefs().setAgentKind(AgentKind::Codex);
        // Marks the deck as waiting for a key, so a success can be seen clearing it.
        SessionStage::dealing(*model.session()).setNeedsKey(true);
        return model;
    }

    // Checks a key and waits until its outcome reached `receiver`.
    std::optional<KeyCheckOutcome> check(AppModel& model, const QString& key)
    {
        // The callback writes here; the wait below polls until it has a value or the 15000 limit
        // runs out.
        std::optional<KeyCheckOutcome> outcome;
        // EXPECT rather than ASSERT, so a timeout returns an empty optional that the caller's own
        // ASSERT reports.
        EXPECT_TRUE(model.checkOpenRouterKey(
            key, model.session(), &receiver, [&](const KeyCheckOutcome& result) { outcome = result; }));
        EXPECT_TRUE(test::waitFor([&] { return outcome.has_value(); }, 15000));
        return outcome;
    }

    // Context object handed to each check; it lives as long as the fixture, so callbacks through
    // it are delivered.
    QObject receiver;
};

TEST_F(KeyCheckTest, AnAcceptedKeyIsStoredTrimmedBeforeTheSettingsChangeAndTheDeckHearsLast)
{
    KeyServer server(KeyServer::Answer::Accept);
    AppModel& model = startWaiting(server);
    bool waitingWhenDone = false;
    bool settledWhenDone = false;
    std::optional<KeyCheckOutcome> outcome;
    ASSERT_TRUE(model.checkOpenRouterKey(
        QStringLiteral("  sk-or-v1-good \n"), model.session(), &receiver, [&](const KeyCheckOutcome& result) {
            outcome = result;
            // Read inside the callback to capture the state at the moment the deck hears, not
            // after.
            waitingWhenDone = model.session()->dealing().needsKey();
            settledWhenDone = model.prefs().openRouterKey() == QStringLiteral("sk-or-v1-good")
                && model.prefs().providerKind() == ProviderConfig::Kind::OpenRouter
                && !model.prefs().agentKind().has_value();
        }));
    ASSERT_TRUE(test::waitFor([&] { return outcome.has_value(); }, 15000));

    EXPECT_TRUE(outcome->succeeded());
    EXPECT_EQ(outcome->sentence(), QString());
    EXPECT_TRUE(settledWhenDone);
    // The deck still needs a key when the callback runs, and stops needing it only afterwards.
    EXPECT_TRUE(waitingWhenDone);
    EXPECT_FALSE(model.session()->dealing().needsKey());
    ASSERT_EQ(keychain.item(QStringLiteral("openrouter"))->data, QByteArray("sk-or-v1-good"));

    ASSERT_EQ(server.requests().size(), 1);
    const QByteArray& sent = server.requests().first();
    // The base URL ends in /api/v1, so the check appends chat/completions to it.
    EXPECT_TRUE(sent.startsWith("POST /api/v1/chat/completions "));
    EXPECT_TRUE(sent.contains("Bearer sk-or-v1-good\r\n"));
    // The request body names the model currently chosen in preferences.
    EXPECT_TRUE(sent.contains(model.prefs().model().toUtf8()));
}

TEST_F(KeyCheckTest, AFailedCheckChangesNothingAndSaysWhy)
{
    struct Case {
        const char* name;
        KeyServer::Answer answer;
        bool storeFails;
        QString sentence;
    };
    // The sentence a failed store should show, taken from the keychain error itself.
    const QString storeSentence = KeychainError { KeychainError::Kind::Unavailable }.description();
    const Case cases[] = {
        { "refused", KeyServer::Answer::Refuse, false, QStringLiteral("OpenRouter didn't accept that key.") },
        { "never answers", KeyServer::Answer::Never, false,
            QStringLiteral("The model took too long. Try again, or pick a faster model in Settings.") },
        // Accepted, but no secret store took it: nothing may look connected.
        { "not stored", KeyServer::Answer::Accept, true, storeSentence },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyServer server(c.answer);
        // Short limits (300ms, 600ms) let the silent case time out quickly.
        AppModel& model = startWaiting(server, { 300ms, 600ms });
        // Makes the next keychain write fail, so an accepted key still cannot be kept.
        if (c.storeFails)
            keychain.failWith(Keychain::ItemStatus::Unavailable);
        const auto outcome = check(model, QStringLiteral("sk-or-v1-secret"));
        // Reset before any ASSERT can leave the loop, so no later case or test inherits a failing
        // keychain.
        keychain.failWith(std::nullopt);
        ASSERT_TRUE(outcome);
        EXPECT_FALSE(outcome->succeeded());
        EXPECT_EQ(outcome->sentence(), c.sentence);
        // The failure sentence never echoes the key itself.
        EXPECT_FALSE(outcome->sentence().contains(QStringLiteral("sk-or-v1-secret")));
        EXPECT_FALSE(keychain.item(QStringLiteral("openrouter")).has_value());
        EXPECT_EQ(model.prefs().providerKind(), ProviderConfig::Kind::Custom);
        EXPECT_EQ(model.prefs().agentKind(), AgentKind::Codex);
        EXPECT_TRUE(model.session()->dealing().needsKey());
    }
}

TEST_F(KeyCheckTest, TheOutcomeAppliesWhenNobodyWaitsForItAnymore)
{
    KeyServer server(KeyServer::Answer::Accept);
    AppModel& model = startWaiting(server);
    // The receiver for this check, destroyed before the answer comes back.
    auto card = std::make_unique<QObject>();
    bool told = false;
    ASSERT_TRUE(model.checkOpenRouterKey(QStringLiteral("sk-or-v1-good"), model.session(), card.get(),
        [&](const KeyCheckOutcome&) { told = true; }));
    card.reset();
    // Waits on the model instead of the callback, since the callback can no longer be delivered.
    ASSERT_TRUE(test::waitFor([&] { return !model.checkingKey(); }, 15000));
    EXPECT_TRUE(keychain.item(QStringLiteral("openrouter")).has_value());
    EXPECT_FALSE(told);
    EXPECT_EQ(model.prefs().providerKind(), ProviderConfig::Kind::OpenRouter);
    EXPECT_FALSE(model.session()->dealing().needsKey());
}

TEST_F(KeyCheckTest, ABlankKeyIsNotChecked)
{
    KeyServer server(KeyServer::Answer::Accept);
    AppModel& model = startWaiting(server);
    // A key of whitespace only is refused at once, so an empty callback is enough.
    EXPECT_FALSE(model.checkOpenRouterKey(QStringLiteral(" \t\n"), model.session(), &receiver, {}));
    EXPECT_FALSE(model.checkingKey()) << "nothing is on its way to the server";
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(KeyCheckTest, ClosingTheModelCancelsACheckStillWaiting)
{
    KeyServer server(KeyServer::Answer::Never);
    // Long limits, so only closing the model can end this check in time.
    AppModel& model = startWaiting(server, { 60s, 120s });
    bool told = false;
    ASSERT_TRUE(model.checkOpenRouterKey(QStringLiteral("sk-or-v1-good"), model.session(), &receiver,
        [&](const KeyCheckOutcome&) { told = true; }));
    // Waits until the server has recorded the request, so the check is really in flight.
    ASSERT_TRUE(test::waitFor([&] { return !server.requests().isEmpty(); }, 15000));
    const auto began = std::chrono::steady_clock::now();
    // Destroying the app must cancel the waiting check within the bound test::patient gives for
    // 5s.
    app.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - began, test::patient(5s));
    // The check's thread is done: whatever it posted back is here to be delivered.
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(told);
}

} // namespace
