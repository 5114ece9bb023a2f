/*
 * Builds the "Land this" menu: a first item that lands the cards with no kind, a divider, then one
 * item per kind from Prompts::landingKinds(). Each item hands the ids and its choice to the
 * session's landings. titles() lists the same items in the same order, without the divider.
 */
#include "OpenCard/LandMenu.h"

#include "Dealing/Prompts.h"
#include "Session/OpenDeckPointer.h"
#include "Session/SessionLandings.h"

#include <QMenu>
#include <QPointer>

namespace qh {

QStringList LandMenu::titles()
{
    return QStringList { QString::fromUtf8(anyKind) } + Prompts::landingKinds();
}

void LandMenu::fill(QMenu& menu, OpenDeck& session, const QList<QUuid>& ids)
{
    // Each action holds a weak session pointer rather than the session itself, so a click after
    // the session is gone does nothing.
    OpenDeckPointer weak(&session);
    menu.addAction(QString::fromUtf8(anyKind), [weak, ids] {
        if (weak)
            weak->landings().land(ids, std::nullopt);
    });
    menu.addSeparator();
    for (const QString& kind : Prompts::landingKinds()) {
        // Kind names hold "&" nowhere today; doubling keeps one from becoming a shortcut.
        QString title = kind;
        title.replace(u'&', QStringLiteral("&&"));
        menu.addAction(title, [weak, ids, kind] {
            if (weak)
                weak->landings().land(ids, kind);
        });
    }
}

} // namespace qh
