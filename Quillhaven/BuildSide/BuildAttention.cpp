/*
 * Passes the builds' notices to the open deck and its opening and questions to the application
 * model. Notices and finished runs are dropped when no deck is open. The window alert and the
 * overwrite question's wording are made here.
 */
#include "BuildSide/BuildAttention.h"

#include "App/AppModel.h"
#include "Session/OpenDeck.h"

#include <QApplication>
#include <QWidget>

namespace qh {

void BuildAttention::notify(const QString& text, std::chrono::seconds shown,
    const std::optional<QString>& actionTitle, std::function<void()> action)
{
    // With no open deck the notice is lost; the seconds go on as a double.
    if (OpenDeck* session = m_app.openDeck())
        session->notify(text, actionTitle, double(shown.count()), std::move(action));
}

void BuildAttention::buildFinished(const QUuid& cardID)
{
    if (OpenDeck* session = m_app.openDeck())
        session->buildFinished(cardID);
}

void BuildAttention::open(const QUuid& projectID, const std::optional<QUuid>& focus)
{
    m_app.open(projectID, focus);
}

void BuildAttention::requestAttention(BuildDeck::Attention attention)
{
    // No alert while any of the application's windows is active.
    if (QApplication::activeWindow())
        return;
    // Only the first visible top-level window is alerted; the others are left alone.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible()) {
            // No duration: the alert stays until the window is activated.
            QApplication::alert(window, attention == BuildDeck::Attention::UntilActivated ? 0 : 1000);
            return;
        }
}

QString BuildAttention::overwriteMessage()
{
    return QStringLiteral("Your folder has changed in the same files");
}

QString BuildAttention::overwriteDetail(qsizetype files, bool path)
{
    // For 3 files of a path this reads "Since this path split off… Use this path's version of the
    // 3 files it changed?"; for 1 file, "the file".
    const QString way = path ? QStringLiteral("path") : QStringLiteral("way");
    return QStringLiteral("Since this ") + way
        + QStringLiteral(" split off, your folder changed some of the same files. Use this ") + way
        + QStringLiteral("'s version of the ")
        + (files == 1 ? QStringLiteral("file") : QStringLiteral("%1 files").arg(files))
        + QStringLiteral(
            " it changed? Your folder's other files stay as they are, and you can undo it from the card.");
}

void BuildAttention::confirmOverwrite(qsizetype files, bool path, std::function<void(bool)> answer)
{
    // Doesn't block: `answer` is called later with the person's choice.
    m_app.prompts().ask(
        overwriteMessage(), overwriteDetail(files, path), QStringLiteral("Use Its Files"), std::move(answer));
}

} // namespace qh
