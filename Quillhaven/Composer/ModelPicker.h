#pragma once

#include "Design/Theme/DeckTheme.h"
#include "Providers/ProviderConfig.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace qh {

class Preferences;

// The list in the composer's model chip: the five curated OpenRouter models with their
// notes, a model set elsewhere as an extra "Custom model" row, the one in use checked,
// and "More models…" for the settings window. When an agent program or a custom
// endpoint deals, it only says where cards come from. Choosing a row sets the ordinary
// model of every later request and closes the popover.
class ModelPicker : public QWidget {
    Q_OBJECT

public:
    struct Row {
        QString id;
        QString name;
        QString note;
        bool current = false;
        bool operator==(const Row&) const = default;
    };

    // What the picker lists: a note naming where cards come from, or the rows.
    struct Content {
        std::optional<QString> providerNote;
        QList<Row> rows;
        bool operator==(const Content&) const = default;
    };

    static Content content(bool agentChosen, ProviderConfig::Kind provider, const QString& model,
        const QString& activeModelName);
    static Content content(const Preferences& prefs);

    // `close` closes the popover; `openSettings` brings the settings window forward on
    // its model tab.
    ModelPicker(Preferences& prefs, const DeckTheme& theme, std::function<void()> close,
        std::function<void()> openSettings, QWidget* parent = nullptr);

    // Sets the model (also the current one) and closes.
    void choose(const QString& id);
    // Closes, then opens the settings window.
    void moreModels();

    static constexpr int width = 320;

private:
    void build();

    Preferences& m_prefs;
    DeckTheme m_theme;
    std::function<void()> m_close;
    std::function<void()> m_openSettings;
};

} // namespace qh
