/*
 * Builds the changes list of a run's detail: a heading, then either a muted sentence when nothing
 * changed or one ChangeRow per change, with a DiffView in an indented holder under the single open
 * row. A press toggles m_open, rebuilds the holder and asks the DiffReader for that file. The
 * reader's arrived signal then fills the open view. The constructor's openFile reopens a row by
 * its path, and each change of the open row goes out through openFileChanged.
 */
#include "BuildUI/ChangesSection.h"

#include "BuildUI/BuildDetailWords.h"
#include "BuildUI/ChangeRow.h"
#include "BuildUI/DetailText.h"
#include "BuildUI/DiffReader.h"
#include "BuildUI/DiffView.h"

#include <QLabel>
#include <QVBoxLayout>

namespace qh {

bool ChangesSection::shows(const BuildRun& run)
{
    // A done run with no changes still shows, so that it can carry the no-changes sentence; a
    // failed or stopped run shows only when it has changes.
    return !run.changes.isEmpty() || run.status == BuildRun::Status::Done;
}

ChangesSection::ChangesSection(const BuildRun& run, const DeckTheme& theme, const QColor& accent,
    DiffReader& reader, const std::optional<QString>& openFile, QWidget* parent)
    : QWidget(parent)
    , m_run(run)
    , m_theme(theme)
    , m_reader(&reader)
{
    m_run.steps.clear(); // the diff reads only the folder, snapshots and changes
    if (!shows(run)) {
        setVisible(false);
        return;
    }
    auto* column = DetailText::section(this, BuildDetailWords::changesHeading(run), theme);
    if (run.changes.isEmpty()) {
        column->addWidget(DetailText::plain(BuildDetailWords::noChangesMessage(run),
            DetailText::brand(12.5, FontWeight::Regular), theme.muted, this));
        return;
    }
    auto* rows = new QVBoxLayout;
    m_rowsLayout = rows;
    rows->setSpacing(2);
    for (const FileChange& change : run.changes) {
        auto* row = new ChangeRow(change, theme, accent, this);
        const QString path = change.path;
        // The lambdas capture the path by value, so a press is matched to its row by path and not
        // by the row pointer.
        connect(row, &QAbstractButton::clicked, this, [this, path] { press(path); });
        connect(row, &ChangeRow::revealRequested, this, [this, path] { Q_EMIT revealRequested(path); });
        rows->addWidget(row);
        m_rows.append(row);
    }
    column->addLayout(rows);
    // arrived fires for any path the reader finishes, so only the open path, and only while a view
    // exists, takes the text.
    connect(&reader, &DiffReader::arrived, this, [this](const QString& path) {
        if (m_diff && m_open == path)
            m_diff->setText(m_reader->text(m_run, path));
    });
    // A path with no row here is ignored and nothing opens. The view shows whatever the reader
    // already holds for it, or the reading message.
    if (openFile && row(*openFile)) {
        m_open = openFile;
        showDiff();
    }
}

ChangeRow* ChangesSection::row(const QString& path) const
{
    for (ChangeRow* row : m_rows)
        if (row->change().path == path)
            return row;
    return nullptr;
}

void ChangesSection::press(const QString& path)
{
    // Toggles: pressing the open row closes it, and pressing another row moves the opening there.
    // With "a" open, press("a") gives none and press("b") gives "b".
    m_open = m_open == path ? std::nullopt : std::optional<QString>(path);
    // The view is built before the read, so a reader that answers at once (cleared or failed)
    // finds m_diff in place.
    showDiff();
    if (m_reader)
        m_reader->read(m_run, path);
    Q_EMIT openFileChanged(m_open);
}

void ChangesSection::showDiff()
{
    // The old holder is taken out of the layout, and deleteLater defers its deletion to the event
    // loop. The pointers are nulled so the arrived handler can't reach the old view.
    if (m_diffHolder) {
        m_rowsLayout->removeWidget(m_diffHolder);
        m_diffHolder->deleteLater();
        m_diffHolder = nullptr;
        m_diff = nullptr;
    }
    for (ChangeRow* row : m_rows)
        row->setOpen(m_open == row->change().path);
    ChangeRow* open = m_open ? row(*m_open) : nullptr;
    if (!open)
        return;
    // Indented under its row, 6 points above the next.
    m_diffHolder = new QWidget(this);
    auto* holder = new QVBoxLayout(m_diffHolder);
    holder->setContentsMargins(14, 0, 0, 6);
    m_diff = new DiffView(m_theme, m_diffHolder);
    m_diff->setText(m_reader ? m_reader->text(m_run, *m_open) : std::nullopt);
    holder->addWidget(m_diff);
    // Inserted at the index just after the open row, so the diff sits directly under it.
    m_rowsLayout->insertWidget(m_rowsLayout->indexOf(open) + 1, m_diffHolder);
}

} // namespace qh
