#pragma once

#include "Design/Theme/DeckTheme.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <optional>

class QLabel;

namespace qh {

class AppModel;
class ProjectSession;
class SoftButton;
class ThoughtField;

// The open deck's standing instructions, written at the foot of the projects popover. The
// draft is the editor's own until it is saved: Return, "Save rules" and the popover closing
// store it (trimmed) as one undoable change of the deck and save the deck at once, a draft
// left unchanged included, so the button also retries a failed save. A change of the rules
// from elsewhere (an undo) replaces the draft only while the person has no edits of their own.
class GroundRules : public QWidget {
    Q_OBJECT

public:
    enum class Status { CouldntSave, Unsaved, Saved, NoRules };

    GroundRules(AppModel& app, ProjectSession& session, const DeckTheme& theme, QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    // As if the person typed it.
    void setText(const QString& text);
    const QString& baseline() const { return m_baseline; }

    // Takes the deck's rules as the draft.
    void load();
    // Stores the trimmed draft into the deck, when it is still the deck the application has
    // open, and saves the deck; a successful save shows the trimmed draft.
    void save();

    // The draft, trimmed, differs from the deck's rules as they are now.
    bool hasChanges() const;
    Status status() const;
    bool canSave() const;
    static QString statusText(Status status);

    ThoughtField* field() const { return m_field; }
    SoftButton* saveButton() const { return m_button; }

    void setTheme(const DeckTheme& theme);

protected:
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void followDeck();
    void showText(const QString& text);
    void refresh();

    AppModel& m_app;
    QPointer<ProjectSession> m_session;
    DeckTheme m_theme;
    QString m_text;
    QString m_baseline;
    std::optional<QUuid> m_draftProjectID;
    QString m_seenRules; // the deck's rules when last looked at
    ThoughtField* m_field;
    SoftButton* m_button;
    QWidget* m_status;
    QLabel* m_heading;
    QLabel* m_footnote;
};

} // namespace qh
