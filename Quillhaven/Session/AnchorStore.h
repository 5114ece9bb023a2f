#pragma once

#include <QHash>
#include <QObject>
#include <QUuid>

namespace qh {

class CanvasCard;
struct SessionStage;

// Where each door's row sits inside its card, as the card face measured it; the canvas
// starts the connector of a walked door there. Faces write on every layout pass, so
// only a real change is passed on.
class AnchorStore : public QObject {
    Q_OBJECT

public:
    // Only a card face, from its own layout, writes anchors: the compiler keeps views
    // and other folders to reading them.
    class Key {
        friend class CanvasCard;
        friend struct SessionStage;
        Key() = default;
    };

    using QObject::QObject;

    const QHash<QUuid, double>& doors() const { return m_doors; }

    // Stores the height rounded to the nearest half point; signals only a change.
    void set(Key, const QUuid& doorID, double height);

Q_SIGNALS:
    void doorsChanged();

private:
    QHash<QUuid, double> m_doors;
};

} // namespace qh
