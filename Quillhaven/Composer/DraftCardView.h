#pragma once

#include "Canvas/WorldOverlay.h"
#include "Design/DeckTheme.h"
#include "Session/Draft.h"

namespace qh {

class ProjectSession;
class SoftText;
class ThoughtField;

// The person's own card while it is written on the table: a title field, a body field
// and a one-line hint on the person's card paper, at the draft's place and width and
// as tall as its text. Every keystroke goes into the session's draft, so whatever
// commits the draft commits what is on screen. Return in the title moves to the body;
// Return in the body places the card; Escape discards it without an undo step.
class DraftCardView : public WorldOverlay {
    Q_OBJECT

public:
    enum class Field { Title, Body };

    DraftCardView(
        ProjectSession& session, const DeckTheme& theme, const Draft& draft, QWidget* parent = nullptr);

    // "Return to place it · Esc to discard", or "Return to reply · Esc to discard" for a
    // reply.
    static QString hint(const Draft& draft);

    QRectF worldRect() const override;
    ThoughtField* titleField() const { return m_title; }
    ThoughtField* bodyField() const { return m_body; }

    // Writes both texts into the draft and has the session place it.
    void commit();

    QSize sizeHint() const override;

protected:
    void cameraScaleChanged() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void mirror(Field field, const QString& text);
    void applyScale();

    ProjectSession& m_session;
    DeckTheme m_theme;
    Draft m_draft;
    ThoughtField* m_title;
    ThoughtField* m_body;
    SoftText* m_hint;
};

} // namespace qh
