#pragma once

#include "BuildUI/BuildDetailPlan.h"
#include "Design/Theme/DeckTheme.h"

#include <QList>
#include <QWidget>

namespace qh {

class SoftButton;

// The buttons under an ended run, wrapping onto more lines when the width runs out.
class BuildActionRow final : public QWidget {
    Q_OBJECT

public:
    BuildActionRow(
        const QList<BuildDetailPlan::Action>& actions, const DeckTheme& theme, QWidget* parent = nullptr);

    SoftButton* button(const QString& title) const;
    QStringList titles() const;

Q_SIGNALS:
    void action(CommandID command);
    void copySummary();

private:
    QList<SoftButton*> m_buttons;
};

} // namespace qh
