/*
 * Table tests for the composer's small decision functions, each checked without widgets: the
 * thought's font step by length, the wait line's text, a pending slot's look and note, the fixes
 * an error offers, the model picker's rows and note, and the sentence a key check reads. Every
 * case pairs an input with the one answer expected, so a moved threshold or changed wording shows
 * as a failed row.
 */
#include "App/KeyCheckOutcome.h"
#include "App/ModelPreset.h"
#include "Composer/ModelPicker.h"
#include "Composer/SlotError.h"
#include "Composer/SlotView.h"
#include "Composer/SlotWaitStatus.h"
#include "Composer/ThoughtFont.h"

#include <gtest/gtest.h>

using namespace qh;

namespace {

// Wraps QString::repeated; a unit of several UTF-16 units repeats whole.
QString repeated(const QString& unit, int times)
{
    return unit.repeated(times);
}

TEST(ThoughtFont, StepsCountCharactersAsThePersonSeesThem)
{
    const DeckTheme theme = DeckTheme::paperLight().rootStyle();
    const qreal title = theme.title.size;
    // A family emoji is one character of several UTF-16 units.
    const QString family = QStringLiteral("👨‍👩‍👧");
    struct Case {
        QString text;
        qreal composer;
        qreal editor;
        bool body;
        FontWeight weight;
    };
    // By visible characters: up to 60 the largest step, 61 and 100 one step down, 140 lower again
    // with a floor of 16, from 141 the body font at 15.5 semibold, and 321 at 14.5 medium. Sixty
    // family emoji land with sixty letters and 320 stay at 15.5, so characters are counted, not
    // UTF-16 units.
    const Case cases[] = {
        { QString(), title + 5, title + 3, false, theme.title.weight },
        { repeated("a", 60), title + 5, title + 3, false, theme.title.weight },
        { repeated(family, 60), title + 5, title + 3, false, theme.title.weight },
        { repeated("a", 61), title + 1, title - 1, false, theme.title.weight },
        { repeated("a", 100), title + 1, title - 1, false, theme.title.weight },
        { repeated("a", 140), std::max(title - 2, 16.0), std::max(title - 4, 16.0), false,
            theme.title.weight },
        { repeated("a", 141), 15.5, 15.5, true, FontWeight::Semibold },
        { repeated(family, 320), 15.5, 15.5, true, FontWeight::Semibold },
        { repeated("a", 321), 14.5, 14.5, true, FontWeight::Medium },
    };
    for (const Case& c : cases) {
        // The trace prints UTF-16 length, which for the emoji cases exceeds the character count.
        SCOPED_TRACE(c.text.size());
        const FontSpec composer = ThoughtFont::composer(theme, c.text);
        const FontSpec editor = ThoughtFont::editor(theme, c.text);
        EXPECT_EQ(composer.size, c.composer);
        EXPECT_EQ(editor.size, c.editor);
        // Only the composer's family is checked; both sizes and weights are.
        EXPECT_EQ(composer.family, c.body ? theme.bodyFont.family : theme.title.family);
        EXPECT_EQ(composer.weight, c.weight);
        EXPECT_EQ(editor.weight, c.weight);
    }
}

TEST(ThoughtFont, ALongTitleNeverShrinksBelowSixteen)
{
    DeckTheme theme;
    theme.title.size = 17;
    // With title 17, title-2 gives 15 and title-4 gives 13, both raised to 16; a composer size of
    // 16 rather than 18 shows 120 letters fall in the band of the 140 case.
    EXPECT_EQ(ThoughtFont::composer(theme, repeated("a", 120)).size, 16);
    EXPECT_EQ(ThoughtFont::editor(theme, repeated("a", 120)).size, 16);
}

TEST(SlotWaitStatus, CountsWholeSecondsAndReadsThem)
{
    // A fixed instant, so each case's time is this plus an offset.
    const QDateTime created = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000);
    struct Case {
        qint64 msecs;
        QString status;
    };
    // Seconds are truncated, so 19 600 ms reads 19s; from 20 s the text changes, from 60 s minutes
    // show, and a creation time in the future reads 0s.
    const Case cases[] = {
        { 7'000, "Thinking · 7s" },
        { 19'600, "Thinking · 19s" },
        { 20'000, "Still working · 20s" },
        { 60'000, "Still working · 1m 0s" },
        { 65'000, "Still working · 1m 5s" },
        { 125'000, "Still working · 2m 5s" },
        { 760'000, "Still working · 12m 40s" },
        { -400, "Thinking · 0s" }, // made a moment in the future
        { -90'000, "Thinking · 0s" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.msecs);
        const qint64 seconds = SlotWaitStatus::elapsedSeconds(created, created.addMSecs(c.msecs));
        EXPECT_EQ(SlotWaitStatus::statusText(seconds), c.status);
    }
}

TEST(SlotWaitStatus, CancelIsNamedForWhatItStops)
{
    PendingSlot deal;
    deal.kind = PendingSlot::Deal { 1 };
    PendingSlot door;
    door.kind = PendingSlot::Door {};
    // A deal cancels opening cards; a door cancels one answer.
    EXPECT_EQ(SlotWaitStatus::cancelAccessibleName(deal), "Cancel opening cards");
    EXPECT_EQ(SlotWaitStatus::cancelAccessibleName(door), "Cancel this answer");
}

TEST(SlotView, OnlyTheGroupsStatusSlotSpeaks)
{
    PendingSlot slot;
    // The slot reads as waiting until an error is set; then showsError picks the error face over
    // the still back.
    EXPECT_EQ(SlotView::look(slot), SlotView::Look::WaitingBack);
    slot.showsError = false;
    EXPECT_EQ(SlotView::look(slot), SlotView::Look::WaitingBack);
    slot.error = AIError::timeout();
    EXPECT_EQ(SlotView::look(slot), SlotView::Look::StillBack);
    slot.showsError = true;
    EXPECT_EQ(SlotView::look(slot), SlotView::Look::ErrorFace);
}

TEST(SlotView, TheNoteSaysWhatTheStepDoes)
{
    struct Case {
        bool deep, web, link;
        std::optional<QString> note;
    };
    // Deep puts Thinking harder before the rest; a link takes the place of the web; nothing set
    // gives no note.
    const Case cases[] = {
        { false, false, false, std::nullopt },
        { true, false, false, QStringLiteral("Thinking harder") },
        { false, true, false, QStringLiteral("Reading the web") },
        { false, false, true, QStringLiteral("Reading the link") },
        { false, true, true, QStringLiteral("Reading the link") },
        { true, true, true, QStringLiteral("Thinking harder · Reading the link") },
        { true, true, false, QStringLiteral("Thinking harder · Reading the web") },
    };
    for (const Case& c : cases) {
        PendingSlot slot;
        slot.deep = c.deep;
        slot.web = c.web;
        slot.link = c.link;
        EXPECT_EQ(SlotView::note(slot), c.note) << c.deep << c.web << c.link;
    }
}

TEST(SlotError, OffersTheFixesThatApply)
{
    using A = SlotError::Action;
    using O = SlotError::Offer;
    // The third field is true for Settings and for a Try again that comes first, false for Try
    // again after Settings and for Dismiss.
    const O settings { A::OpenSettings, "Open Settings", true };
    const O retryPlain { A::TryAgain, "Try again", false };
    const O retryLead { A::TryAgain, "Try again", true };
    const O dismiss { A::Dismiss, "Dismiss", false };
    struct Case {
        AIError error;
        bool online;
        QList<O> offers;
    };
    // Errors about models, sign-in or keys offer Settings first; offline while offline offers only
    // Dismiss; the rest lead with Try again.
    const Case cases[] = {
        { AIError::modelUnavailable("m"), true, { settings, retryPlain, dismiss } },
        { AIError::notSignedIn("Codex", "Run codex login."), true, { settings, retryPlain, dismiss } },
        { AIError::missingKey(), true, { settings, retryPlain, dismiss } },
        { AIError::invalidKey(), false, { settings, retryPlain, dismiss } },
        { AIError::offline(), false, { dismiss } },
        { AIError::offline(), true, { retryLead, dismiss } },
        { AIError::server(""), true, { retryLead, dismiss } },
        { AIError::noCredits(), true, { retryLead, dismiss } },
        { AIError::rateLimited(), true, { retryLead, dismiss } },
        { AIError::timeout(), false, { retryLead, dismiss } },
        { AIError::unreadable(), true, { retryLead, dismiss } },
        { AIError::cancelled(), true, { retryLead, dismiss } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error.headline().toStdString());
        EXPECT_EQ(SlotError::offers(c.error, c.online), c.offers);
    }
}

TEST(ModelPicker, ListsThePresetsAndAModelSetElsewhere)
{
    const auto presets = ModelPreset::all();
    // First argument false, OpenRouter, and the first preset's id: no note, and the five presets
    // in order with only the first current.
    const auto atDefault
        = ModelPicker::content(false, ProviderConfig::Kind::OpenRouter, presets.first().id, "");
    EXPECT_FALSE(atDefault.providerNote);
    ASSERT_EQ(atDefault.rows.size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(atDefault.rows[i].id, presets[i].id);
        EXPECT_EQ(atDefault.rows[i].name, presets[i].name);
        EXPECT_EQ(atDefault.rows[i].note, presets[i].note);
        EXPECT_EQ(atDefault.rows[i].current, i == 0);
    }

    // An id outside the presets adds a sixth row named by the id, noted Custom model and marked
    // current; exactly one row is current.
    const auto custom = ModelPicker::content(false, ProviderConfig::Kind::OpenRouter, "mistral/large", "");
    ASSERT_EQ(custom.rows.size(), 6);
    EXPECT_EQ(
        custom.rows.last(), (ModelPicker::Row { "mistral/large", "mistral/large", "Custom model", true }));
    EXPECT_EQ(
        std::count_if(custom.rows.cbegin(), custom.rows.cend(), [](const auto& r) { return r.current; }), 1);
}

TEST(ModelPicker, SaysWhereCardsComeFromWhenOpenRouterDoesNotDeal)
{
    // The note is built from the fourth argument.
    const QString note = "Cards come from Codex · o4. Switch models or providers in Settings.";
    EXPECT_EQ(
        ModelPicker::content(true, ProviderConfig::Kind::OpenRouter, "x", "Codex · o4").providerNote, note);
    // A Custom provider gets the note even with the first argument false, and no preset rows.
    const auto custom = ModelPicker::content(false, ProviderConfig::Kind::Custom, "x", "Custom model");
    EXPECT_EQ(custom.providerNote, "Cards come from Custom model. Switch models or providers in Settings.");
    EXPECT_TRUE(custom.rows.isEmpty());
}

TEST(KeyCheckOutcome, SaysWhyAKeyDidNotConnect)
{
    // No error and no keychain error read as an empty sentence.
    EXPECT_EQ(KeyCheckOutcome {}.sentence(), QString());
    const auto refusedBy = [](const AIError& error) {
        return KeyCheckOutcome { error, std::nullopt }.sentence();
    };
    EXPECT_EQ(refusedBy(AIError::invalidKey()), "OpenRouter didn't accept that key.");
    EXPECT_EQ(refusedBy(AIError::timeout()),
        "The model took too long. Try again, or pick a faster model in Settings.");
    EXPECT_EQ(refusedBy(AIError::server("")), "The model stumbled. Try again in a moment.");
    const KeychainError refused { KeychainError::Kind::Refused };
    // A keychain failure reads its own description and does not count as success.
    EXPECT_EQ((KeyCheckOutcome { std::nullopt, refused }.sentence()), refused.description());
    EXPECT_FALSE((KeyCheckOutcome { std::nullopt, refused }.succeeded()));
}

} // namespace
