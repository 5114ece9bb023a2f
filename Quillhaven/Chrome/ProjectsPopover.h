#pragma once

#include "Design/Theme/DeckTheme.h"
#include "Store/ProjectSummary.h"

#include <QDateTime>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace qh {

class AppModel;
class ProjectRow;
class SoftTextField;

// Every deck of the library, where the person opens, creates, renames, duplicates, exports
// and deletes them. It changes nothing itself: each change is one call on the app model.
// Opening, creating, duplicating and exporting close the popover first (through `close`),
// so a draft of the open deck is saved into its own deck before the switch. The delete
// question is asked inside the popover: a dialog would close the popup under it.
class ProjectsPopover : public QWidget {
    Q_OBJECT

public:
    ProjectsPopover(AppModel& app, const QUuid& openID, const DeckTheme& theme, std::function<void()> close,
        QWidget* parent = nullptr);

    // "12 cards · 2 documents · 1 kept · yesterday".
    static QString summaryText(const ProjectSummary& summary, const QDateTime& now);
    // The summaries whose name, else starting thought, holds `filter` as typed (any case);
    // all of them for an empty filter. Their order is kept.
    static QList<ProjectSummary> filtered(const QList<ProjectSummary>& all, const QString& filter);

    static constexpr int filterFrom = 8; // decks before the filter field shows
    static constexpr int width = 340;

    // What the popover shows now, for tests and the menu actions.
    QList<ProjectRow*> rows() const;
    SoftTextField* filterField() const { return m_filterField; }
    std::optional<QUuid> renaming() const { return m_renaming; }
    std::optional<ProjectSummary> confirmDelete() const { return m_confirmDelete; }
    QWidget* deleteQuestion() const { return m_question; }
    QWidget* newProjectRow() const { return m_newRow; }
    void setFilter(const QString& filter);

    void startRename(const QUuid& id);
    void askDelete(const QUuid& id);
    void duplicate(const QUuid& id);
    void exportDeck(const QUuid& id);
    void confirmDeletion();
    void cancelDeletion();

    // The wording of the delete question.
    static QString deleteTitle(const ProjectSummary& summary);
    static QString deleteMessage(const ProjectSummary& summary);

    // The foot under the list (the ground rules editor of the open deck); none leaves it bare.
    void setFoot(QWidget* foot);
    QWidget* foot() const { return m_foot; }

private:
    void rebuildRows();
    void rebuildQuestion();
    std::optional<ProjectSummary> summaryOf(const QUuid& id) const;
    void showMenu(const QUuid& id, const QPoint& global);
    void closeThen(std::function<void(AppModel&)> operation);

    AppModel& m_app;
    QUuid m_openID;
    DeckTheme m_theme;
    std::function<void()> m_close;
    QString m_filter;
    std::optional<QUuid> m_renaming;
    std::optional<ProjectSummary> m_confirmDelete;
    QVBoxLayout* m_layout;
    QWidget* m_newRow;
    SoftTextField* m_filterField = nullptr;
    QScrollArea* m_scroll;
    QWidget* m_list;
    QVBoxLayout* m_listLayout;
    QPointer<QWidget> m_question;
    QPointer<QWidget> m_foot;
};

} // namespace qh
