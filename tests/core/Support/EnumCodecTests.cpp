/*
 * Tests the words that model enums are stored as. Each enum is checked against its full table of
 * case and word pairs, together with what an unknown word should read as. Tolerant enums read an
 * unknown word as a fixed fallback case, strict ones read it as nothing, and CardKind also decodes
 * loosely. Stored words are camelCase, and strict matching respects case.
 */
#include "core/Support/StoredWordsExpect.h"

#include "Dealing/BridgeScout.h"
#include "Model/AgentAsk.h"
#include "Model/AgentKind.h"
#include "Model/BuildAccess.h"
#include "Model/BuildRun.h"
#include "Model/BuildStep.h"
#include "Model/CanvasProposal.h"
#include "Model/CardKind.h"
#include "Model/CardOrigin.h"
#include "Model/ContextInclusion.h"
#include "Model/ContextOperation.h"
#include "Model/ContextScope.h"
#include "Model/FileChange.h"
#include "Model/HarnessGoal.h"
#include "Model/LinkKind.h"
#include "Model/SourceDoc.h"
#include "Model/VerificationOutcome.h"
#include "Providers/ProviderConfig.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

using test::expectStoredWords;

// Records whose unknown words read as a fallback: a newer program's case never makes
// an older one's deck unreadable.
TEST(StoredWords, TolerantRecordsFallBack)
{
    {
        using F = BridgeScout::Frequency;
        SCOPED_TRACE("bridge frequency");
        // The fallback is Rare, not the first case Off, so an unknown word reads as Rare.
        expectStoredWords<F>(
            { { F::Off, "off" }, { F::Rare, "rare" }, { F::Occasional, "occasional" } }, F::Rare);
    }
    {
        SCOPED_TRACE("link kind");
        // An unknown link kind reads as User.
        expectStoredWords<LinkKind>({ { LinkKind::User, "user" }, { LinkKind::Bridge, "bridge" },
                                        { LinkKind::Synthesis, "synthesis" } },
            LinkKind::User);
    }
    {
        using K = BuildStep::Kind;
        SCOPED_TRACE("build step kind");
        // The fallback is Other, the catch-all among the twelve kinds, not the first kind listed.
        expectStoredWords<K>(
            { { K::Message, "message" }, { K::Command, "command" }, { K::Edit, "edit" }, { K::Read, "read" },
                { K::Search, "search" }, { K::Web, "web" }, { K::Plan, "plan" }, { K::Helper, "helper" },
                { K::Other, "other" }, { K::Problem, "problem" }, { K::Look, "look" }, { K::Ask, "ask" } },
            K::Other);
    }
    {
        using S = BuildStep::State;
        SCOPED_TRACE("build step state");
        // An unknown step state reads as Ok, not as Running or Failed.
        expectStoredWords<S>({ { S::Running, "running" }, { S::Ok, "ok" }, { S::Failed, "failed" } }, S::Ok);
    }
    {
        using S = BuildRun::Status;
        SCOPED_TRACE("build run status");
        // An unknown run status reads as Stopped, so it never looks queued or still running.
        expectStoredWords<S>({ { S::Queued, "queued" }, { S::Running, "running" }, { S::Done, "done" },
                                 { S::Failed, "failed" }, { S::Stopped, "stopped" } },
            S::Stopped);
    }
    {
        using K = SourceDoc::Kind;
        SCOPED_TRACE("source kind");
        // An unknown source kind reads as Text.
        expectStoredWords<K>(
            { { K::Pdf, "pdf" }, { K::Text, "text" }, { K::Web, "web" }, { K::Paste, "paste" } }, K::Text);
    }
    {
        SCOPED_TRACE("agent kind");
        // Words keep the camelCase spelling, as in claudeCode, and an unknown agent reads as
        // ClaudeCode.
        expectStoredWords<AgentKind>({ { AgentKind::ClaudeCode, "claudeCode" }, { AgentKind::Codex, "codex" },
                                         { AgentKind::Gemini, "gemini" } },
            AgentKind::ClaudeCode);
    }
    {
        using K = FileChange::Kind;
        SCOPED_TRACE("file change");
        // An unknown file change reads as Modified, neither added nor deleted.
        expectStoredWords<K>(
            { { K::Added, "added" }, { K::Modified, "modified" }, { K::Deleted, "deleted" } }, K::Modified);
    }
    {
        SCOPED_TRACE("build access");
        // An unknown access reads as Edit, the first one listed.
        expectStoredWords<BuildAccess>({ { BuildAccess::Edit, "edit" }, { BuildAccess::Commands, "commands" },
                                           { BuildAccess::Full, "full" } },
            BuildAccess::Edit);
    }
    {
        using O = CardOrigin;
        SCOPED_TRACE("card origin");
        // An unknown origin reads as Ai, not as Root, the first case listed.
        expectStoredWords<O>(
            { { O::Root, "root" }, { O::Ai, "ai" }, { O::User, "user" }, { O::Bridge, "bridge" },
                { O::Synthesis, "synthesis" }, { O::Source, "source" }, { O::Echo, "echo" },
                { O::Build, "build" }, { O::Landing, "landing" } },
            O::Ai);
    }
}

// Records whose unknown words are errors: they read as nothing.
TEST(StoredWords, StrictRecordsReadNothing)
{
    {
        using K = AgentAsk::Kind;
        SCOPED_TRACE("agent ask");
        // std::nullopt as the second argument means an unknown word must decode to no value at
        // all.
        expectStoredWords<K>({ { K::Question, "question" }, { K::Permission, "permission" } }, std::nullopt);
    }
    {
        using R = ContextInclusion::Role;
        SCOPED_TRACE("inclusion role");
        // Multi-word roles are stored in camelCase, such as groundRule.
        expectStoredWords<R>(
            { { R::Purpose, "purpose" }, { R::GroundRule, "groundRule" }, { R::Decision, "decision" },
                { R::Rejection, "rejection" }, { R::Current, "current" }, { R::Path, "path" },
                { R::Derivation, "derivation" }, { R::Kept, "kept" }, { R::Related, "related" },
                { R::Source, "source" }, { R::Run, "run" }, { R::Goal, "goal" } },
            std::nullopt);
    }
    {
        using V = VerificationOutcome;
        SCOPED_TRACE("verification");
        // needsAttention follows the same camelCase rule, and an unknown outcome reads as nothing.
        expectStoredWords<V>({ { V::Finished, "finished" }, { V::Verified, "verified" },
                                 { V::NeedsAttention, "needsAttention" }, { V::Unverified, "unverified" } },
            std::nullopt);
    }
    {
        using S = HarnessGoal::Status;
        SCOPED_TRACE("goal status");
        // A goal status that is not known reads as nothing instead of guessing a state.
        expectStoredWords<S>(
            { { S::Planned, "planned" }, { S::Running, "running" }, { S::Waiting, "waiting" },
                { S::Completed, "completed" }, { S::Stopped, "stopped" }, { S::Failed, "failed" } },
            std::nullopt);
    }
    {
        using K = CanvasProposal::Kind;
        SCOPED_TRACE("canvas proposal");
        // An unknown proposal kind reads as nothing.
        expectStoredWords<K>({ { K::Connect, "connect" }, { K::Branch, "branch" }, { K::Merge, "merge" },
                                 { K::Archive, "archive" } },
            std::nullopt);
    }
    {
        using O = ContextOperation;
        SCOPED_TRACE("context operation");
        // canvasReading and readCanvas, and compare and comparison, are separate cases with
        // separate words, so the table must keep both of each pair.
        expectStoredWords<O>(
            { { O::Opening, "opening" }, { O::Explore, "explore" }, { O::Doors, "doors" },
                { O::Elaborate, "elaborate" }, { O::Synthesis, "synthesis" }, { O::Landing, "landing" },
                { O::Source, "source" }, { O::Bridge, "bridge" }, { O::Echo, "echo" },
                { O::AnotherDirection, "anotherDirection" }, { O::Build, "build" },
                { O::CanvasReading, "canvasReading" }, { O::ReadCanvas, "readCanvas" },
                { O::Compare, "compare" }, { O::Comparison, "comparison" }, { O::Goal, "goal" },
                { O::Waypoint, "waypoint" }, { O::Memory, "memory" } },
            std::nullopt);
    }
    {
        using K = ContextScope::Kind;
        SCOPED_TRACE("context scope");
        // An unknown scope kind reads as nothing.
        expectStoredWords<K>({ { K::Deck, "deck" }, { K::Path, "path" }, { K::Run, "run" } }, std::nullopt);
    }
    {
        using K = ProviderConfig::Kind;
        SCOPED_TRACE("provider kind");
        expectStoredWords<K>({ { K::OpenRouter, "openRouter" }, { K::Custom, "custom" } }, std::nullopt);
        // Strict matching respects case: openrouter does not match the stored word openRouter.
        EXPECT_EQ(ProviderConfig::kindFromRawValue(u"openrouter"), std::nullopt);
    }
}

// A card kind's word also comes from model replies: past its own words it reads
// loosely (see the card kind tests), so no near miss reads as nothing.
TEST(StoredWords, CardKindsReadLooselyPastTheirWords)
{
    using K = CardKind;
    const std::pair<K, const char*> words[] = { { K::Idea, "idea" }, { K::Question, "question" },
        { K::Constraint, "constraint" }, { K::Counterpoint, "counterpoint" },
        { K::Realization, "realization" }, { K::Evidence, "evidence" }, { K::Decision, "decision" } };
    // words() holds exactly these seven entries, so every card kind is covered.
    EXPECT_EQ(enumCodec<K>.words().size(), std::size(words));
    for (const auto& [kind, word] : words) {
        SCOPED_TRACE(word);
        EXPECT_EQ(enumCodec<K>.encode(kind), QLatin1StringView(word));
        // decode accepts each word in upper case.
        EXPECT_EQ(enumCodec<K>.decode(QString::fromLatin1(word).toUpper()), kind);
    }
    // exact takes only the word as stored, so a capitalised Question gives nothing where decode
    // would accept it.
    EXPECT_EQ(enumCodec<K>.exact(u"Question"), std::nullopt);
    // Risk is not a stored word, yet decode maps it to Counterpoint; a word it cannot place at all
    // falls back to Idea.
    EXPECT_EQ(enumCodec<K>.decode(u"Risk"), K::Counterpoint);
    EXPECT_EQ(enumCodec<K>.decode(u"unknown"), K::Idea);
}

} // namespace
} // namespace qh
