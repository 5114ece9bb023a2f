#pragma once

#include "Controls/SoftOption.h"
#include "Model/AgentKind.h"
#include "Providers/AgentModelCatalog.h"
#include "Support/Expected.h"
#include "Support/TaskHandle.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace qh {

// What the agent model picker knows and does, apart from drawing: the options of one
// agent program (its own default, the models it lists, the stored one it does not list,
// a typed one), the open custom row, and the loading of the program's list on a worker.
// Only the newest load's answer is taken; an older one is cancelled and dropped. The
// stored model belongs to the host: it is read and written through two functions, and
// the custom value never reaches it. Main thread.
class AgentModelChoice final : public QObject {
    Q_OBJECT
public:
    using Entries = QList<AgentModelCatalog::Entry>;
    // Lists a program's models on a worker: (agent, binary, userSettings, refresh).
    using Lister = std::function<Expected<Entries, QString>(
        AgentKind, const QString&, bool, bool, const CancellationToken&)>;

    // The identity of one load.
    struct Request {
        AgentKind agent = AgentKind::ClaudeCode;
        std::optional<QString> binary;
        bool userSettings = false;
        int refresh = 0;
        bool operator==(const Request&) const = default;
    };

    AgentModelChoice(AgentKind agent, bool userSettings, std::function<QString()> model,
        std::function<void(const QString&)> setModel, Lister lister, QObject* parent = nullptr);
    ~AgentModelChoice() override;

    // The shared catalogue, failures in the person's words.
    static Lister catalogue();

    // The option that opens the custom row; never stored.
    static const QString& customValue();

    AgentKind agent() const { return m_agent; }
    SoftOptions options() const;
    // The custom value while the custom row is open, else the stored model.
    QString selection() const;
    void select(const QString& value);
    // Stores the typed identifier trimmed of white space and closes the row; a blank one
    // does nothing.
    void useCustom();
    void cancelCustom();
    bool canUseCustom() const;
    QString status() const;

    // The program's path as the host found it; a new path loads again.
    void setBinary(const std::optional<QString>& binary);
    void setUserSettings(bool on);
    // Loads again, asking the program itself rather than the cache from now on.
    void refresh();
    // Loads for the current agent, path, settings flag and Refresh count.
    void load();

    const Entries& entries() const { return m_entries; }
    bool loading() const { return m_loading; }
    const std::optional<QString>& error() const { return m_error; }
    bool custom() const { return m_custom; }
    const QString& customID() const { return m_customID; }
    void setCustomID(const QString& text) { m_customID = text; }
    int refreshCount() const { return m_refresh; }
    const std::optional<std::optional<QString>>& binary() const { return m_binary; }

Q_SIGNALS:
    void changed();
    // The custom row opened: its field takes the keyboard focus.
    void customOpened();

private:
    void answered(const Expected<Entries, QString>& answer);

    AgentKind m_agent;
    bool m_userSettings;
    std::function<QString()> m_model;
    std::function<void(const QString&)> m_setModel;
    Lister m_lister;
    // Absent until the host has told where the program is.
    std::optional<std::optional<QString>> m_binary;
    Entries m_entries;
    bool m_loading = false;
    std::optional<QString> m_error;
    bool m_custom = false;
    QString m_customID;
    int m_refresh = 0;
    std::optional<Request> m_loaded;
    // Loading again cancels the load before it, so only the newest answers.
    TaskHandle m_running;
};

} // namespace qh
