/*
 * Holds the fixed list of offered models, built once on first use and shared by every caller, and
 * maps a model identifier back to its display name by walking that list.
 */
#include "App/ModelPreset.h"

#include <QHashFunctions>

namespace qh {

const QList<ModelPreset>& ModelPreset::all()
{
    static const QList<ModelPreset> presets {
        { QStringLiteral("google/gemini-3.8-flash"), QStringLiteral("Gemini 3.8 Flash"),
            QStringLiteral("Fastest. Cards in a couple of seconds.") },
        { QStringLiteral("anthropic/claude-sonnet-5.5"), QStringLiteral("Claude Sonnet 5.5"),
            QStringLiteral("The most thoughtful writing. A little slower.") },
        { QStringLiteral("openai/gpt-5.6-sol"), QStringLiteral("GPT-5.6 Sol"),
            QStringLiteral("Sharp and concrete.") },
        { QStringLiteral("anthropic/claude-haiku-4.5"), QStringLiteral("Claude Haiku 4.5"),
            QStringLiteral("Light and inexpensive.") },
        { QStringLiteral("anthropic/claude-opus-5.5"), QStringLiteral("Claude Opus 5.5"),
            QStringLiteral("Deepest. Slowest and priciest.") },
    };
    return presets;
}

QString ModelPreset::nameFor(const QString& id)
{
    // A plain scan in list order; the first preset whose identifier equals `id` exactly wins.
    for (const ModelPreset& preset : all()) {
        if (preset.id == id)
            return preset.name;
    }
    return id;
}

size_t qHash(const ModelPreset& preset, size_t seed)
{
    // Hashes the same three fields that the defaulted equality compares, so equal presets hash
    // alike.
    return qHashMulti(seed, preset.id, preset.name, preset.note);
}

} // namespace qh
