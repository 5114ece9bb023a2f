/*
 * Builds a card's context menu in two stages. entries() turns the card, the deck, the selection
 * and the Facts into an ordered list of Entry rows and touches nothing else. fill() turns each
 * entry into QMenu actions or a submenu bound to the session, and addCommand decides which cards
 * each command's action captures. provider wraps fill for the table and looks the card up by id
 * each time the menu opens. Every action reaches the session through a QPointer, so one fired
 * after the session is gone does nothing.
 */
#include "Composer/CardMenu.h"

#include "Export/FileReveal.h"
#include "Session/CommandCatalogue.h"
#include "Session/ProjectSession.h"
#include "Session/SessionEdits.h"
#include "Session/SessionNavigator.h"
#include "Session/SessionThinking.h"
#include "Support/CardTextSplit.h"

#include <QMenu>
#include <QPointer>

namespace qh {

namespace {

bool isSet(const std::optional<bool>& flag)
{
    // An unset flag counts as false.
    return flag.value_or(false);
}

// Whether the card's face clips its body or has a longer text behind it: bodies of dealt
// cards are split for the face unless the card is expanded; the root's and the person's
// own show whole.
bool faceShowsMore(const Card& card)
{
    // Root and user cards never take the split test. Any other card counts only when it is not
    // expanded and the split reports text past what the face shows.
    const bool whole = card.origin == CardOrigin::Root || card.origin == CardOrigin::User;
    if (!whole && !isSet(card.expanded) && Text::splitForCard(card.body, Text::cardWords).second)
        return true;
    // An elaboration counts only on a plain dealt card: not the root, not a build, not an ask. One
    // made only of whitespace counts as none.
    const bool plain = card.origin != CardOrigin::Root && !card.build && !card.asks;
    return plain && card.elaboration && !card.elaboration->trimmed().isEmpty();
}

} // namespace

QList<CardMenu::Entry> CardMenu::entries(
    const Card& card, const Project& project, const QSet<QUuid>& selection, const Facts& facts)
{
    using C = CommandID;
    QList<Entry> list;
    // A command of the list, worded for this card.
    const auto command = [&](CommandID id, qsizetype count = 0) {
        // Titles are asked for the Menu place, with the card's on-state and whether it is a build.
        // `count` is passed through for the rows that show a number, and is 0 otherwise.
        const Command& listed = CommandCatalogue::of(id);
        list.append({ Row::Command, id,
            listed.title(CommandPlace::Menu, listed.isOn(card), card.isBuild(), count), {} });
    };
    // A separator carries C::Open only to fill the field; fill never reads the command of a
    // separator.
    const auto separator = [&list] { list.append({ Row::Separator, C::Open, {}, {} }); };
    const bool root = card.origin == CardOrigin::Root;
    const bool isBuild = card.build.has_value();

    command(C::Open);
    // The row also appears while the card is already expanded, even when the face would hide
    // nothing.
    if (facts.faceShowsMore || isSet(card.expanded))
        command(C::ShowWhole);
    command(C::TurnOver);
    command(C::ShowContextUsed);
    // A missing list and an empty list both mean no changed context.
    if (!card.staleDependencies.value_or(QList<QUuid> {}).isEmpty())
        command(C::ReviewChangedContext);
    command(C::ShowWaypoints);

    // The root gets neither this group nor the separator before it.
    if (!root) {
        separator();
        command(C::Keep);
        command(C::Decision);
        command(C::GroundRule);
        command(C::SetAside);
    }
    // Only cards with children get Branch. A collapsed card passes 0 as the count; an expanded one
    // with 5 descendants passes 5.
    if (!project.children(card.id).isEmpty())
        command(C::Branch, isSet(card.collapsed) ? 0 : project.descendants(card.id).size());

    if (isBuild) {
        const BuildRun& run = *card.build;
        separator();
        // An active run offers only Stop, plus the folder row below.
        if (run.isActive()) {
            command(C::StopBuild);
        } else {
            if (run.preview)
                command(C::OpenBuildResult);
            // The run as read when the menu opens says which way it goes.
            if (run.before && run.after && !run.changes.isEmpty())
                command(run.undone ? C::RedoBuild : C::UndoBuild);
            // Every finished run whose status is not Done gets Retry.
            if (run.status != BuildRun::Status::Done)
                command(C::RetryBuild);
        }
        // isDirectory may be empty, and testing it first avoids calling an empty std::function.
        if (facts.isDirectory && facts.isDirectory(run.folder))
            command(C::ShowBuildFolder);
    } else {
        separator();
        command(C::BuildThis);
    }

    separator();
    command(C::Reply);
    command(C::OwnDoor);
    // Dealing other doors, thinking harder and looking up are offered only on dealt, non-build
    // cards.
    if (!root && !isBuild) {
        command(C::DealDifferentDoors);
        command(C::ThinkHarder);
        command(C::LookUp);
    }
    if (root) {
        command(C::EditStartingThought);
        command(C::DealAnotherDirection);
    }
    const bool inSelection = selection.contains(card.id);
    // Connect needs exactly two selected cards with this one among them. Make Sense takes any two
    // or more: with 3 selected including this card, only Make Sense is listed, with count 3.
    if (selection.size() == 2 && inSelection)
        command(C::Connect);
    if (selection.size() >= 2 && inSelection)
        command(C::MakeSense, selection.size());

    QList<LinkItem> links;
    for (const Link& link : project.linksTouching(card.id)) {
        // Only links the person drew are listed. The other end is whichever id of the link is not
        // this card.
        if (link.kind != LinkKind::User)
            continue;
        const QUuid other = link.from == card.id ? link.to : link.from;
        const Card* end = project.cards.find(other);
        links.append({ link.id, end ? end->title : QStringLiteral("Card") });
    }
    if (!links.isEmpty())
        list.append({ Row::Disconnect, C::Open, QStringLiteral("Disconnect"), links });

    separator();
    command(C::CopyText);
    // The root never gets Delete.
    if (!root)
        command(C::Delete);
    return list;
}

QList<QUuid> CardMenu::pair(const QSet<QUuid>& selection)
{
    // The order is the QSet's iteration order, not the order the cards were selected in.
    return QList<QUuid>(selection.cbegin(), selection.cend());
}

QSet<QUuid> CardMenu::deletion(const QUuid& card, const QSet<QUuid>& selection)
{
    // With {A, B} selected, Delete on C removes only C, while Delete on A removes both A and B.
    return selection.contains(card) ? selection : QSet<QUuid> { card };
}

QString CardMenu::menuText(const QString& title)
{
    // "Q&A" becomes "Q&&A", which the menu shows as "Q&A" with no mnemonic.
    return QString(title).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

namespace {

// A command's row, run on the card; the rows that join or remove cards take their cards
// from the selection, and the folder's row waits for a worker to find the folder.
template<typename Act>
void addCommand(const CardMenu::Entry& entry, const Act& act, ProjectSession& session, const Card& card)
{
    const CommandID command = entry.command;
    const QUuid id = card.id;
    switch (command) {
    // `act` returns the QAction it added; only the folder row below uses it.
    case CommandID::Connect:
        // The pair as selected when the menu opened.
        act(entry.title, [both = CardMenu::pair(session.view().selection())](ProjectSession& s) {
            CommandCatalogue::run(CommandID::Connect, s, both);
        });
        return;
    case CommandID::MakeSense:
        // The selection as it is when chosen.
        act(entry.title, [](ProjectSession& s) { CommandCatalogue::runOnAim(CommandID::MakeSense, s); });
        return;
    case CommandID::Delete:
        act(entry.title, [id](ProjectSession& s) {
            // Both the selection and the card are read when chosen, by id, so a card deleted
            // meanwhile is looked up as it stands then.
            const QSet<QUuid> gone = CardMenu::deletion(id, s.view().selection());
            CommandCatalogue::run(CommandID::Delete, s, QList<QUuid>(gone.begin(), gone.end()));
        });
        return;
    case CommandID::OwnDoor:
        // As the card's own-door row does from the table.
        act(entry.title,
            [id](ProjectSession& s) { CommandCatalogue::run(CommandID::OwnDoorFromTable, s, id); });
        return;
    case CommandID::ShowBuildFolder: {
        // The folder is read from the card when the menu is built; it is empty when there is no
        // run.
        const QString folder = card.build ? card.build->folder : QString();
        const QPointer<QAction> row = act(entry.title,
            [id](ProjectSession& s) { CommandCatalogue::run(CommandID::ShowBuildFolder, s, id); });
        // The row starts hidden, and only the answer from checkFolder, which arrives later, can
        // show it.
        row->setVisible(false);
        FileReveal::checkFolder(folder, row, [row](bool isFolder) { row->setVisible(isFolder); });
        return;
    }
    default:
        // Every other command runs on this card's id alone.
        act(entry.title, [command, id](ProjectSession& s) { CommandCatalogue::run(command, s, id); });
        return;
    }
}

} // namespace

void CardMenu::fill(QMenu& menu, ProjectSession& session, const Card& card)
{
    // Any named folder gets its row, hidden until a worker finds the folder there.
    const Facts facts { faceShowsMore(card), [](const QString& path) { return !path.trimmed().isEmpty(); } };
    // The QPointer turns null once the session is destroyed, which each slot checks.
    QPointer<ProjectSession> deck(&session);
    // Each action runs while the session lives; a menu outliving its deck does nothing.
    const auto act = [&menu, deck](const QString& title, auto&& run) {
        QAction* action = menu.addAction(menuText(title));
        // `&menu` as context drops the connection when the menu is destroyed.
        QObject::connect(action, &QAction::triggered, &menu, [deck, run] {
            if (deck)
                run(*deck);
        });
        return action;
    };
    for (const Entry& entry : entries(card, session.project(), session.view().selection(), facts)) {
        switch (entry.row) {
        case Row::Separator:
            menu.addSeparator();
            break;
        case Row::Disconnect: {
            // Link titles are escaped like every other title.
            QMenu* links = menu.addMenu(menuText(entry.title));
            for (const LinkItem& link : entry.links) {
                QAction* item = links->addAction(menuText(link.title));
                // Each item captures its link's id and nothing of the card.
                QObject::connect(item, &QAction::triggered, &menu, [deck, linkID = link.linkID] {
                    if (deck)
                        deck->disconnectLink(linkID);
                });
            }
            break;
        }
        case Row::Command:
            addCommand(entry, act, session, card);
            break;
        }
    }
}

std::function<void(QMenu&, const QUuid&)> CardMenu::provider(ProjectSession& session)
{
    // A session gone before the menu opens leaves the menu empty.
    return [deck = QPointer<ProjectSession>(&session)](QMenu& menu, const QUuid& id) {
        if (!deck)
            return;
        // The card is looked up at each opening, so the entries follow the deck as it is then; an
        // unknown id adds nothing.
        if (const Card* card = deck->project().cards.find(id))
            fill(menu, *deck, *card);
    };
}

void CardMenu::revealFolder(const QString& path)
{
    FileReveal::showFolder(path);
}

} // namespace qh
