/*
 * Checks that each stored settings enum maps to exactly the listed words in the settings file, one
 * block per enum, through test::expectStoredWords. Every block passes std::nullopt as the second
 * argument.
 */
#include "core/Support/StoredWordsExpect.h"

#include "App/SettingsTab.h"
#include "App/WebSearchMode.h"
#include "Design/Theme/AppearanceMode.h"
#include "Design/Theme/ConnectionStyle.h"
#include "Design/Theme/DealStyle.h"
#include "Design/Theme/OpenStyle.h"
#include "Design/Theme/ThemeID.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

using test::expectStoredWords;

// The settings file holds these words; a word that is none of them is no case at all
// (the preferences then give the key its own default).
TEST(StoredWords, TheSettingsWordsAreExact)
{
    {
        // All the enums are checked in one test, so each block's trace names the enum a failure
        // belongs to.
        SCOPED_TRACE("theme");
        expectStoredWords<ThemeID>(
            { { ThemeID::Paper, "paper" }, { ThemeID::Midnight, "midnight" }, { ThemeID::Index, "index" },
                { ThemeID::Print, "print" }, { ThemeID::Play, "play" } },
            std::nullopt);
    }
    {
        using A = AppearanceMode;
        SCOPED_TRACE("appearance");
        expectStoredWords<A>(
            { { A::System, "system" }, { A::Light, "light" }, { A::Dark, "dark" } }, std::nullopt);
    }
    {
        using D = DealStyle;
        SCOPED_TRACE("deal style");
        // All six deal styles are listed, so a missing or renamed word shows up as a mismatch.
        expectStoredWords<D>({ { D::Gentle, "gentle" }, { D::Dealer, "dealer" }, { D::Pop, "pop" },
                                 { D::Toss, "toss" }, { D::Type, "type" }, { D::Instant, "instant" } },
            std::nullopt);
    }
    {
        using O = OpenStyle;
        SCOPED_TRACE("open style");
        expectStoredWords<O>(
            { { O::Lift, "lift" }, { O::Focus, "focus" }, { O::Inline, "inline" } }, std::nullopt);
    }
    {
        using C = ConnectionStyle;
        SCOPED_TRACE("connection style");
        // None is a real stored case with its own word, not an absence of a value.
        expectStoredWords<C>({ { C::Ink, "ink" }, { C::Pencil, "pencil" }, { C::Straight, "straight" },
                                 { C::Thread, "thread" }, { C::Minimal, "minimal" }, { C::None, "none" } },
            std::nullopt);
    }
    {
        using W = WebSearchMode;
        SCOPED_TRACE("web search");
        // Words match exactly, so the capital D in onDemand is part of the stored word.
        expectStoredWords<W>(
            { { W::Off, "off" }, { W::OnDemand, "onDemand" }, { W::Always, "always" } }, std::nullopt);
    }
    {
        using T = SettingsTab;
        SCOPED_TRACE("settings tab");
        // The open settings tab is stored as one of these words too.
        expectStoredWords<T>(
            { { T::Model, "model" }, { T::Dealers, "dealers" }, { T::Thinking, "thinking" },
                { T::Build, "build" }, { T::Appearance, "appearance" }, { T::About, "about" } },
            std::nullopt);
    }
}

} // namespace
} // namespace qh
