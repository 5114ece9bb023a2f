#pragma once

#include "Design/Theme/DeckTheme.h"
#include "Model/BuildRun.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace qh {

class ChangeRow;
class DiffReader;
class DiffView;

// "Changed 3 files" of an ended run: one row per changed file in the stored order, and
// under the one open row its diff, read when the row is first opened. A done run that
// changed nothing says so, or that its changes weren't tracked; a failed or stopped run
// without changes shows nothing.
class ChangesSection final : public QWidget {
    Q_OBJECT

public:
    // Whether the section shows for the stored run.
    static bool shows(const BuildRun& run);

    ChangesSection(const BuildRun& run, const DeckTheme& theme, const QColor& accent, DiffReader& reader,
        const std::optional<QString>& openFile, QWidget* parent = nullptr);

    const std::optional<QString>& openFile() const { return m_open; }
    const QList<ChangeRow*>& rows() const { return m_rows; }
    ChangeRow* row(const QString& path) const;
    // The diff under the open row; none while no row is open.
    DiffView* diff() const { return m_diff; }
    // Opens the row or closes it, as a press does.
    void press(const QString& path);

Q_SIGNALS:
    void openFileChanged(const std::optional<QString>& path);
    // A row's "Show in File Manager": the path as the run stored it.
    void revealRequested(const QString& path);

private:
    void showDiff();

    BuildRun m_run;
    DeckTheme m_theme;
    QPointer<DiffReader> m_reader;
    std::optional<QString> m_open;
    QList<ChangeRow*> m_rows;
    QVBoxLayout* m_rowsLayout = nullptr;
    QWidget* m_diffHolder = nullptr;
    DiffView* m_diff = nullptr;
};

} // namespace qh
