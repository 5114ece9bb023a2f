/*
 * Tests the plain-text rendering of one card for model context, and the word-overlap relevance
 * score that ranks a card against a query. Each test starts from plainCard, changes a few fields
 * and compares the whole rendered text. The expected strings therefore pin the order of the lines,
 * their labels and the wording of every verdict. The boolean second argument of render is used in
 * both settings; in these cases the person's notes appear only when it is true.
 */
#include "Context/CardContextText.h"

#include "ContextDeck.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

using test::ContextDeck;

// Only id, serial and title are set, so the heading reads "[c12] Night market" and origin and
// scope show their defaults, "ai" and "This deck".
Card plainCard()
{
    Card card;
    card.id = ContextDeck::idNumber(1);
    card.serial = 12;
    card.title = QStringLiteral("Night market");
    return card;
}

TEST(CardContextText, APlainCardIsTwoLines)
{
    Card card = plainCard();
    card.notes = QStringLiteral("only when asked");
    card.elaboration = QString(); // present but empty: nothing
    card.source = QString();
    // With the flag false the notes stay out even though they are set, leaving just the heading
    // and the origin and scope line.
    EXPECT_EQ(CardContextText::render(card, false), u"[c12] Night market\nOrigin: ai. Scope: This deck."_qs);
    card.body = QStringLiteral("Stalls after dark.");
    card.origin = CardOrigin::User;
    card.contextScope = ContextScope::path(card.id);
    // The body sits between the heading and the origin line, a path scope reads "This path", and
    // with the flag true the notes follow under their own heading.
    EXPECT_EQ(CardContextText::render(card, true),
        u"[c12] Night market\nStalls after dark.\nOrigin: user. Scope: This path."
        "\nTHE PERSON'S NOTES (intent and corrections):\nonly when asked"_qs);
}

TEST(CardContextText, LabelsEveryKindOfMaterial)
{
    Card card = plainCard();
    card.elaboration = QStringLiteral("More detail.");
    card.source = QStringLiteral("City report");
    card.webSources = QList<WebSource> { WebSource {
        u"https://a.org"_qs, u"A"_qs, u"a.org"_qs, u"snip"_qs, u"claim"_qs } };
    // b.org is the only elaboration source that gets a block of its own; a.org is already cited in
    // webSources and is not repeated. The empty title, claim and excerpt of b.org still print
    // their labels with nothing after them.
    card.elaborationSources = QList<WebSource> { WebSource { u"https://a.org"_qs, u"Again"_qs, {}, {}, {} },
        WebSource { u"https://b.org"_qs, {}, {}, {}, {} } };
    // The echo renders the old deck's title and the old card's full id; the old card's title does
    // not appear.
    card.echo
        = EchoRef { ContextDeck::idNumber(5), u"Old deck"_qs, ContextDeck::idNumber(6), u"Old card"_qs };
    // Only the answer of the ask appears in the text.
    card.asks = AgentAsk::make(AgentAsk::Kind::Permission, ContextDeck::idNumber(7), AgentKind::ClaudeCode);
    card.asks->answer = QStringLiteral("Allow");
    EXPECT_EQ(CardContextText::render(card, true),
        u"[c12] Night market\nOrigin: ai. Scope: This deck."
        "\nEarlier AI elaboration (not additional evidence or agreement):\nMore detail."
        "\nAttribution (not independently verified): City report"
        "\nSUPPORTING SOURCE: A\nURL: https://a.org\nSupports: claim\nSupplied excerpt: snip\n(end of "
        "supporting source)"
        "\nSUPPORTING SOURCE: \nURL: https://b.org\nSupports: \nSupplied excerpt: \n(end of supporting "
        "source)"
        "\nEcho provenance: Old deck, card 00000000-0000-4000-8000-000000000006. This earlier project's "
        "commitments "
        "are not automatically rules here."
        "\nThe person answered: Allow"_qs);
}

TEST(CardContextText, BuildRunsGiveTheirFactsAndVerdict)
{
    Card card = plainCard();
    card.origin = CardOrigin::Build;
    BuildRun run;
    run.folder = QStringLiteral("/w");
    run.status = BuildRun::Status::Done;
    card.build = run;
    // A done run with no acceptance time reads "Unverified. The person has not accepted this
    // result." No files, notes or checks lines appear while those are empty.
    EXPECT_EQ(CardContextText::render(card, true),
        u"[c12] Night market\nOrigin: build. Scope: This deck.\nRun status: done. Folder: /w."
        "\nVerification: Unverified. The person has not accepted this result."_qs);

    run.undone = true;
    // Changes render as "kind path" pairs joined by "; ", in list order.
    run.changes = { FileChange { u"a.txt"_qs, FileChange::Kind::Added, {}, {} },
        FileChange { u"b.txt"_qs, FileChange::Kind::Modified, {}, {} } };
    run.notes = { u"first"_qs, u"second"_qs };
    run.checks = QList<BuildCheck> { BuildCheck {
                                         u"Tests"_qs, true, u"12 passed"_qs, QList<QString> { u"works"_qs } },
        BuildCheck { u"Lint"_qs, true, {}, QList<QString> {} } };
    // Any acceptance time switches the phrase to "Accepted by the person.", while the verification
    // word stays "Unverified".
    run.acceptedAt = QDateTime::fromSecsSinceEpoch(1, Qt::UTC);
    BuildGoal goal;
    goal.acceptanceCriteria = { u"works"_qs, u"fast"_qs };
    run.goal = goal;
    // The limit reason gets its own "Stopped by limit" line after the acceptance criteria.
    run.limitReason = QStringLiteral("Time limit reached");
    // Evidence is labelled as unverified agent material. The Location and Claimed criteria lines
    // appear only when set, as the second entry with neither shows.
    run.evidence = QList<BuildEvidence> { BuildEvidence { {}, u"Screenshot"_qs, u"Looks right"_qs,
                                              u"shot.png"_qs, { u"works"_qs, u"fast"_qs }, {} },
        BuildEvidence { {}, u"Log"_qs, u"ok"_qs, {}, {}, {} } };
    card.build = run;
    EXPECT_EQ(CardContextText::render(card, false),
        u"[c12] Night market\nOrigin: build. Scope: This deck.\nRun status: done (undone). Folder: /w."
        "\nFiles: added a.txt; modified b.txt\nRun notes: first\nsecond"
        "\nIndependent checks: Tests pass (criteria: works)\n12 passed\nLint passed (criteria: )"
        "\nVerification: Unverified. Accepted by the person.\nRun acceptance criteria:\n- works\n- fast"
        "\nStopped by limit: Time limit reached"
        "\nAGENT-SUPPLIED EVIDENCE (unverified material): Screenshot\nLooks right\nLocation: shot.png"
        "\nClaimed criteria: works; fast"
        "\nAGENT-SUPPLIED EVIDENCE (unverified material): Log\nok"_qs);

    // After the reset: a failed run reads "Needs attention", the default empty folder prints as
    // "Folder: .", and a present but empty checks list still prints its label. A present but empty
    // goal likewise prints the criteria heading with nothing under it.
    run = BuildRun {};
    run.status = BuildRun::Status::Failed;
    run.checks = QList<BuildCheck> {};
    run.goal = BuildGoal {};
    card.build = run;
    EXPECT_EQ(CardContextText::render(card, false),
        u"[c12] Night market\nOrigin: build. Scope: This deck.\nRun status: failed. Folder: ."
        "\nIndependent checks: \nVerification: Needs attention. The person has not accepted this result."
        "\nRun acceptance criteria:\n"_qs);
}

TEST(CardContextText, RelevanceCountsCardTokensFoundInTheQuery)
{
    Card card = plainCard();
    card.title = QStringLiteral("Harbour lights");
    card.body = QStringLiteral("The harbour, the harbour and the ferries.");
    card.notes = QStringLiteral("ferry timetable");
    // The count is taken over the card's tokens. "Harbour" in the title and the two "harbour"
    // words in the body (the comma is stripped) are each found in the query, giving 3. Repeating
    // the word in the query adds nothing.
    EXPECT_EQ(CardContextText::relevance(card, u"harbour harbour"_qs), 3);
    EXPECT_EQ(CardContextText::relevance(card, u"ferries"_qs), 1); // "ferries" and "ferry" are two tokens
    // The card holds "the" and "and" several times, yet the score is 0, so such common words are
    // not counted.
    EXPECT_EQ(CardContextText::relevance(card, u"the and of"_qs), 0);
    // An empty query always scores 0.
    EXPECT_EQ(CardContextText::relevance(card, QString()), 0);
}

} // namespace
} // namespace qh
