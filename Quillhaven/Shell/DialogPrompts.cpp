/*
 * Answers the application model's questions with Qt dialogs parented to m_window. Most calls run
 * the dialog with exec and return the answer directly. ask and chooseFolder instead open
 * window-modal dialogs that delete themselves on close and deliver the answer through a callback.
 * m_window is a QPointer, so after the window is gone the dialogs open without a parent.
 * chooseSourceFiles remembers its last folder in m_sourceFolder across calls.
 */
#include "Shell/DialogPrompts.h"

#include "Controls/CompletionClicks.h"
#include "Export/FileReveal.h"
#include "Model/Project.h"
#include "Session/OpenDeck.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>

namespace qh {

// Every button gets AcceptRole, and the result is that button's index in `buttons`. For example,
// with {"Retry", "Cancel"}, pressing Escape or closing the box gives `dismissed`. With no buttons
// given, the result is always `dismissed`.
int DialogPrompts::alert(
    QWidget* parent, const QString& message, const QString& detail, const QStringList& buttons, int dismissed)
{
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Warning);
    box.setText(message);
    box.setInformativeText(detail);
    QList<QPushButton*> added;
    for (const QString& title : buttons)
        added.append(box.addButton(title, QMessageBox::AcceptRole));
    if (!added.isEmpty())
        box.setDefaultButton(added.front());
    box.exec();
    // The cast gives null when no added button was clicked, and indexOf then returns -1.
    const qsizetype chosen = added.indexOf(qobject_cast<QPushButton*>(box.clickedButton()));
    return chosen < 0 ? dismissed : int(chosen);
}

// Cancel is index 1, the same as dismissal, so only the accept button gives true.
bool DialogPrompts::confirm(const QString& message, const QString& detail, const QString& accept)
{
    // The accepting button first and default; closing the alert cancels.
    return alert(m_window, message, detail, { accept, QStringLiteral("Cancel") }, 1) == 0;
}

void DialogPrompts::ask(
    const QString& message, const QString& detail, const QString& accept, std::function<void(bool)> answer)
{
    // The message is used as both the title and the main text.
    auto* box = new QMessageBox(QMessageBox::Warning, message, message, QMessageBox::NoButton, m_window);
    box->setInformativeText(detail);
    QPushButton* accepting = box->addButton(accept, QMessageBox::AcceptRole);
    box->addButton(QMessageBox::Cancel);
    box->setDefaultButton(accepting);
    // Window modality blocks only the parent window, and delete-on-close frees the box after
    // `finished` has run.
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The GUI thread doesn't wait: the answer comes when the box closes.
    QObject::connect(box, &QMessageBox::finished, box,
        [box, accepting, answer = std::move(answer)](int) { answer(box->clickedButton() == accepting); });
    box->open();
}

// An empty `start` opens the panel in the home folder.
void DialogPrompts::chooseFolder(const QString& message, const QString& accept, const QString& start,
    std::function<void(std::optional<QString>)> chosen)
{
    auto* dialog = new QFileDialog(m_window, message, start.isEmpty() ? QDir::homePath() : start);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setLabelText(QFileDialog::Accept, accept);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The GUI thread doesn't wait: the folder comes when the panel closes.
    QObject::connect(
        dialog, &QFileDialog::finished, dialog, [dialog, chosen = std::move(chosen)](int result) {
            const QStringList files = dialog->selectedFiles();
            // A rejected panel, no selection or an empty first path all give nullopt.
            if (result != QDialog::Accepted || files.isEmpty() || files.constFirst().isEmpty())
                chosen(std::nullopt);
            else
                chosen(files.constFirst());
        });
    dialog->open();
    // "Build Here" clicked while a typed path's completions show acts at once.
    CompletionClicks::install(dialog);
}

// The closing index is 0, so dismissing the alert maps to Stay and keeps the deck as it is. The
// `choices` order must match the button titles.
AppPrompts::SaveFailureChoice DialogPrompts::askSaveFailure(const OpenDeck& session)
{
    const int answer
        = alert(m_window, saveFailureMessage(session.project().name), saveFailureDetail(session.saveError()),
            { QStringLiteral("Stay Here"), QStringLiteral("Retry"), QStringLiteral("Export Copy…"),
                QStringLiteral("Discard Changes") },
            0);
    static constexpr SaveFailureChoice choices[] = { SaveFailureChoice::Stay, SaveFailureChoice::Retry,
        SaveFailureChoice::Export, SaveFailureChoice::Discard };
    return choices[answer];
}

std::optional<QString> DialogPrompts::chooseExportFile(const QString& name)
{
    return chooseSaveFile(
        name, QStringLiteral("Quillhaven deck (*.quillhaven)"), QStringLiteral("quillhaven"));
}

// A blocking, application-modal save panel. The name is pre-filled in the home folder. The default
// suffix is added when the user types none, so "Plan" becomes "Plan.quillhaven".
std::optional<QString> DialogPrompts::chooseSaveFile(
    const QString& name, const QString& filter, const QString& suffix)
{
    QFileDialog dialog(m_window, QStringLiteral("Export"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(filter);
    dialog.setDefaultSuffix(suffix);
    dialog.selectFile(QDir::home().filePath(name));
    dialog.setWindowModality(Qt::ApplicationModal);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString path = dialog.selectedFiles().constFirst();
    return path.isEmpty() ? std::nullopt : std::optional(path);
}

// An alert with no extra buttons; its result is discarded.
void DialogPrompts::alert(const QString& message, const QString& detail)
{
    alert(m_window, message, detail, {}, 0);
}

// getOpenFileName returns an empty string on cancel, which becomes nullopt.
std::optional<QString> DialogPrompts::chooseImportFile()
{
    const QString path = QFileDialog::getOpenFileName(m_window, QStringLiteral("Import"), QDir::homePath(),
        QStringLiteral("Quillhaven deck (*.quillhaven *.json)"));
    return path.isEmpty() ? std::nullopt : std::optional(path);
}

// Opens in `folder` and accepts only .sqlite files; cancel gives nullopt.
std::optional<QString> DialogPrompts::chooseBackup(const QString& folder)
{
    const QString path = QFileDialog::getOpenFileName(
        m_window, QStringLiteral("Restore a Backup"), folder, QStringLiteral("Library backup (*.sqlite)"));
    return path.isEmpty() ? std::nullopt : std::optional(path);
}

void DialogPrompts::showError(const QString& text)
{
    QMessageBox::warning(m_window, QStringLiteral("Quillhaven"), text);
}

void DialogPrompts::showFolder(const QString& folder)
{
    FileReveal::showFolder(folder);
}

QList<QUrl> DialogPrompts::chooseSourceFiles()
{
    // The folder sources last came from, else the documents folder, else home.
    QString folder = m_sourceFolder;
    // The remembered folder is used only if it still exists as a directory; each fallback is
    // checked the same way.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    QFileDialog dialog(m_window, QStringLiteral("Add Source"), folder);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Add to Canvas"));
    dialog.setNameFilters({
        QStringLiteral("Sources (*.pdf *.txt *.text *.rtf *.html *.htm *.md *.markdown *.docx *.odt *.doc)"),
        QStringLiteral("PDF documents (*.pdf)"),
        QStringLiteral("Text files (*.txt *.text)"),
        QStringLiteral("Rich text (*.rtf)"),
        QStringLiteral("Web pages (*.html *.htm)"),
        QStringLiteral("Markdown (*.md *.markdown)"),
        QStringLiteral("Word documents (*.docx *.odt *.doc)"),
    });
    // A cancelled panel gives an empty list and leaves the remembered folder as it was.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QList<QUrl> chosen = dialog.selectedUrls();
    // Only the first file's folder is remembered, and only if it is local. For example,
    // /home/u/Docs/a.pdf makes /home/u/Docs the next start.
    if (!chosen.isEmpty() && chosen.front().isLocalFile())
        m_sourceFolder = QFileInfo(chosen.front().toLocalFile()).absolutePath();
    return chosen;
}

} // namespace qh
