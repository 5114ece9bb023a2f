#pragma once

#include "App/AppPrompts.h"

#include <QPointer>
#include <QStringList>

class QWidget;

namespace qh {

// The application model's questions answered with the desktop's dialogs, over the main
// window once there is one.
class DialogPrompts final : public AppPrompts {
public:
    void setParentWindow(QWidget* window) { m_window = window; }

    // A modal alert with its buttons in order, the first the default; gives the index of
    // the chosen one, or `dismissed` when the alert was closed otherwise.
    static int alert(QWidget* parent, const QString& message, const QString& detail,
        const QStringList& buttons, int dismissed);

    SaveFailureChoice askSaveFailure(const OpenDeck& session) override;
    std::optional<QString> chooseExportFile(const QString& name) override;
    std::optional<QString> chooseImportFile() override;
    std::optional<QString> chooseBackup(const QString& folder) override;
    void showError(const QString& text) override;
    void showFolder(const QString& folder) override;
    QList<QUrl> chooseSourceFiles() override;
    std::optional<QString> chooseSaveFile(
        const QString& name, const QString& filter, const QString& suffix) override;
    void alert(const QString& message, const QString& detail) override;
    bool confirm(const QString& message, const QString& detail, const QString& accept) override;
    void ask(const QString& message, const QString& detail, const QString& accept,
        std::function<void(bool)> answer) override;
    void chooseFolder(const QString& message, const QString& accept, const QString& start,
        std::function<void(std::optional<QString>)> chosen) override;

private:
    QPointer<QWidget> m_window;
    QString m_sourceFolder; // where the last sources were chosen from
};

} // namespace qh
