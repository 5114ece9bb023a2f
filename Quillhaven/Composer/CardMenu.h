#pragma once

#include "Model/Card.h"
#include "Model/Project.h"
#include "Session/CommandID.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>

class QMenu;

namespace qh {

class ProjectSession;

// The context menu of one card on the table: everything that can be done to the card,
// its branch, its build run and the selection it belongs to, in one fixed order. Rows
// that do not apply are left out, never shown disabled. The list is made when the menu
// opens; the card, its run, the selected pair and the links are fixed then, while "Make
// Sense" and "Delete" read the selection when chosen.
class CardMenu {
public:
    // A row of the menu: a command of the list, or one of the two rows that are the
    // menu's own, a separator and the "Disconnect" submenu.
    enum class Row { Command, Separator, Disconnect };

    // One item of the "Disconnect" submenu: a link the person drew, titled with the card
    // at its other end ("Card" when that card is gone).
    struct LinkItem {
        QUuid linkID;
        QString title;
        bool operator==(const LinkItem&) const = default;
    };

    struct Entry {
        Row row = Row::Command;
        CommandID command = CommandID::Open; // a command's row: the command it runs on the card
        QString title; // shown verbatim; empty for a separator
        QList<LinkItem> links; // the submenu of Disconnect
        bool operator==(const Entry&) const = default;
    };

    // What the menu reads beyond the card and the deck: whether the card's face clips its
    // text or has more of it, and whether a path is an existing folder.
    struct Facts {
        bool faceShowsMore = false;
        std::function<bool(const QString&)> isDirectory;
    };

    static QList<Entry> entries(
        const Card& card, const Project& project, const QSet<QUuid>& selection, const Facts& facts);

    // The selected cards in the set's own order: the two "Connect These Two" joins, the
    // ones "Make Sense" gathers.
    static QList<QUuid> pair(const QSet<QUuid>& selection);
    // What "Delete" removes: the whole selection when the card is in it, else the card.
    static QSet<QUuid> deletion(const QUuid& card, const QSet<QUuid>& selection);

    // A title as a menu item shows it: Qt reads "&" as a mnemonic, so it is doubled.
    static QString menuText(const QString& title);

    // Fills `menu` with the entries for `card` as the session holds things now, each
    // acting on the session when chosen. Whether a build's folder is still there is
    // looked at on a worker: its row shows once the answer lands, while the menu is open.
    static void fill(QMenu& menu, ProjectSession& session, const Card& card);
    // The table's menu provider for a session: fills the menu of the card with that id
    // as the deck holds it now; an id no card has gets no entries.
    static std::function<void(QMenu&, const QUuid&)> provider(ProjectSession& session);

    // Shows a folder in the desktop's file manager, nothing selected; only an existing
    // folder, since a file handed to the desktop's opener could run. The disk is looked
    // at on a worker.
    static void revealFolder(const QString& path);
};

} // namespace qh
