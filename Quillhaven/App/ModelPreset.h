#pragma once

#include <QList>
#include <QString>

namespace qh {

// An OpenRouter model offered by name in the model pickers.
struct ModelPreset {
    // The OpenRouter model identifier, also the preset's identity.
    QString id;
    QString name;
    // One line that characterises the model.
    QString note;

    bool operator==(const ModelPreset&) const = default;

    // The presets in the order pickers list them; the first two are the default models
    // of ordinary and deep requests.
    static const QList<ModelPreset>& all();

    // The preset's name for a model identifier, or the identifier itself when no preset
    // has it (letter case counts).
    static QString nameFor(const QString& id);
};

size_t qHash(const ModelPreset& preset, size_t seed = 0);

} // namespace qh
