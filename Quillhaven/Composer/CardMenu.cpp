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
    return flag.value_or(false);
}

// Whether the card's face clips its body or has a longer text behind it: bodies of dealt
// cards are split for the face unless the card is expanded; the root's and the person's
// own show whole.
bool faceShowsMore(const Card& card)
{
    const bool whole = card.origin == CardOrigin::Root || card.origin == CardOrigin::User;
    if (!whole && !isSet(card.expanded) && Text::splitForCard(card.body, Text::cardWords).second)
        return true;
    const bool plain = card.origin != CardOrigin::Root && !card.build && !card.asks;
    return plain && card.elaboration && !card.elaboration->trimmed().isEmpty();
}

// The command of the list each row gives; none for the rows the menu runs itself.
std::optional<CommandID> commandOf(CardMenu::Row row)
{
    using Row = CardMenu::Row;
    switch (row) {
    case Row::Open:
        return CommandID::Open;
    case Row::ShowWholeCard:
        return CommandID::ShowWhole;
    case Row::TurnOver:
        return CommandID::TurnOver;
    case Row::Keep:
        return CommandID::Keep;
    case Row::Decision:
        return CommandID::Decision;
    case Row::GroundRule:
        return CommandID::GroundRule;
    case Row::SetAside:
        return CommandID::SetAside;
    case Row::Branch:
        return CommandID::Branch;
    case Row::StopBuild:
        return CommandID::StopBuild;
    case Row::BuildThis:
        return CommandID::BuildThis;
    case Row::Reply:
        return CommandID::Reply;
    case Row::OwnDoor:
        return CommandID::OwnDoor;
    case Row::DealDifferentDoors:
        return CommandID::DealDifferentDoors;
    case Row::ThinkHarder:
        return CommandID::ThinkHarder;
    case Row::LookItUp:
        return CommandID::LookUp;
    case Row::EditStartingThought:
        return CommandID::EditStartingThought;
    case Row::DealAnotherDirection:
        return CommandID::DealAnotherDirection;
    case Row::ConnectTheseTwo:
        return CommandID::Connect;
    case Row::MakeSense:
        return CommandID::MakeSense;
    case Row::CopyText:
        return CommandID::CopyText;
    case Row::Delete:
        return CommandID::Delete;
    case Row::OpenResult:
        return CommandID::OpenBuildResult;
    case Row::UndoChanges:
        return CommandID::UndoBuild; // RedoBuild on an undone run: the menu chooses
    case Row::RetryBuild:
        return CommandID::RetryBuild;
    case Row::ContextUsed:
    case Row::ReviewChangedContext:
    case Row::Waypoints:
    case Row::ShowFolder:
    case Row::Disconnect:
    case Row::Separator:
        break;
    }
    return std::nullopt;
}

} // namespace

QList<CardMenu::Entry> CardMenu::entries(
    const Card& card, const Project& project, const QSet<QUuid>& selection, const Facts& facts)
{
    QList<Entry> list;
    const auto add = [&list](Row row, const QString& title) { list.append({ row, title, {} }); };
    // A row of the command list, worded for this card.
    const auto command = [&](Row row, qsizetype count = 0) {
        const Command& listed = CommandCatalogue::of(*commandOf(row));
        add(row, listed.title(CommandPlace::Menu, listed.isOn(card), card.isBuild(), count));
    };
    const auto separator = [&list] { list.append({ Row::Separator, {}, {} }); };
    const bool root = card.origin == CardOrigin::Root;
    const bool isBuild = card.build.has_value();

    command(Row::Open);
    if (facts.faceShowsMore || isSet(card.expanded))
        command(Row::ShowWholeCard);
    command(Row::TurnOver);
    add(Row::ContextUsed, QStringLiteral("Context Used…"));
    if (!card.staleDependencies.value_or(QList<QUuid> {}).isEmpty())
        add(Row::ReviewChangedContext, QStringLiteral("Review Changed Context…"));
    add(Row::Waypoints, QStringLiteral("Waypoints…"));

    if (!root) {
        separator();
        command(Row::Keep);
        command(Row::Decision);
        command(Row::GroundRule);
        command(Row::SetAside);
    }
    if (!project.children(card.id).isEmpty())
        command(Row::Branch, isSet(card.collapsed) ? 0 : project.descendants(card.id).size());

    if (isBuild) {
        const BuildRun& run = *card.build;
        separator();
        if (run.isActive()) {
            command(Row::StopBuild);
        } else {
            if (run.preview)
                add(Row::OpenResult, QStringLiteral("Open Result"));
            if (run.before && run.after && !run.changes.isEmpty())
                add(Row::UndoChanges,
                    run.undone ? QStringLiteral("Redo Changes") : QStringLiteral("Undo Changes"));
            if (run.status != BuildRun::Status::Done) {
                add(Row::RetryBuild,
                    run.status == BuildRun::Status::Stopped ? QStringLiteral("Carry On")
                                                            : QStringLiteral("Try Again"));
            }
        }
        if (facts.isDirectory && facts.isDirectory(run.folder))
            add(Row::ShowFolder, QStringLiteral("Show Folder in File Manager"));
    } else {
        separator();
        command(Row::BuildThis);
    }

    separator();
    command(Row::Reply);
    command(Row::OwnDoor);
    if (!root && !isBuild) {
        command(Row::DealDifferentDoors);
        command(Row::ThinkHarder);
        command(Row::LookItUp);
    }
    if (root) {
        command(Row::EditStartingThought);
        command(Row::DealAnotherDirection);
    }
    const bool inSelection = selection.contains(card.id);
    if (selection.size() == 2 && inSelection)
        command(Row::ConnectTheseTwo);
    if (selection.size() >= 2 && inSelection)
        command(Row::MakeSense, selection.size());

    QList<LinkItem> links;
    for (const Link& link : project.linksTouching(card.id)) {
        if (link.kind != LinkKind::User)
            continue;
        const QUuid other = link.from == card.id ? link.to : link.from;
        const Card* end = project.cards.find(other);
        links.append({ link.id, end ? end->title : QStringLiteral("Card") });
    }
    if (!links.isEmpty())
        list.append({ Row::Disconnect, QStringLiteral("Disconnect"), links });

    separator();
    command(Row::CopyText);
    if (!root)
        command(Row::Delete);
    return list;
}

QList<QUuid> CardMenu::pair(const QSet<QUuid>& selection)
{
    return QList<QUuid>(selection.cbegin(), selection.cend());
}

QSet<QUuid> CardMenu::deletion(const QUuid& card, const QSet<QUuid>& selection)
{
    return selection.contains(card) ? selection : QSet<QUuid> { card };
}

QString CardMenu::menuText(const QString& title)
{
    return QString(title).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

void CardMenu::fill(QMenu& menu, ProjectSession& session, const Card& card)
{
    // Any named folder gets its row, hidden until a worker finds the folder there.
    const Facts facts { faceShowsMore(card), [](const QString& path) { return !path.trimmed().isEmpty(); } };
    const QUuid id = card.id;
    const QString folder = card.build ? card.build->folder : QString();
    QPointer<ProjectSession> deck(&session);
    // Each action runs while the session lives; a menu outliving its deck does nothing.
    const auto act = [&menu, deck](const QString& title, auto&& run) {
        QAction* action = menu.addAction(menuText(title));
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
        case Row::ConnectTheseTwo:
            // The pair as selected when the menu opened.
            act(entry.title, [both = pair(session.view().selection())](ProjectSession& s) {
                CommandCatalogue::run(CommandID::Connect, s, both);
            });
            break;
        case Row::MakeSense:
            // The selection as it is when chosen.
            act(entry.title, [](ProjectSession& s) { CommandCatalogue::runOnAim(CommandID::MakeSense, s); });
            break;
        case Row::Delete:
            act(entry.title, [id](ProjectSession& s) {
                const QSet<QUuid> gone = deletion(id, s.view().selection());
                CommandCatalogue::run(CommandID::Delete, s, QList<QUuid>(gone.begin(), gone.end()));
            });
            break;
        case Row::OwnDoor:
            act(entry.title, [id](ProjectSession& s) {
                s.edits().commitDraft();
                s.navigator().selectOnly(id);
                CommandCatalogue::run(CommandID::OwnDoor, s, id);
            });
            break;
        case Row::Disconnect: {
            QMenu* links = menu.addMenu(menuText(entry.title));
            for (const LinkItem& link : entry.links) {
                QAction* item = links->addAction(menuText(link.title));
                QObject::connect(item, &QAction::triggered, &menu, [deck, linkID = link.linkID] {
                    if (deck)
                        deck->disconnectLink(linkID);
                });
            }
            break;
        }
        case Row::ShowFolder: {
            const QPointer<QAction> row
                = act(entry.title, [folder](ProjectSession&) { revealFolder(folder); });
            row->setVisible(false);
            FileReveal::checkFolder(folder, row, [row](bool isFolder) { row->setVisible(isFolder); });
            break;
        }
        case Row::UndoChanges: {
            // The run as read when the menu opened says which way it goes.
            const CommandID command
                = card.build && card.build->undone ? CommandID::RedoBuild : CommandID::UndoBuild;
            act(entry.title, [command, id](ProjectSession& s) { CommandCatalogue::run(command, s, id); });
            break;
        }
        case Row::ContextUsed:
        case Row::ReviewChangedContext:
        case Row::Waypoints: {
            const HarnessPanel page = entry.row == Row::ContextUsed ? HarnessPanel::Context
                : entry.row == Row::Waypoints                       ? HarnessPanel::Waypoints
                                                                    : HarnessPanel::Review;
            act(entry.title, [id, page](ProjectSession& s) {
                s.navigator().selectOnly(id);
                s.thinking().showHarness(page);
            });
            break;
        }
        default:
            // Every other row is a command of the list, on this card; the rows without
            // one arrive with their own parts of the program.
            if (const auto command = commandOf(entry.row))
                act(entry.title,
                    [command = *command, id](ProjectSession& s) { CommandCatalogue::run(command, s, id); });
            break;
        }
    }
}

std::function<void(QMenu&, const QUuid&)> CardMenu::provider(ProjectSession& session)
{
    return [deck = QPointer<ProjectSession>(&session)](QMenu& menu, const QUuid& id) {
        if (!deck)
            return;
        if (const Card* card = deck->project().cards.find(id))
            fill(menu, *deck, *card);
    };
}

void CardMenu::revealFolder(const QString& path)
{
    FileReveal::showFolder(path);
}

} // namespace qh
