#pragma once

#include <QHash>
#include <QObject>
#include <QUuid>

namespace qh {

// Where each door's row sits inside its card, as the card face measured it; the canvas
// starts the connector of a walked door there. Faces write on every layout pass, so
// only a real change is passed on.
class AnchorStore : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    const QHash<QUuid, double>& doors() const { return m_doors; }

    // Stores the height rounded to the nearest half point; signals only a change.
    void set(const QUuid& doorID, double height);

Q_SIGNALS:
    void doorsChanged();

private:
    QHash<QUuid, double> m_doors;
};

} // namespace qh
