#pragma once

#include "Controls/PaperPopover.h"
#include "Controls/SoftButton.h"
#include "Controls/SoftDropdown.h"
#include "Controls/SoftSegmented.h"
#include "Controls/SoftStatus.h"
#include "Controls/SoftTextField.h"
#include "Design/Theme/DeckTheme.h"
#include "Providers/ModelCatalog.h"
#include "Settings/AgentModelChoice.h"
#include "Settings/AgentModelPicker.h"
#include "Settings/ModelServices.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace qh {

class ConnectionCheck;
class Preferences;

// The Model tab: where cards come from (OpenRouter with a key in the system keyring, an
// agent program on this computer, or an OpenAI-compatible endpoint), the models, and a
// connection check. Every choice is written to the settings at once; typed keys and
// identifiers, the catalogue and the check's outcome live only as long as the pane.
// Keys go to the key store on its worker and are never read back into a field or shown.
class ModelSettings final : public QWidget {
    Q_OBJECT
public:
    using Services = ModelServices;

    ModelSettings(
        Preferences& prefs, const DeckTheme& theme, Services services = {}, QWidget* parent = nullptr);
    ~ModelSettings() override;

    // Stores the typed OpenRouter key; once the key store took it, the field empties and a
    // check starts. A key the store refused stays typed and its sentence shows instead.
    void saveKey();
    void test();
    // Fetches the OpenRouter catalogue once, on a worker.
    void loadCatalog();
    // Applies the typed OpenRouter identifier.
    void useModelID();

    ConnectionCheck& check() const { return *m_check; }
    const QList<ModelCatalog::Entry>& catalog() const { return m_catalog; }
    bool loadingCatalog() const { return m_loadingCatalog; }
    bool copied() const { return m_copied; }

    // The pieces, for tests; null while not shown.
    SoftSegmented* backendPicker() const { return m_backend; }
    SoftTextField* keyField() const { return m_keyField; }
    SoftButton* saveKeyButton() const { return m_saveKey; }
    SoftButton* removeKeyButton() const { return m_removeKey; }
    SoftTextField* customKeyField() const { return m_customKeyField; }
    SoftButton* testButton() const { return m_test; }
    SoftStatus* statusLine() const { return m_status; }
    SoftDropdown* browse() const { return m_browse; }
    SoftDropdown* everyday() const { return m_everyday; }
    SoftTextField* modelIDField() const { return m_modelIDField; }
    AgentModelPicker* agentPicker() const { return m_picker; }
    SoftButton* copyButton() const { return m_copy; }
    // The presence row's label: "Looking for …", "Found …" or "… isn't installed".
    QString presence() const { return m_presence; }

private:
    void rebuildMiddle();
    QWidget* agentSection(AgentKind agent);
    QWidget* keySection();
    QWidget* modelsSection();
    QWidget* endpointSection();
    QWidget* checkSection();
    void agentFound(AgentKind agent, const std::optional<QString>& path);
    void followKey();
    void followCheck();
    void followCatalog();
    bool configured() const;

    Preferences& m_prefs;
    DeckTheme m_theme;
    Services m_services;
    ConnectionCheck* m_check;
    CancellationToken m_catalogToken;

    QString m_key;
    QString m_customKey;
    QString m_customModelID;
    QList<ModelCatalog::Entry> m_catalog;
    bool m_loadingCatalog = false;
    bool m_copied = false;
    // The card-writing program's path once the lookup answered.
    std::optional<std::optional<QString>> m_agentPath;
    QString m_presence;

    QVBoxLayout* m_middleLayout = nullptr;
    QPointer<QWidget> m_middle;
    QPointer<QWidget> m_models;
    QPointer<SoftSegmented> m_backend;
    QPointer<SoftTextField> m_keyField;
    QPointer<SoftButton> m_saveKey;
    QPointer<SoftButton> m_removeKey;
    QPointer<SoftTextField> m_customKeyField;
    QPointer<SoftButton> m_test;
    QPointer<SoftStatus> m_status;
    QPointer<SoftDropdown> m_browse;
    QPointer<SoftDropdown> m_everyday;
    QPointer<SoftTextField> m_modelIDField;
    QPointer<AgentModelPicker> m_picker;
    QPointer<SoftButton> m_copy;
    QPointer<QWidget> m_presenceBox;
};

} // namespace qh
