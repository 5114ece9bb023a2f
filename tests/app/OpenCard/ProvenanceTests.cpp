/*
 * Checks the provenance text shown for a card: the lines that explain where it came from, and the
 * date line that closes them. Each case builds a fresh deck from the same fixture, optionally
 * stages changes on it, and compares every line. The date line is always appended last to the
 * expected lines. The locale and creation time are fixed, so the date text does not depend on the
 * machine running the tests.
 */
#include "OpenCard/Provenance.h"

#include "app/Session/SessionTestDeck.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>

namespace qh {
namespace {

using session_test::cardId;
using session_test::doorId;
using session_test::TestDeck;

// A fixed US English locale, so the month abbreviation and 12-hour clock are predictable.
const QLocale us(QLocale::English, QLocale::UnitedStates);
// One shared creation instant, given to every fixture card so they all produce the same date line.
const QDateTime made(QDate(2026, 3, 5), QTime(14, 7), Qt::UTC);

// Wraps text in curly double quotes, the form provenance uses for titles.
QString q(const QString& text)
{
    return QStringLiteral("\u201C") + text + QStringLiteral("\u201D");
}

// A web source with only its URL and domain set; the other fields keep their defaults.
WebSource web(const QString& url, const QString& domain)
{
    WebSource source;
    source.url = url;
    source.domain = domain;
    return source;
}

// Root 0 with doors; 1 under 0; 2 under 1; source card 3 under 0; 6 a card under 3.
TestDeck deck()
{
    // Door IDs such as doorId(0, 1) refer to the doors this sets up on card 0.
    TestDeck d;
    d.root(0, { 0, 0, 380, 200 }).add(1, { 0, 400, 300, 200 }, 0).add(2, { 0, 800, 300, 200 }, 1);
    d.add(3, { 400, 400, 300, 200 }, 0, CardOrigin::Source).add(6, { 400, 800, 300, 200 }, 3);
    d.doors(0, 2);
    for (int n : { 0, 1, 2, 3, 6 })
        d.change(n, [](Card& card) { card.createdAt = made; });
    return d;
}

TEST(Provenance, LinesByOrigin)
{
    const QString date = Provenance::dateLine(made, us);
    const struct {
        const char* name;
        int card;
        std::function<void(TestDeck&)> stage;
        QStringList lines; // before the date line
    } cases[] = {
        { "root", 0, {}, { "Your starting thought." } },
        { "ai through a door of the root", 1,
            [](TestDeck& d) { d.change(1, [](Card& c) { c.viaDoorID = doorId(0, 1); }); },
            { "Through the door " + q("Door 1 of 0") + " on " + q("Card 0") + "." } },
        { "ai with no matching door under the root", 1,
            [](TestDeck& d) { d.change(1, [](Card& c) { c.viaDoorID = doorId(9, 9); }); },
            { "Dealt from your starting thought." } },
        { "ai under another card", 2, {}, { "Dealt from " + q("Card 1") + "." } },
        { "ai whose parent is gone", 2, [](TestDeck& d) { d.project.cards.remove(cardId(1)); }, {} },
        { "ai under a source card", 6, {},
            { "Dealt from " + q("Card 3") + ".", "Grounded in your source " + q("Card 3") + "." } },
        { "user reply", 2, [](TestDeck& d) { d.change(2, [](Card& c) { c.origin = CardOrigin::User; }); },
            { "You wrote this in reply to " + q("Card 1") + "." } },
        { "user alone", 2,
            [](TestDeck& d) {
                d.change(2, [](Card& c) {
                    c.origin = CardOrigin::User;
                    c.parentID.reset();
                });
            },
            { "You wrote this." } },
        { "brought in: no source lines whatever the parent", 6,
            [](TestDeck& d) {
                d.change(6, [](Card& c) {
                    c.origin = CardOrigin::User;
                    c.echo = EchoRef { {}, "Other deck", {}, "Old card" };
                    c.source = "a book";
                    c.dealer = "Skeptic";
                });
            },
            { "Brought from " + q("Other deck") + ": " + q("Old card") + ".",
                "Its earlier rules weren't imported.", "Dealt by Skeptic." } },
        { "bridge with one card found", 2,
            [](TestDeck& d) {
                d.change(2, [](Card& c) { c.origin = CardOrigin::Bridge; });
                d.project.links = { Link { {}, cardId(1), cardId(2), LinkKind::Bridge },
                    Link { {}, cardId(99), cardId(2), LinkKind::Bridge },
                    Link { {}, cardId(0), cardId(2), LinkKind::User } };
            },
            { "A bridge between " + q("Card 1") + " and " + q("") + "." } },
        { "synthesis of one", 2,
            [](TestDeck& d) {
                d.change(2, [](Card& c) { c.origin = CardOrigin::Synthesis; });
                d.project.links = { Link { {}, cardId(1), cardId(2), LinkKind::Synthesis } };
            },
            { "Made from 1 card you chose to make sense of." } },
        { "synthesis of none", 2,
            [](TestDeck& d) { d.change(2, [](Card& c) { c.origin = CardOrigin::Synthesis; }); },
            { "Made from 0 cards you chose to make sense of." } },
        { "one-page PDF", 3,
            [](TestDeck& d) {
                d.change(3, [](Card& c) {
                    SourceDoc doc;
                    doc.kind = SourceDoc::Kind::Pdf;
                    doc.pages = 1;
                    doc.location = "/home/me/a.pdf";
                    c.sourceDoc = doc;
                });
            },
            { "A source you brought in: PDF, 1 page.", "/home/me/a.pdf" } },
        { "pasted text", 3,
            [](TestDeck& d) {
                d.change(3, [](Card& c) {
                    SourceDoc doc;
                    doc.kind = SourceDoc::Kind::Paste;
                    c.sourceDoc = doc;
                });
            },
            { "A source you brought in: pasted text." } },
        { "source without its document", 3, {}, {} },
        { "echo", 2,
            [](TestDeck& d) {
                d.change(2, [](Card& c) {
                    c.origin = CardOrigin::Echo;
                    c.echo = EchoRef { {}, "Other deck", {}, "Old card" };
                });
            },
            { "Echoes " + q("Old card") + " from your project " + q("Other deck") + "." } },
        { "build in a folder, long instruction clipped", 2,
            [](TestDeck& d) {
                d.change(2, [](Card& c) {
                    c.origin = CardOrigin::Build;
                    BuildRun run;
                    run.agent = AgentKind::Codex;
                    run.folder = "/work/site/";
                    run.instruction
                        = "one two three four five six seven eight nine ten eleven twelve thirteen "
                          "fourteen fifteen";
                    c.build = run;
                });
            },
            { "Built by Codex in site, from "
                + q("one two three four five six seven eight nine ten eleven twelve thirteen fourteen")
                + "." } },
        { "landing", 2, [](TestDeck& d) { d.change(2, [](Card& c) { c.origin = CardOrigin::Landing; }); },
            {} },
        { "mentions, model", 2,
            [](TestDeck& d) {
                d.change(2, [](Card& c) {
                    c.source = "Kahneman";
                    c.model = "vendor/unknown-model";
                });
            },
            { "Dealt from " + q("Card 1") + ".",
                "Mentions: Kahneman \u2014 recalled from general knowledge, not checked against a source.",
                "Written by vendor/unknown-model." } },
        { "web sources replace mentions; repeats count once; deep without model", 2,
            [](TestDeck& d) {
                d.change(2, [](Card& c) {
                    c.source = "Kahneman";
                    c.deep = true;
                    c.webSources = QList<WebSource> { web("https://a.org/1", "a.org"),
                        web("https://a.org/2", "a.org") };
                    c.elaborationSources = QList<WebSource> { web("https://a.org/1", "a.org") };
                });
            },
            { "Dealt from " + q("Card 1") + ".", "Grounded in 2 web sources: a.org, a.org.",
                "Dealt with Think harder." } },
        { "deep with a model", 2,
            [](TestDeck& d) {
                d.change(2, [](Card& c) {
                    c.deep = true;
                    c.model = "vendor/unknown-model";
                });
            },
            { "Dealt from " + q("Card 1") + ".", "Thought through by vendor/unknown-model." } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own deck, so staging from one row never leaks into the next.
        TestDeck d = deck();
        // Rows with no staging leave the std::function empty and use the fixture as built.
        if (c.stage)
            c.stage(d);
        // The date line is appended here, so every row also checks that it comes last.
        QStringList expected = c.lines;
        expected.append(date);
        // The expected lines encode these rules. A via-door naming no door of the root falls back
        // to the starting-thought line. A missing parent, a landing card and a source card without
        // a document give no lines at all. A brought-in card, one with an echo, drops the source
        // and mentions lines and adds only import and dealer lines.
        EXPECT_EQ(Provenance::lines(*d.project.cards.find(cardId(c.card)), d.project, us), expected);
    }
}

TEST(Provenance, DateLineHasAnAbbreviatedMonthAndTheEditMark)
{
    // The locale's short date and 12-hour time are expected in the line, as checked below.
    const QString date = Provenance::dateLine(made, us);
    EXPECT_TRUE(date.startsWith("Mar 5, 2026")) << date.toStdString();
    EXPECT_TRUE(date.contains("2:07")) << date.toStdString();
    TestDeck d = deck();
    // The edit mark depends on editedAt being set, not on it differing from createdAt.
    d.change(0, [](Card& c) { c.editedAt = made; }); // edited, even at the same moment
    // The mark is appended to the date line after a middle dot, and the date line stays last.
    EXPECT_EQ(Provenance::lines(*d.project.cards.find(cardId(0)), d.project, us).last(),
        date + QStringLiteral(" \u00B7 edited"));
}

} // namespace
} // namespace qh
