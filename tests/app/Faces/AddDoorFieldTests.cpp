/*
 * Checks the add-door field through its public calls and signals: which typed text may be sent and
 * how it is trimmed, which hint it shows, and how a draft, an alternate button and Escape behave.
 * Spies on committed, cancelled, draftChanged and alternateChosen count what each call emits, and
 * every case builds a fresh field, so no count carries over from one case to the next.
 */
#include "Controls/ThoughtField.h"
#include "Faces/AddDoorField.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace qh {
namespace {

TEST(AddDoorField, SendRules)
{
    struct Case {
        const char* name;
        QString typed;
        bool commits;
        QString sent;
    };
    // Only text that is blank once trimmed closes the field. Trimming removes line breaks at the
    // ends but keeps those inside, so " a\nb " sends "a\nb".
    const Case cases[] = {
        { "empty closes", QString(), false, QString() },
        { "white space closes", QStringLiteral("  \n \n "), false, QString() },
        { "trimmed at both ends", QStringLiteral("\n  Where next?  \n"), true,
            QStringLiteral("Where next?") },
        { "inner line breaks stay", QStringLiteral(" a\nb "), true, QStringLiteral("a\nb") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AddDoorField field(DeckTheme::paperLight(), QStringLiteral("Where do you want to go?"), std::nullopt);
        QSignalSpy committed(&field, &AddDoorField::committed);
        QSignalSpy cancelled(&field, &AddDoorField::cancelled);
        QSignalSpy draft(&field, &AddDoorField::draftChanged);
        field.setText(c.typed);
        EXPECT_EQ(field.hint(),
            c.commits ? QStringLiteral("\u23CE to go  \u00B7  Alt \u23CE new line")
                      : QStringLiteral("esc to close"));
        EXPECT_EQ(field.canSend(), c.commits);
        // With nothing to send, send() emits cancelled instead of committed. A commit empties the
        // field, and the last draftChanged reports that empty draft.
        field.send();
        EXPECT_EQ(committed.count(), c.commits ? 1 : 0);
        EXPECT_EQ(cancelled.count(), c.commits ? 0 : 1);
        if (c.commits) {
            EXPECT_EQ(committed.at(0).at(0).toString(), c.sent);
            EXPECT_EQ(field.text(), QString());
            EXPECT_EQ(draft.last().at(0).toString(), QString());
        }
    }
}

TEST(AddDoorField, DraftAlternateAndEscape)
{
    AddDoorField field(DeckTheme::paperDark(), QStringLiteral("What should it do next?"), QColor(Qt::red));
    field.setDraft(QStringLiteral("half typed"));
    EXPECT_EQ(field.text(), QStringLiteral("half typed"));
    field.setAlternate(
        AddDoorField::Alternate { QStringLiteral("3 ways"), QStringLiteral("Try it three ways") });
    // Sized to its own height at 280 wide so the alternate and send buttons have places before
    // their centres are probed for help.
    field.resize(280, field.heightForWidth(280));
    EXPECT_TRUE(field.showsAlternate());
    EXPECT_EQ(field.helpAt(field.alternateButton().center()), QStringLiteral("Try it three ways"));
    EXPECT_EQ(field.helpAt(field.sendButton().center()), QStringLiteral("Go through this door  (\u23CE)"));

    QSignalSpy cancelled(&field, &AddDoorField::cancelled);
    QSignalSpy draft(&field, &AddDoorField::draftChanged);
    QTest::keyClick(field.field(), Qt::Key_Escape);
    EXPECT_EQ(cancelled.count(), 1);
    EXPECT_EQ(draft.count(), 0); // the draft stays

    // sendAlternate trims as send does, " three " giving "three", and hides the alternate once it
    // is chosen. The accent given at construction stays as it was.
    QSignalSpy alternate(&field, &AddDoorField::alternateChosen);
    field.setText(QStringLiteral(" three "));
    field.sendAlternate();
    ASSERT_EQ(alternate.count(), 1);
    EXPECT_EQ(alternate.at(0).at(0).toString(), QStringLiteral("three"));
    EXPECT_FALSE(field.showsAlternate());
    EXPECT_EQ(field.accent(), QColor(Qt::red));
}

} // namespace
} // namespace qh
