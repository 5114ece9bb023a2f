#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace qh {

class OpenDeck;

// What the application model asks of the person or the desktop: the question after a
// failed save, the file panels, alerts and showing a folder. The shell answers with
// dialogs; tests answer from a script. GUI thread only; every call may block.
class AppPrompts {
public:
    // The answers to a save that failed before switching decks, in the alert's order.
    enum class SaveFailureChoice { Stay, Retry, Export, Discard };

    virtual ~AppPrompts() = default;

    // The save-failure alert: its message for the deck's name, and its informative text
    // for the session's save error (which may be missing).
    static QString saveFailureMessage(const QString& deckName);
    static QString saveFailureDetail(const std::optional<QString>& saveError);

    // Asks what to do with the open deck whose save failed.
    virtual SaveFailureChoice askSaveFailure(const OpenDeck& session) = 0;
    // A place for an exported deck file, proposing `name`; nothing when cancelled.
    virtual std::optional<QString> chooseExportFile(const QString& name) = 0;
    // A deck file or plain JSON file to import; nothing when cancelled.
    virtual std::optional<QString> chooseImportFile() = 0;
    // A library backup, starting in `folder`; nothing when cancelled.
    virtual std::optional<QString> chooseBackup(const QString& folder) = 0;
    // A modal alert for a failure the person must see at once.
    virtual void showError(const QString& text) = 0;
    // Opens the desktop's file manager on `folder`, with nothing selected.
    virtual void showFolder(const QString& folder) = 0;
    // Files to add to the canvas as sources, in the order chosen; nothing when cancelled.
    virtual QList<QUrl> chooseSourceFiles() { return {}; }
    // A place to save a file, proposing `name` among the files `filter` shows ("Markdown
    // (*.md)"); a name typed without an extension gets `suffix`. Nothing when cancelled.
    virtual std::optional<QString> chooseSaveFile(
        const QString& name, const QString& filter, const QString& suffix)
    {
        Q_UNUSED(name);
        Q_UNUSED(filter);
        Q_UNUSED(suffix);
        return std::nullopt;
    }
    // A question with an ordinary button titled `accept` and "Cancel"; true for `accept`.
    virtual bool confirm(const QString& message, const QString& detail, const QString& accept)
    {
        Q_UNUSED(message);
        Q_UNUSED(detail);
        Q_UNUSED(accept);
        return false;
    }
    // The same question without waiting for the answer: `answer` hears it later, true for
    // `accept`, on this thread.
    virtual void ask(const QString& message, const QString& detail, const QString& accept,
        std::function<void(bool)> answer)
    {
        answer(confirm(message, detail, accept));
    }
    // A folder, asked without waiting: the folder panel, titled `message`, its accepting
    // button `accept`, opening in `start` when that is not empty; folders may be made in
    // it. `chosen` hears the folder, or nothing when the panel was closed; on this thread,
    // maybe at once.
    virtual void chooseFolder(const QString& message, const QString& accept, const QString& start,
        std::function<void(std::optional<QString>)> chosen)
    {
        Q_UNUSED(message);
        Q_UNUSED(accept);
        Q_UNUSED(start);
        chosen(std::nullopt);
    }
    // A modal alert: its message and, beneath it, the detail.
    virtual void alert(const QString& message, const QString& detail) { showError(message + u'\n' + detail); }
};

} // namespace qh
