/*
 * Builds the sample cards shared by the face tests and the specimen sheets. dealtCard gives each
 * card a fresh id from a counter that persists across calls, so cards built in one process never
 * share an id. Every sample after the root is built through dealtCard and then changed field by
 * field to reach a different part of the face: kicker and targeted door, root width, realization
 * with sources, expanded elaboration, ended constraint, user hunch, source document and bridge.
 * The order of the list matters: the specimens use index 0 for pending and failed doors, index 2
 * for focus and index 3 for a hovered door.
 */
#include "FaceSamples.h"

#include "core/TestDecks.h"

namespace qh::test {

Card dealtCard(const QString& title, const QString& body, const QStringList& doors)
{
    // The counter starts at 100 and is incremented before use, so the first card gets 101, the
    // next 102, and so on. Door ids come from next × 10 + i, so card 101's doors use 1010, 1011
    // and so on.
    static int next = 100;
    Card card = cardAt(++next);
    card.origin = CardOrigin::Ai;
    card.branch = 1;
    card.title = title;
    card.body = body;
    for (int i = 0; i < doors.size(); ++i) {
        Door door = doorTo(next * 10 + i);
        door.label = doors.at(i);
        card.doors.append(door);
    }
    return card;
}

QList<SampleCard> sampleCards()
{
    QList<SampleCard> list;
    // The long body gives the "cut" card enough text to wrap over many lines.
    const QString longBody = QStringLiteral(
        "Most first-time visitors leave within a minute because the page asks for an account before it shows "
        "anything useful. Letting people try the tool first, then asking them to save their work, keeps the "
        "curious ones around long enough to see why it matters, and the sign-up rate follows the trying rate "
        "closely in every study we could find on the subject, including two of our own.");

    // Needs at least three doors: the specimens mark door 0 as pending and door 2 as failed on
    // this card.
    Card plain = dealtCard(QStringLiteral("Let people try it before they sign up"),
        QStringLiteral("Most visitors leave at the sign-up wall. Show the tool first and **ask later**."),
        { QStringLiteral("What would a guest mode need to remember between visits?"),
            QStringLiteral("Which step loses the most people today?"),
            QStringLiteral("Who already does this well?") });
    plain.kicker = QStringLiteral("The angle of access");
    // Only the second door gets a target, so the face shows a door with a target next to doors
    // without one.
    plain.doors[1].targetID = testId(1);
    list.append({ "plain", plain });

    // The root is built from cardAt rather than dealtCard, so it is not dealt on a branch. It gets
    // branch −1 and the root width.
    Card root = cardAt(1);
    root.origin = CardOrigin::Root;
    root.branch = -1;
    root.width = CardGeometry::rootWidth;
    root.title = QStringLiteral("How do we get more people to finish setting up their first project?");
    list.append({ "root", root });

    Card cut = dealtCard(QStringLiteral("Trying first keeps the curious around"), longBody,
        { QStringLiteral("Is there a study that contradicts this?") });
    cut.kind = CardKind::Realization;
    cut.branch = 2;
    cut.source = QStringLiteral("Onboarding interviews, page 4");
    cut.webSources = QList<WebSource> {
        { QStringLiteral("https://example.org/a"), QStringLiteral("A"), QStringLiteral("example.org"), {},
            {} },
        { QStringLiteral("https://news.site/b"), QStringLiteral("B"), QStringLiteral("news.site"), {}, {} },
        { QStringLiteral("https://third.net/c"), QStringLiteral("C"), QStringLiteral("third.net"), {}, {} },
    };
    list.append({ "cut", cut });

    // Must keep at least one door, because the specimens hover over door 0 of the fourth sample.
    Card expanded = dealtCard(QStringLiteral("Guest mode costs little to build"),
        QStringLiteral("A guest workspace is a project with no owner yet."),
        { QStringLiteral("How long do guests stay?") });
    expanded.expanded = true;
    expanded.width = CardGeometry::expandedWidth;
    expanded.elaboration
        = QStringLiteral("- Store it locally\n- Claim it at sign-up\n\nNothing else changes.");
    expanded.kept = true;
    expanded.decided = true;
    expanded.contextScope = ContextScope::path(testId(1));
    expanded.branch = 3;
    list.append({ "expanded", expanded });

    // Has no doors, so its face ends below the body.
    Card ending
        = dealtCard(QStringLiteral("That is the whole of it"), QStringLiteral("Nothing more to ask here."));
    ending.kind = CardKind::Constraint;
    ending.staleDependencies = QList<QUuid> { testId(2) };
    ending.groundRule = true;
    ending.branch = 4;
    list.append({ "ending", ending });

    Card mine = dealtCard(QStringLiteral("My own hunch: the wall is fine, the copy is not"), QString(),
        { QStringLiteral("Rewrite the sign-up copy") });
    mine.origin = CardOrigin::User;
    mine.doors[0].byUser = true;
    mine.elaboration = QStringLiteral("The answer to the hunch.");
    mine.branch = 5;
    list.append({ "mine", mine });

    // FaceLayoutTests skips its height check for a Source card, because its deal row is not part
    // of the measurement.
    Card source = dealtCard(QStringLiteral("Onboarding notes"), QStringLiteral("Notes from the interviews."));
    source.origin = CardOrigin::Source;
    source.sourceDoc = SourceDoc { SourceDoc::Kind::Pdf, QStringLiteral("notes.pdf"),
        QStringLiteral("/tmp/notes.pdf"), QString(), 12, std::nullopt, std::nullopt };
    source.branch = 0;
    list.append({ "source", source });

    Card bridge = dealtCard(QStringLiteral("Both branches want a softer first minute"),
        QStringLiteral("The pricing branch and the copy branch meet here."),
        { QStringLiteral("What is the first minute?") });
    bridge.origin = CardOrigin::Bridge;
    bridge.deep = true;
    bridge.branch = 2;
    list.append({ "bridge", bridge });
    return list;
}

} // namespace qh::test
