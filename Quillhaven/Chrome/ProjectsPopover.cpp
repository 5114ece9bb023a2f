/*
 * Builds the projects popover as one column: the new-project row, a filter field when there are at
 * least filterFrom decks, a rule, a scroll area of project rows, the delete question above the
 * list when one is asked, and an optional foot at the end. The rows are rebuilt from the model's
 * summaries when they change, when the filter changes and when a rename starts, ends or is given
 * up; m_renaming lets a rebuild put the field back, and m_confirmDelete feeds rebuildQuestion.
 * Each action that leaves the popover goes through closeThen, which closes first and runs the
 * model call on the next turn.
 */
#include "Chrome/ProjectsPopover.h"

#include "App/AppModel.h"
#include "Chrome/ProjectRow.h"
#include "Chrome/RelativeDate.h"
#include "Controls/Hairline.h"
#include "Controls/SoftButton.h"
#include "Controls/SoftTextField.h"
#include "Design/Brand/Brand.h"
#include "Design/Brand/Chrome.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace qh {

namespace {

// The row that starts a new deck: its title, and the shortcut of the menu command that
// does the same on the right.
class NewProjectRow : public QAbstractButton {
public:
    explicit NewProjectRow(QWidget* parent)
        : QAbstractButton(parent)
    {
        setText(QStringLiteral("New project"));
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        // The line height plus 18: the 9 above and below that paintEvent insets the text by.
        return { ProjectsPopover::width, int(std::ceil(QFontMetricsF(font13()).height() + 18)) };
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // 12 in from each side and 9 from top and bottom; the title sits left and the shortcut
        // right within the same box.
        const QRectF inner = QRectF(rect()).adjusted(12, 9, -12, -9);
        painter.setFont(font13());
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, text());
        painter.setFont(Chrome::small());
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(inner, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Ctrl+N"));
    }

private:
    static QFont font13() { return Brand::text(13, FontWeight::Semibold, false); }
};

// Adds "s" unless the count is exactly 1: 0 gives "0 cards", 1 "1 card", 12 "12 cards".
QString countOf(qint64 count, const char* one)
{
    return QStringLiteral("%1 %2%3").arg(count).arg(
        QLatin1String(one), count == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

ProjectsPopover::ProjectsPopover(
    AppModel& app, const QUuid& openID, const DeckTheme& theme, std::function<void()> close, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_openID(openID)
    , m_theme(theme)
    , m_close(std::move(close))
    , m_layout(new QVBoxLayout(this))
{
    // Fixed at 340, which the new-project row's size hint also uses.
    setFixedWidth(width);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    auto* newRow = new NewProjectRow(this);
    m_newRow = newRow;
    connect(newRow, &QAbstractButton::clicked, this,
        [this] { closeThen([](AppModel& app) { app.newProject(); }); });
    m_layout->addWidget(newRow);
    // Decided once, from the count when the popover opens; with fewer decks m_filterField stays
    // null.
    if (app.summaries().size() >= filterFrom) {
        m_filterField = new SoftTextField(QStringLiteral("Find a project"), theme, this);
        connect(m_filterField, &SoftTextField::textEdited, this, &ProjectsPopover::setFilter);
        auto* box = new QWidget(this);
        auto* boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(10, 0, 10, 6);
        boxLayout->addWidget(m_filterField);
        m_layout->addWidget(box);
    }
    m_layout->addWidget(new Hairline(theme.rule, Qt::Horizontal, this));
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport and the list paint no background of their own, so the popover's shows through.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_list = new QWidget;
    m_list->setAutoFillBackground(false);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(6, 6, 6, 6);
    m_listLayout->setSpacing(1);
    m_scroll->setWidget(m_list);
    m_layout->addWidget(m_scroll);
    // Any change to the model's summaries rebuilds the rows, keeping the current filter and
    // rename.
    connect(&app, &AppModel::summariesChanged, this, &ProjectsPopover::rebuildRows);
    rebuildRows();
}

QString ProjectsPopover::summaryText(const ProjectSummary& summary, const QDateTime& now)
{
    const QString dot = QStringLiteral(" \u00B7 ");
    QString text = countOf(summary.cardCount, "card");
    // Cards are always counted, even 0; documents and kept only when there is at least one: 12
    // cards, 0 documents and 1 kept read "12 cards · 1 kept · " and the relative date.
    if (summary.documentCount >= 1)
        text += dot + countOf(summary.documentCount, "document");
    if (summary.keptCount >= 1)
        text += dot + QStringLiteral("%1 kept").arg(summary.keptCount);
    return text + dot + RelativeDate::describe(summary.updatedAt, now);
}

QList<ProjectSummary> ProjectsPopover::filtered(const QList<ProjectSummary>& all, const QString& filter)
{
    // Only a truly empty filter returns everything; spaces are matched as typed.
    if (filter.isEmpty())
        return all;
    QList<ProjectSummary> kept;
    for (const ProjectSummary& summary : all) {
        // A case-insensitive substring of either field is enough.
        if (summary.name.contains(filter, Qt::CaseInsensitive)
            || summary.rootThought.contains(filter, Qt::CaseInsensitive))
            kept << summary;
    }
    return kept;
}

QString ProjectsPopover::deleteTitle(const ProjectSummary& summary)
{
    return QStringLiteral("Delete \u201C%1\u201D?").arg(summary.name);
}

QString ProjectsPopover::deleteMessage(const ProjectSummary& summary)
{
    return QStringLiteral(
        "Its %1 cards will be removed from this computer. Export it first if you might want it back.")
        .arg(summary.cardCount);
}

void ProjectsPopover::setFilter(const QString& filter)
{
    // Typing that ends on the same text rebuilds nothing.
    if (filter == m_filter)
        return;
    m_filter = filter;
    rebuildRows();
}

QList<ProjectRow*> ProjectsPopover::rows() const
{
    // Only the list's direct ProjectRow children, so the empty-list label is not counted.
    return m_list->findChildren<ProjectRow*>(Qt::FindDirectChildrenOnly);
}

std::optional<ProjectSummary> ProjectsPopover::summaryOf(const QUuid& id) const
{
    for (const ProjectSummary& summary : m_app.summaries()) {
        if (summary.id == id)
            return summary;
    }
    // Null when no summary has that id.
    return std::nullopt;
}

void ProjectsPopover::rebuildRows()
{
    // Rows, the empty line and the stretch after them, all made again.
    while (QLayoutItem* item = m_listLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<ProjectSummary> shown = filtered(m_app.summaries(), m_filter);
    const QDateTime now = QDateTime::currentDateTime();
    if (shown.isEmpty()) {
        // Also shown when the filter matches no deck.
        auto* empty = new QLabel(QStringLiteral("Your projects will appear here."), m_list);
        empty->setFont(Chrome::small());
        empty->setForegroundRole(QPalette::PlaceholderText);
        empty->setContentsMargins(12, 12, 12, 12);
        m_listLayout->addWidget(empty);
        empty->show();
    }
    for (const ProjectSummary& summary : shown) {
        auto* row = new ProjectRow(
            summary.name, summaryText(summary, now), summary.id == m_openID, m_theme, m_list);
        const QUuid id = summary.id;
        // The row being renamed gets its field back after each rebuild.
        if (m_renaming == id)
            row->beginRename(summary.name);
        connect(row, &QAbstractButton::clicked, this, [this, id] {
            // A click on the deck already open only closes the popover.
            if (id == m_openID)
                m_close();
            else
                closeThen([id](AppModel& app) { app.open(id); });
        });
        connect(row, &ProjectRow::renamed, this, [this, id](const QString& name) {
            // The rename target is cleared before the model call, so the rows built next come
            // without the field.
            m_renaming.reset();
            m_app.rename(id, name);
            rebuildRows();
        });
        connect(row, &ProjectRow::renameCancelled, this, [this] {
            m_renaming.reset();
            rebuildRows();
        });
        row->setContextMenuPolicy(Qt::CustomContextMenu);
        // The row's local point is mapped to the screen for the menu.
        connect(row, &QWidget::customContextMenuRequested, this,
            [this, id, row](const QPoint& at) { showMenu(id, row->mapToGlobal(at)); });
        m_listLayout->addWidget(row);
        // Shown now: a layout shows a new child of a visible list only on the next turn,
        // and until then the height below would leave it out.
        row->show();
    }
    // The stretch keeps the rows at the top when the list has room to spare.
    m_listLayout->addStretch(0);
    // Tall enough for every row up to 380, then it scrolls.
    m_list->adjustSize();
    // A list wanting 520 gets 380 and scrolls; one wanting 150 gets exactly 150.
    m_scroll->setFixedHeight(std::min(380, m_list->sizeHint().height()));
}

void ProjectsPopover::showMenu(const QUuid& id, const QPoint& global)
{
    QMenu menu(this);
    menu.addAction(QStringLiteral("Rename…"), this, [this, id] { startRename(id); });
    menu.addAction(QStringLiteral("Duplicate"), this, [this, id] { duplicate(id); });
    menu.addAction(QStringLiteral("Export…"), this, [this, id] { exportDeck(id); });
    menu.addSeparator();
    menu.addAction(QStringLiteral("Delete…"), this, [this, id] { askDelete(id); });
    // The menu runs modally here; the chosen action's call happens before exec returns.
    menu.exec(global);
}

void ProjectsPopover::startRename(const QUuid& id)
{
    // The rebuild gives that deck's row the rename field.
    m_renaming = id;
    rebuildRows();
}

void ProjectsPopover::duplicate(const QUuid& id)
{
    closeThen([id](AppModel& app) { app.duplicate(id); });
}

void ProjectsPopover::exportDeck(const QUuid& id)
{
    closeThen([id](AppModel& app) { app.exportDeck(id); });
}

void ProjectsPopover::closeThen(std::function<void(AppModel&)> operation)
{
    // The popover closes first, so a draft of the open deck is saved into its own deck;
    // the operation runs on the next turn, once the click that asked for it is over, as
    // it may replace the whole view this popover hangs from.
    AppModel* app = &m_app;
    m_close();
    // The timer's context is the model, not the popover, so the call still runs once the popover
    // is gone; the lambda holds only the model pointer and the moved operation.
    QTimer::singleShot(0, app, [app, operation = std::move(operation)] { operation(*app); });
}

void ProjectsPopover::askDelete(const QUuid& id)
{
    // The summary is copied as it stands when asked; null when the deck is not found, which
    // rebuildQuestion reads as nothing to ask.
    m_confirmDelete = summaryOf(id);
    rebuildQuestion();
}

void ProjectsPopover::confirmDeletion()
{
    // Removes the deck by the id kept when the question was asked; then the question is cleared
    // and taken down either way.
    if (m_confirmDelete)
        m_app.remove(m_confirmDelete->id);
    cancelDeletion();
}

void ProjectsPopover::cancelDeletion()
{
    m_confirmDelete.reset();
    rebuildQuestion();
}

void ProjectsPopover::rebuildQuestion()
{
    // Any earlier question goes first, so at most one is shown; a null pointer deletes nothing.
    delete m_question;
    if (!m_confirmDelete)
        return;
    auto* question = new QWidget(this);
    auto* layout = new QVBoxLayout(question);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(6);
    auto* title = new QLabel(deleteTitle(*m_confirmDelete), question);
    title->setFont(Brand::text(13, FontWeight::Semibold, false));
    title->setWordWrap(true);
    auto* message = new QLabel(deleteMessage(*m_confirmDelete), question);
    message->setFont(Chrome::small());
    message->setWordWrap(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new SoftButton(SoftButton::Kind::Secondary, QStringLiteral("Cancel"), m_theme, question);
    auto* remove = new SoftButton(SoftButton::Kind::Danger, QStringLiteral("Delete"), m_theme, question);
    connect(cancel, &QAbstractButton::clicked, this, &ProjectsPopover::cancelDeletion);
    connect(remove, &QAbstractButton::clicked, this, &ProjectsPopover::confirmDeletion);
    buttons->addWidget(cancel);
    buttons->addWidget(remove);
    layout->addWidget(title);
    layout->addWidget(message);
    layout->addLayout(buttons);
    m_question = question;
    // Placed just above the scroll area, below the rule.
    m_layout->insertWidget(m_layout->indexOf(m_scroll), question);
}

void ProjectsPopover::setFoot(QWidget* foot)
{
    // The earlier foot is deleted first; the new one is reparented to the popover and added at the
    // end of the column after a rule, and null leaves no foot.
    delete m_foot;
    m_foot = foot;
    if (foot) {
        foot->setParent(this);
        m_layout->addWidget(new Hairline(m_theme.rule, Qt::Horizontal, foot->parentWidget()));
        m_layout->addWidget(foot);
    }
}

} // namespace qh
