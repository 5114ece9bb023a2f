#pragma once

#include "Model/Card.h"
#include "Model/Project.h"

#include <QLabel>
#include <QWidget>

class QVBoxLayout;

class QKeyEvent;

namespace qh {

class FlowRow;
class OpenedCard;
class ThoughtField;

// The working side of an open card: its words (edited on demand), its stances with the
// reason for setting it aside, private notes stored keystroke by keystroke, where it came
// from, and its actions. It works on the open card's buffers and changes the deck only
// through the session.
class OpenCardBack final : public QWidget {
public:
    struct Action {
        enum class Kind {
            Edit,
            Reply,
            AddDoor,
            NewDoors,
            DeepDoors,
            LookUp,
            Collapse,
            Copy,
            Delete,
        };
        Kind kind;
        QString title;
        bool emphasized = false;
        bool operator==(const Action&) const = default;
    };
    struct Stance {
        QString label;
        QString hint;
        bool on = false;
        bool operator==(const Stance&) const = default;
    };

    // The action row for a card: the starting card never gets new doors, a look-up or
    // Delete; the branch button only with children.
    static QList<Action> actions(const Card& card, const Project& project, bool editing);
    // The stance chips, none on the starting card.
    static QList<Stance> stances(const Card& card);
    // The line under the chips; `reason` is the field's text as typed.
    static QString stanceExplanation(const Card& card, const QString& reason);

    explicit OpenCardBack(OpenedCard& opened);

    // Follows the open card and editing state.
    void refresh();
    void focusNotes();
    // Types a key into the notes as if they held the cursor (they may still be hidden).
    void typeIntoNotes(QKeyEvent* event);
    void perform(Action::Kind kind);

    ThoughtField* notesField() const { return m_notes; }
    ThoughtField* reasonField() const { return m_reason; }
    QWidget* actionRow() const { return m_actions; }
    QWidget* chipRow() const { return m_chips; }

private:
    void toggleEditing();
    void rebuildWords();
    void rebuildChips();
    void rebuildProvenance();
    void rebuildActions();
    QWidget* section(const QString& title, QWidget* content);

    OpenedCard& m_opened;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_words = nullptr;
    QWidget* m_chips = nullptr;
    ThoughtField* m_reason = nullptr;
    QLabel* m_explanation = nullptr;
    ThoughtField* m_notes = nullptr;
    QWidget* m_provenance = nullptr;
    QWidget* m_actions = nullptr;
    FlowRow* m_actionFlow = nullptr;
    QList<Stance> m_shownStances;
    QStringList m_shownProvenance;
    QList<Action> m_shownActions;
    bool m_wasSetAside = false;
    bool m_wordsEditing = false;
    QString m_wordsTitle;
};

} // namespace qh
