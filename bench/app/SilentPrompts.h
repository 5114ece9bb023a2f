#pragma once

#include "App/AppPrompts.h"

namespace qh::bench {

// Answers every question of the application model without a dialog: stay, cancel.
class SilentPrompts final : public AppPrompts {
public:
    SaveFailureChoice askSaveFailure(const ProjectSession&) override { return SaveFailureChoice::Stay; }
    std::optional<QString> chooseExportFile(const QString&) override { return std::nullopt; }
    std::optional<QString> chooseImportFile() override { return std::nullopt; }
    std::optional<QString> chooseBackup(const QString&) override { return std::nullopt; }
    void showError(const QString&) override { }
    void showFolder(const QString&) override { }
};

} // namespace qh::bench
