#include "Composer/CardMenu.h"

#include "Export/FileReveal.h"
#include "Session/ProjectSession.h"
#include "Support/CardTextSplit.h"

#include <QFileInfo>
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

} // namespace

QList<CardMenu::Entry> CardMenu::entries(
    const Card& card, const Project& project, const QSet<QUuid>& selection, const Facts& facts)
{
    QList<Entry> list;
    const auto add = [&list](Row row, const QString& title) { list.append({ row, title, {} }); };
    const auto separator = [&list] { list.append({ Row::Separator, {}, {} }); };
    const bool root = card.origin == CardOrigin::Root;
    const bool isBuild = card.build.has_value();

    add(Row::Open, QStringLiteral("Open"));
    if (facts.faceShowsMore || isSet(card.expanded))
        add(Row::ShowWholeCard,
            isSet(card.expanded) ? QStringLiteral("Show Less") : QStringLiteral("Show Whole Card"));
    add(Row::TurnOver, QStringLiteral("Turn Over"));
    add(Row::ContextUsed, QStringLiteral("Context Used…"));
    if (!card.staleDependencies.value_or(QList<QUuid> {}).isEmpty())
        add(Row::ReviewChangedContext, QStringLiteral("Review Changed Context…"));
    add(Row::Waypoints, QStringLiteral("Waypoints…"));

    if (!root) {
        separator();
        add(Row::Keep, card.kept ? QStringLiteral("Remove from My Deck") : QStringLiteral("Keep in My Deck"));
        add(Row::Decision,
            card.decided ? QStringLiteral("Unmark Decision") : QStringLiteral("Mark as Decision"));
        add(Row::GroundRule,
            isSet(card.groundRule) ? QStringLiteral("Remove Ground Rule")
                                   : QStringLiteral("Make Ground Rule"));
        add(Row::SetAside, isSet(card.setAside) ? QStringLiteral("Bring Back") : QStringLiteral("Set Aside"));
    }
    if (!project.children(card.id).isEmpty()) {
        add(Row::Branch,
            isSet(card.collapsed)
                ? QStringLiteral("Expand Branch")
                : QStringLiteral("Collapse Branch (%1)").arg(project.descendants(card.id).size()));
    }

    if (isBuild) {
        const BuildRun& run = *card.build;
        separator();
        if (run.isActive()) {
            add(Row::StopBuild, QStringLiteral("Stop Build"));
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
        add(Row::BuildThis, QStringLiteral("Build This"));
    }

    separator();
    add(Row::Reply, QStringLiteral("Reply…"));
    add(Row::OwnDoor,
        isBuild ? QStringLiteral("Tell It What's Next…") : QStringLiteral("Add Your Own Door…"));
    if (!root && !isBuild) {
        add(Row::DealDifferentDoors, QStringLiteral("Deal Different Doors"));
        add(Row::ThinkHarder, QStringLiteral("Think Harder: New Doors"));
        add(Row::LookItUp, QStringLiteral("Look It Up on the Web"));
    }
    if (root) {
        add(Row::EditStartingThought, QStringLiteral("Edit Starting Thought…"));
        add(Row::DealAnotherDirection, QStringLiteral("Deal Another Direction"));
    }
    const bool inSelection = selection.contains(card.id);
    if (selection.size() == 2 && inSelection)
        add(Row::ConnectTheseTwo, QStringLiteral("Connect These Two"));
    if (selection.size() >= 2 && inSelection)
        add(Row::MakeSense, QStringLiteral("Make Sense of These %1").arg(selection.size()));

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
    add(Row::CopyText, QStringLiteral("Copy Text"));
    if (!root)
        add(Row::Delete, QStringLiteral("Delete"));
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
    const Facts facts { faceShowsMore(card), [](const QString& path) { return QFileInfo(path).isDir(); } };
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
        case Row::ShowWholeCard:
            act(entry.title, [id](ProjectSession& s) { s.toggleExpanded(id); });
            break;
        case Row::Decision:
            act(entry.title, [id](ProjectSession& s) { s.toggleDecision(id); });
            break;
        case Row::DealDifferentDoors:
            act(entry.title, [id](ProjectSession& s) { s.requestDoors(id, true, false); });
            break;
        case Row::ThinkHarder:
            act(entry.title, [id](ProjectSession& s) { s.requestDoors(id, true, true); });
            break;
        case Row::LookItUp:
            act(entry.title, [id](ProjectSession& s) { s.lookUp(id); });
            break;
        case Row::DealAnotherDirection:
            act(entry.title, [](ProjectSession& s) { s.dealAnotherDirection(); });
            break;
        case Row::ConnectTheseTwo:
            // The pair as selected when the menu opened.
            act(entry.title, [both = pair(session.view().selection())](ProjectSession& s) {
                s.connectCards(both[0], both[1]);
            });
            break;
        case Row::MakeSense:
            act(entry.title, [](ProjectSession& s) { s.synthesize(pair(s.view().selection())); });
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
        case Row::Keep:
            act(entry.title, [id](ProjectSession& s) { s.toggleKeep({ id }); });
            break;
        case Row::GroundRule:
            act(entry.title, [id](ProjectSession& s) { s.toggleGroundRule(id); });
            break;
        case Row::SetAside:
            act(entry.title, [id](ProjectSession& s) { s.toggleSetAside(id); });
            break;
        case Row::Branch:
            act(entry.title, [id](ProjectSession& s) { s.toggleCollapse(id); });
            break;
        case Row::ShowFolder:
            act(entry.title, [folder](ProjectSession&) { revealFolder(folder); });
            break;
        case Row::Reply:
            act(entry.title, [id](ProjectSession& s) { s.beginReply(id); });
            break;
        case Row::OwnDoor:
            act(entry.title, [id](ProjectSession& s) {
                s.commitDraft();
                s.selectOnly(id);
                s.openOwnDoorField(id);
            });
            break;
        case Row::EditStartingThought:
            act(entry.title, [](ProjectSession& s) { s.beginEditingRoot(); });
            break;
        case Row::CopyText:
            act(entry.title, [id](ProjectSession& s) { s.copyText(id); });
            break;
        case Row::ContextUsed:
        case Row::ReviewChangedContext:
        case Row::Waypoints: {
            const HarnessPanel page = entry.row == Row::ContextUsed ? HarnessPanel::Context
                : entry.row == Row::Waypoints                       ? HarnessPanel::Waypoints
                                                                    : HarnessPanel::Review;
            act(entry.title, [id, page](ProjectSession& s) {
                s.selectOnly(id);
                s.showHarness(page);
            });
            break;
        }
        case Row::Delete:
            act(entry.title, [id](ProjectSession& s) { s.deleteCards(deletion(id, s.view().selection())); });
            break;
        default:
            // Rows whose operations arrive with their own parts of the program.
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

bool CardMenu::revealFolder(const QString& path)
{
    return FileReveal::showFolder(path);
}

} // namespace qh
