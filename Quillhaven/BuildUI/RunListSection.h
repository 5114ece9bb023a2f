#pragma once

#include "Design/Theme/DeckTheme.h"
#include "Model/BuildRun.h"

#include <QWidget>

namespace qh {

// One of the opened build card's lists from the current run: "Earlier attempts" (one
// folded group per attempt), "Attached evidence · agent supplied", "Worth knowing" (its
// notes) and "It wasn't allowed to" (its refusals, with the way to Settings ▸ Build).
class RunListSection final : public QWidget {
    Q_OBJECT

public:
    enum class Kind { Attempts, Evidence, Notes, Denied };

    RunListSection(Kind kind, const BuildRun& run, const DeckTheme& theme, const QColor& accent,
        QWidget* parent = nullptr);

    static QString title(Kind kind);

Q_SIGNALS:
    // "Settings ▸ Build" under the refusals.
    void openBuildSettings();

private:
    void addAttempts(const BuildRun& run, const DeckTheme& theme, const QColor& accent);
    void addEvidence(const BuildRun& run, const DeckTheme& theme);
    void addDenied(const BuildRun& run, const DeckTheme& theme);
};

} // namespace qh
