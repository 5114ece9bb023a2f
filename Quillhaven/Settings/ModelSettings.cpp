/*
 * Builds the Model settings pane from three parts: a segmented picker of where cards come from, a
 * middle part rebuilt for the chosen backend, and a connection check. The middle is an agent
 * program section, a custom endpoint section, or the OpenRouter key and models sections. The
 * picker only writes through ModelBackend to the preferences; preference change signals then drive
 * rebuildMiddle, followKey and followCheck, so the shown widgets follow the stored settings.
 * Keyring writes, the agent lookup and the catalogue fetch answer later, through QPointer guards
 * or a runner bound to this pane. followCheck is where the Test button and status line are brought
 * up to date.
 */
#include "Settings/ModelSettings.h"

#include "App/LookupPool.h"
#include "App/Preferences.h"
#include "Controls/CommandWell.h"
#include "Controls/SoftButton.h"
#include "Controls/SoftDropdown.h"
#include "Controls/SoftLink.h"
#include "Controls/SoftRow.h"
#include "Controls/SoftSection.h"
#include "Controls/SoftSegmented.h"
#include "Controls/SoftStatus.h"
#include "Controls/SoftText.h"
#include "Controls/SoftTextField.h"
#include "Controls/SoftWell.h"
#include "Design/Theme/InstalledFaces.h"
#include "Settings/AgentModelPicker.h"
#include "Settings/ConnectionCheck.h"
#include "Settings/ModelBackend.h"
#include "Settings/PaneLayout.h"
#include "Support/TaskRunner.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QVBoxLayout>

namespace qh {

namespace {

// The page offered for getting a key; its host and path make the link text in keySection.
const QUrl openRouterKeysPage(QStringLiteral("https://openrouter.ai/keys"));

} // namespace

ModelSettings::ModelSettings(Preferences& prefs, const DeckTheme& theme, Services services, QWidget* parent)
    : QWidget(parent)
    , m_prefs(prefs)
    , m_theme(theme)
    , m_services(std::move(services))
    , m_check(new ConnectionCheck(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(22);

    auto* source = new SoftSection(QStringLiteral("Cards come from"), theme, std::nullopt);
    m_backend = new SoftSegmented(ModelBackend::options(), theme, false);
    // The picker starts from the stored settings, not from a default.
    m_backend->setSelection(ModelBackend::read(prefs));
    source->addRow(PaneLayout::line({ m_backend, nullptr }, 0, QMargins(14, 12, 14, 12)));
    // Choosing only writes the preferences; the selection and the middle catch up through the
    // change handler below.
    connect(m_backend, &SoftSegmented::chosen, this,
        [this](const QVariant& value) { ModelBackend::write(m_prefs, value.toString()); });
    layout->addWidget(source);

    auto* middle = new QWidget;
    m_middleLayout = new QVBoxLayout(middle);
    m_middleLayout->setContentsMargins(0, 0, 0, 0);
    m_middleLayout->setSpacing(22);
    layout->addWidget(middle);
    layout->addWidget(checkSection());
    layout->addStretch(1);

    // Rereads the selection from the preferences, so a backend change made elsewhere is shown as
    // well, then rebuilds the middle for it.
    const auto backendMoved = [this] {
        m_backend->setSelection(ModelBackend::read(m_prefs));
        rebuildMiddle();
    };
    connect(&prefs, &Preferences::agentKindChanged, this, backendMoved);
    connect(&prefs, &Preferences::providerKindChanged, this, backendMoved);
    connect(&prefs, &Preferences::agentRevisionChanged, this, &ModelSettings::rebuildMiddle);
    // A changed stored key updates the placeholder and the Remove button; followKey also refreshes
    // the check.
    connect(&prefs, &Preferences::credentialRevisionChanged, this, &ModelSettings::followKey);
    connect(&prefs, &Preferences::keysChanged, this, &ModelSettings::followKey);
    connect(m_check, &ConnectionCheck::changed, this, &ModelSettings::followCheck);
    // Each of these can change whether the pane counts as configured, so the Test button is
    // refreshed.
    for (auto changed :
        { &Preferences::customBaseURLChanged, &Preferences::customModelChanged, &Preferences::keysChanged })
        connect(&prefs, changed, this, &ModelSettings::followCheck);
    // First build of the middle; it must come after checkSection, because rebuildMiddle ends in
    // followCheck, which reads m_test.
    rebuildMiddle();
}

ModelSettings::~ModelSettings()
{
    // Cancels the catalogue fetch that loadCatalog handed to a worker along with a copy of this
    // token.
    m_catalogToken.cancel();
}

void ModelSettings::rebuildMiddle()
{
    // Deleting the old middle also deletes its child widgets, so the pointers to them that
    // callbacks test are cleared before the new sections set them again.
    if (m_middle)
        delete m_middle;
    m_picker = nullptr;
    m_keyField = nullptr;
    m_customKeyField = nullptr;
    m_copy = nullptr;
    auto* middle = new QWidget;
    auto* layout = new QVBoxLayout(middle);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(22);
    // Same order as ModelBackend::read: an agent choice wins over the provider kind.
    if (const auto agent = m_prefs.agentKind()) {
        layout->addWidget(agentSection(*agent));
    } else if (m_prefs.providerKind() == ProviderConfig::Kind::Custom) {
        layout->addWidget(endpointSection());
    } else {
        layout->addWidget(keySection());
        auto* models = new QWidget;
        auto* modelsLayout = new QVBoxLayout(models);
        modelsLayout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(models);
        // Replaces the models section, so the dropdown options, which add the current identifier
        // when no preset has it, and the preset note follow a changed model.
        const auto fill = [this, modelsLayout] {
            if (m_models)
                delete m_models;
            m_models = modelsSection();
            modelsLayout->addWidget(m_models);
        };
        fill();
        // The connections use the models holder as context, so they end when a rebuild deletes it.
        connect(&m_prefs, &Preferences::modelChanged, models, fill);
        connect(&m_prefs, &Preferences::deepModelChanged, models, fill);
    }
    m_middle = middle;
    m_middleLayout->addWidget(middle);
    // Whether the pane is configured depends on the backend just built, so the Test button is
    // refreshed here.
    followCheck();
}

QWidget* ModelSettings::agentSection(AgentKind agent)
{
    const QString name = agentDisplayName(agent);
    auto* section
        = new SoftSection(QStringLiteral("Use ") + name + QStringLiteral(" on your computer"), m_theme,
            QStringLiteral("Quillhaven runs ") + name
                + QStringLiteral(
                    " quietly in the background with its tools off and only asks it to write cards. It "
                    "uses the subscription you're already signed in with — no API key. Cards take "
                    "longer than with OpenRouter (often 10–25 seconds), and web search isn't available."));
    auto* presence = new QWidget;
    auto* presenceLayout = new QVBoxLayout(presence);
    presenceLayout->setContentsMargins(0, 0, 0, 0);
    presenceLayout->setSpacing(0);
    // Kept so agentFound can replace the "Looking for" row once the lookup answers.
    m_presenceBox = presence;
    section->addRow(presence);
    section->addRow(new SoftRow(QStringLiteral("Signing in"), agentSignInHint(agent), m_theme, true));
    // Gemini gets a free text model field; the other agent programs get a picker whose models come
    // from m_services.listModels.
    if (agent == AgentKind::Gemini) {
        auto* field = new SoftTextField(QStringLiteral("gemini-3-flash…"), m_theme);
        field->setFixedWidth(200);
        field->setText(m_prefs.agentModel());
        connect(field, &SoftTextField::textEdited, this,
            [this](const QString& text) { m_prefs.setAgentModel(text); });
        section->addRow(new SoftRow(QStringLiteral("Model"),
            QStringLiteral("Leave empty to use ") + name + QStringLiteral("'s own default."), m_theme, false,
            field));
    } else {
        Preferences* prefs = &m_prefs;
        auto* choice = new AgentModelChoice(
            agent, false, [prefs] { return prefs->agentModel(); },
            [prefs](const QString& model) { prefs->setAgentModel(model); }, m_services.listModels);
        m_picker = new AgentModelPicker(choice, m_theme);
        // A model change made elsewhere is passed on as the choice's changed signal; the
        // connection ends with the picker.
        connect(&m_prefs, &Preferences::agentModelChanged, m_picker, [choice] { Q_EMIT choice->changed(); });
        section->addRow(m_picker);
    }
    // With no answer yet, configured() reports false and Test stays disabled until the lookup
    // finishes.
    m_agentPath.reset();
    m_presence = QStringLiteral("Looking for ") + name + QStringLiteral("…");
    presenceLayout->addWidget(new SoftRow(m_presence, std::nullopt, m_theme, true));
    const QPointer<ModelSettings> self(this);
    // The answer is used only if the pane still exists and the same agent is still chosen; an
    // answer for an agent switched away from is dropped.
    m_prefs.lookUpAgentPath(presence, [self, agent](const std::optional<QString>& path) {
        if (self && self->m_prefs.agentKind() == agent)
            self->agentFound(agent, path);
    });
    return section;
}

void ModelSettings::agentFound(AgentKind agent, const std::optional<QString>& path)
{
    // The box is gone when the middle was rebuilt since this lookup started.
    if (!m_presenceBox)
        return;
    // An empty path here means the lookup finished without finding the program, unlike a reset
    // m_agentPath, which means no answer yet.
    m_agentPath = path;
    const QString name = agentDisplayName(agent);
    auto* layout = static_cast<QVBoxLayout*>(m_presenceBox->layout());
    // Removes the "Looking for" row, or an earlier answer, before adding the new rows.
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    auto* again = new SoftButton(SoftButton::Kind::Secondary, QStringLiteral("Check again"), m_theme);
    connect(again, &QAbstractButton::clicked, &m_prefs, &Preferences::recheckAgents);
    if (path) {
        m_presence = QStringLiteral("Found ") + name;
        layout->addWidget(new SoftRow(m_presence, *path, m_theme, true, again));
    } else {
        m_presence = name + QStringLiteral(" isn't installed");
        layout->addWidget(new SoftRow(
            m_presence, QStringLiteral("Install it in a terminal, then check again."), m_theme, true, again));
        // m_copied outlives rebuilds, so after a Copy the button keeps reading "Copied".
        m_copy = new SoftButton(SoftButton::Kind::Secondary,
            m_copied ? QStringLiteral("Copied") : QStringLiteral("Copy"), m_theme);
        const QString command = agentInstallCommand(agent);
        connect(m_copy, &QAbstractButton::clicked, this, [this, command] {
            // Only the install command reaches the clipboard; nothing is run for the person.
            QGuiApplication::clipboard()->setText(command, QClipboard::Clipboard);
            m_copied = true;
            // m_copy may have been cleared by a rebuild after this button was made.
            if (m_copy)
                m_copy->setLabel(QStringLiteral("Copied"));
        });
        layout->addWidget(PaneLayout::line(
            { new CommandWell(command, m_theme, false), m_copy }, 10, QMargins(16, 10, 16, 10)));
        layout->addWidget(PaneLayout::hairline(m_theme));
    }
    // The picker's choice is handed the found path, or none when the program is missing.
    if (m_picker)
        m_picker->choice().setBinary(path);
    followCheck();
}

QWidget* ModelSettings::keySection()
{
    auto* section = new SoftSection(QStringLiteral("Your key"), m_theme,
        QStringLiteral(
            "Bring your own key. It's stored in your system keyring and only sent to OpenRouter. You pay "
            "OpenRouter directly for what you use — usually fractions of a cent per card."));
    m_keyField = new SoftTextField(QString(), m_theme);
    m_keyField->setSecure(true);
    // m_key outlives rebuilds, so a key typed but not yet saved is put back in the field.
    m_keyField->setText(m_key);
    m_keyField->setAccessibleName(QStringLiteral("OpenRouter key"));
    m_saveKey = new SoftButton(SoftButton::Kind::Primary, QStringLiteral("Save"), m_theme);
    m_removeKey = new SoftButton(SoftButton::Kind::Secondary, QStringLiteral("Remove"), m_theme);
    // Save is enabled only while something is typed.
    connect(m_keyField, &SoftTextField::textEdited, this, [this](const QString& text) {
        m_key = text;
        if (m_saveKey)
            m_saveKey->setEnabled(!m_key.isEmpty());
    });
    connect(m_keyField, &SoftTextField::submitted, this, &ModelSettings::saveKey);
    connect(m_saveKey, &QAbstractButton::clicked, this, &ModelSettings::saveKey);
    connect(m_removeKey, &QAbstractButton::clicked, this, [this] {
        const QPointer<ModelSettings> self(this);
        // Removing sets an empty key; on success the old check result is cleared, and on failure
        // the keyring's description is shown as a failed check.
        m_prefs.setOpenRouterKey(std::nullopt, [self](const Expected<void, KeychainError>& removed) {
            if (!self)
                return;
            if (removed)
                self->m_check->clear();
            else
                self->m_check->fail(removed.error().description());
        });
    });
    section->addRow(PaneLayout::line({ m_keyField, m_saveKey, m_removeKey }, 8, QMargins(16, 12, 16, 12)));
    section->addRow(PaneLayout::hairline(m_theme));
    const QString address = openRouterKeysPage.host() + openRouterKeysPage.path();
    section->addRow(PaneLayout::line(
        { new SoftLink(QStringLiteral("Get a key at ") + address, openRouterKeysPage, m_theme), nullptr }, 0,
        QMargins(16, 11, 16, 11)));
    // Sets the placeholder and buttons from the stored key before the section is shown.
    followKey();
    return section;
}

void ModelSettings::followKey()
{
    const auto key = m_prefs.openRouterKey();
    // A stored but empty key counts as no key.
    const bool stored = key && !key->isEmpty();
    if (m_keyField)
        m_keyField->setPlaceholder(
            stored ? QStringLiteral("•••••••• saved in your keyring") : QStringLiteral("sk-or-v1-…"));
    if (m_saveKey)
        m_saveKey->setEnabled(!m_key.isEmpty());
    if (m_removeKey)
        m_removeKey->setVisible(stored);
    followCheck();
}

void ModelSettings::saveKey()
{
    // Input that is only whitespace saves nothing, though Save was enabled because the untrimmed
    // text was not empty.
    const QString trimmed = m_key.trimmed();
    if (trimmed.isEmpty())
        return;
    const QPointer<ModelSettings> self(this);
    m_prefs.setOpenRouterKey(trimmed, [self](const Expected<void, KeychainError>& stored) {
        if (!self)
            return;
        if (!stored) {
            // The key stays typed so the person can try again; no check of a key that
            // was never stored.
            self->m_check->fail(stored.error().description());
            return;
        }
        // After a successful store, the typed key is cleared from memory and field, the
        // placeholder switches to saved, and a check runs at once.
        self->m_key.clear();
        if (self->m_keyField)
            self->m_keyField->setText(QString());
        self->followKey();
        self->test();
    });
}

QWidget* ModelSettings::modelsSection()
{
    auto* section = new SoftSection(QStringLiteral("Model"), m_theme, std::nullopt);
    // The options include the current model as "Custom model" when no preset has it, so the
    // selection always has an entry to match.
    m_everyday = new SoftDropdown(ModelBackend::modelOptions(m_prefs.model()), m_theme, 260);
    m_everyday->setSelection(m_prefs.model());
    connect(m_everyday, &SoftDropdown::chosen, this,
        [this](const QVariant& value) { m_prefs.setModel(value.toString()); });
    // The note shown is the preset's; an identifier no preset has gets no note.
    section->addRow(new SoftRow(QStringLiteral("Everyday cards"), ModelBackend::presetNote(m_prefs.model()),
        m_theme, true, m_everyday));
    auto* deep = new SoftDropdown(ModelBackend::modelOptions(m_prefs.deepModel()), m_theme, 260);
    deep->setSelection(m_prefs.deepModel());
    connect(deep, &SoftDropdown::chosen, this,
        [this](const QVariant& value) { m_prefs.setDeepModel(value.toString()); });
    section->addRow(new SoftRow(QStringLiteral("Think harder with"),
        QStringLiteral("Alt+click a door (or choose Think harder) to deal just that card with this model."),
        m_theme, true, deep));
    m_modelIDField
        = new SoftTextField(QStringLiteral("Any OpenRouter model ID, e.g. provider/model"), m_theme);
    // m_customModelID outlives rebuilds, so a typed identifier survives a model change.
    m_modelIDField->setText(m_customModelID);
    auto* use = new SoftButton(SoftButton::Kind::Secondary, QStringLiteral("Use"), m_theme);
    use->setEnabled(!m_customModelID.isEmpty());
    // Bound to the Use button, so the connection ends when the section is rebuilt.
    connect(m_modelIDField, &SoftTextField::textEdited, use, [this, use](const QString& text) {
        m_customModelID = text;
        use->setEnabled(!text.isEmpty());
    });
    connect(m_modelIDField, &SoftTextField::submitted, this, &ModelSettings::useModelID);
    connect(use, &QAbstractButton::clicked, this, &ModelSettings::useModelID);
    // Browse starts with no options; followCatalog fills it from the fetched catalogue.
    m_browse = new SoftDropdown({}, m_theme, 300, QStringLiteral("Browse"));
    m_browse->setSelection(m_prefs.model());
    connect(m_browse, &SoftDropdown::chosen, this,
        [this](const QVariant& value) { m_prefs.setModel(value.toString()); });
    section->addRow(PaneLayout::line({ m_modelIDField, use, m_browse }, 8, QMargins(16, 12, 16, 12)));
    // followCatalog shows any catalogue already fetched; loadCatalog then starts a fetch only when
    // there is none.
    followCatalog();
    loadCatalog();
    return section;
}

void ModelSettings::useModelID()
{
    if (m_customModelID.isEmpty())
        return;
    // Spaces and tabs are taken off only here, when the identifier is stored as the everyday
    // model.
    m_prefs.setModel(ModelBackend::trimmedModelID(m_customModelID));
}

void ModelSettings::loadCatalog()
{
    // One fetch at a time, and a fetched catalogue is kept; for example, a model change rebuilds
    // this section and calls loadCatalog again, which returns at once.
    if (!m_catalog.isEmpty() || m_loadingCatalog)
        return;
    m_loadingCatalog = true;
    followCatalog();
    // The worker gets its own copies of the fetch function and token and never touches the pane;
    // the result lambda is run through runFor with this pane as its owner.
    LookupPool::runner().runFor(
        this, [fetch = m_services.fetchCatalog, token = m_catalogToken] { return fetch(token); },
        [this](const auto& fetched) {
            // A failed fetch is dropped: Browse offers nothing until a later one works.
            m_catalog = fetched ? *fetched : QList<ModelCatalog::Entry>();
            m_loadingCatalog = false;
            followCatalog();
        });
}

void ModelSettings::followCatalog()
{
    if (!m_browse)
        return;
    SoftOptions options;
    // At most browseLimit entries, 120; for example, a catalogue of 50 lists all 50.
    for (const auto& entry : m_catalog.mid(0, ModelBackend::browseLimit))
        options.append({ entry.id, entry.name, std::nullopt });
    m_browse->setOptions(options);
    // The label shows "Loading…" while a fetch runs and goes back to "Browse" when it ends,
    // whether or not it worked.
    m_browse->setLabel(m_loadingCatalog ? QStringLiteral("Loading…") : QStringLiteral("Browse"));
}

QWidget* ModelSettings::endpointSection()
{
    auto* section = new SoftSection(QStringLiteral("OpenAI-compatible endpoint"), m_theme,
        QStringLiteral(
            "Works with Ollama, LM Studio, and other OpenAI-compatible servers — including fully local "
            "models. Smaller models may write weaker cards."));
    auto* base = new SoftTextField(QStringLiteral("http://localhost:11434/v1"), m_theme);
    base->setFixedWidth(260);
    base->setText(m_prefs.customBaseURL());
    // Each keystroke is written straight to the preferences; the base URL and model have no Save
    // step.
    connect(base, &SoftTextField::textEdited, this,
        [this](const QString& text) { m_prefs.setCustomBaseURL(text); });
    section->addRow(new SoftRow(QStringLiteral("Base URL"), std::nullopt, m_theme, true, base));
    auto* model = new SoftTextField(QStringLiteral("e.g. llama3.3 or qwen3"), m_theme);
    model->setFixedWidth(260);
    model->setText(m_prefs.customModel());
    connect(model, &SoftTextField::textEdited, this,
        [this](const QString& text) { m_prefs.setCustomModel(text); });
    section->addRow(new SoftRow(QStringLiteral("Model"), std::nullopt, m_theme, true, model));
    m_customKeyField = new SoftTextField(QStringLiteral("Key"), m_theme);
    m_customKeyField->setSecure(true);
    m_customKeyField->setFixedWidth(190);
    m_customKeyField->setText(m_customKey);
    auto* save = new SoftButton(SoftButton::Kind::Secondary, QStringLiteral("Save"), m_theme);
    // Unlike the OpenRouter key, the custom key is not trimmed, and a successful save starts no
    // check.
    save->setEnabled(!m_customKey.isEmpty());
    connect(m_customKeyField, &SoftTextField::textEdited, save, [this, save](const QString& text) {
        m_customKey = text;
        save->setEnabled(!text.isEmpty());
    });
    connect(save, &QAbstractButton::clicked, this, [this] {
        if (m_customKey.isEmpty())
            return;
        const QPointer<ModelSettings> self(this);
        m_prefs.setCustomKey(m_customKey, [self](const Expected<void, KeychainError>& stored) {
            if (!self)
                return;
            if (!stored) {
                self->m_check->fail(stored.error().description());
                return;
            }
            self->m_customKey.clear();
            if (self->m_customKeyField)
                self->m_customKeyField->setText(QString());
        });
    });
    section->addRow(new SoftRow(QStringLiteral("API key"), QStringLiteral("Optional."), m_theme, false,
        PaneLayout::line({ m_customKeyField, save }, 8)));
    return section;
}

QWidget* ModelSettings::checkSection()
{
    auto* section = new SoftSection(QStringLiteral("Check"), m_theme, std::nullopt);
    m_test = new SoftButton(SoftButton::Kind::Secondary, QStringLiteral("Test connection"), m_theme);
    // Hidden until the check has a result to show.
    m_status = new SoftStatus(false, QString(), m_theme);
    m_status->hide();
    connect(m_test, &QAbstractButton::clicked, this, &ModelSettings::test);
    section->addRow(PaneLayout::line({ m_test, m_status, nullptr }, 12, QMargins(16, 12, 16, 12)));
    return section;
}

bool ModelSettings::configured() const
{
    // With an agent program, only the lookup's answer counts: asking the settings would
    // look on this thread.
    if (m_prefs.agentKind())
        return m_agentPath && m_agentPath->has_value();
    return m_prefs.isConfigured();
}

void ModelSettings::test()
{
    // Does nothing when not configured; followCheck keeps the button disabled then.
    if (!configured())
        return;
    Preferences* prefs = &m_prefs;
    // The model name is handed over as a function that reads the preferences when ConnectionCheck
    // calls it.
    m_check->start(m_prefs.makeProvider(false), [prefs] { return prefs->activeModelName(); });
}

void ModelSettings::followCheck()
{
    if (!m_test)
        return;
    m_test->setLabel(m_check->testing() ? QStringLiteral("Testing…") : QStringLiteral("Test connection"));
    // Enabled only while no check is running and the chosen backend is configured.
    m_test->setEnabled(!m_check->testing() && configured());
    // A result from the last check is shown with its ok or failed look; with none, the status line
    // is hidden.
    if (m_check->result()) {
        m_status->setOk(m_check->ok());
        m_status->setText(*m_check->result());
        m_status->show();
    } else {
        m_status->hide();
    }
}

} // namespace qh
