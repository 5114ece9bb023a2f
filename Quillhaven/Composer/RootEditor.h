#pragma once

#include "Canvas/WorldOverlay.h"
#include "Design/Theme/DeckTheme.h"

#include <QUuid>

namespace qh {

class OpenDeck;
class SoftText;
class ThoughtField;

// The starting thought edited in place: the root card turned into an editable card of
// the same width at the same spot, drawn above every other card. Return has the deck
// start over from the text (even unchanged); Escape and a click elsewhere only end the
// editing. Once the editor has acted, the focus it loses on its way out does nothing.
class RootEditor : public WorldOverlay {
    Q_OBJECT

public:
    RootEditor(OpenDeck& session, const DeckTheme& theme, const QString& original, QWidget* parent = nullptr);

    // "Return to deal · Esc to cancel" while the root card stands alone, else "Return to
    // deal fresh cards · Esc to cancel".
    static QString hint(qsizetype cardCount);

    QRectF worldRect() const override;
    ThoughtField* field() const { return m_field; }
    QString text() const { return m_text; }

    void submit(const QString& text);
    void cancel();

    QSize sizeHint() const override;

protected:
    void cameraScaleChanged() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void blur();
    void applyScale();

    OpenDeck& m_session;
    DeckTheme m_theme;
    QString m_text;
    bool m_acted = false;
    ThoughtField* m_field;
    SoftText* m_hint;
};

} // namespace qh
