#pragma once

#include "Canvas/WorldOverlay.h"
#include "Design/Theme/DeckTheme.h"

#include <QUuid>

#include <functional>

namespace qh {

class AddDoorField;
class ProjectSession;
struct Card;

// A card's own-door field, laid on the table at the row its face leaves for it while the
// session's addingDoorTo names the card. It holds the keyboard while it has the focus, so
// nothing typed reaches the table's keys. Sending walks the new door; Escape, or Return
// with nothing typed, closes the field and keeps the draft.
class OwnDoorOverlay : public WorldOverlay {
    Q_OBJECT

public:
    // row gives the field's rectangle in the world, as the card's face lays it out now.
    OwnDoorOverlay(ProjectSession& session, const DeckTheme& cardTheme, const Card& card,
        std::function<QRectF()> row, QWidget* parent = nullptr);

    // "What should it do next?" for a build card, else "Where do you want to go?".
    static QString placeholder(bool build);

    const QUuid& cardID() const { return m_cardID; }
    AddDoorField* field() const { return m_field; }
    // The field's height at actual size for a row of the given width.
    double heightAtActualSize(double width) const;

    QRectF worldRect() const override { return m_row(); }

Q_SIGNALS:
    // The text grew or shrank by a line: the face must make a new room.
    void heightChanged();

protected:
    void cameraScaleChanged() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    ProjectSession& m_session;
    QUuid m_cardID;
    std::function<QRectF()> m_row;
    AddDoorField* m_field;
    int m_lastHeight = -1;
};

} // namespace qh
