#pragma once

#include "Design/Theme/DeckTheme.h"
#include "Model/BuildRun.h"

#include <QWidget>

class QLabel;

namespace qh {

// "You asked": the instruction as the person gave it beside the card's accent bar, and
// under it the folder (the home folder as "~"), the model and what the run cost.
class AskedSection final : public QWidget {
    Q_OBJECT

public:
    AskedSection(
        const BuildRun& run, const DeckTheme& theme, const QColor& accent, QWidget* parent = nullptr);

    QLabel* instruction() const { return m_instruction; }
    // The folder and the parts as shown; empty when absent.
    QString metaText() const;

private:
    QLabel* m_instruction = nullptr;
    QLabel* m_folder = nullptr;
    QLabel* m_parts = nullptr;
};

} // namespace qh
