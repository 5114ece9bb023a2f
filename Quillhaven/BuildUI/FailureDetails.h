#pragma once

#include "Design/Theme/DeckTheme.h"
#include "Model/AgentKind.h"

#include <QWidget>

class QLabel;

namespace qh {

class SoftButton;
class SoftDisclosure;

// "Details" of a failed run: a toggle that opens what the agent said when it stopped (its
// last 40 lines) with "Copy", which puts the whole text on the clipboard.
class FailureDetails final : public QWidget {
    Q_OBJECT

public:
    static constexpr int shownLines = 40;

    FailureDetails(
        const QString& detail, AgentKind agent, const DeckTheme& theme, bool open, QWidget* parent = nullptr);

    SoftDisclosure* toggle() const { return m_toggle; }
    SoftButton* copyButton() const { return m_copy; }
    QLabel* text() const { return m_text; }

Q_SIGNALS:
    void openChanged(bool open);

private:
    void show(bool open);

    QString m_detail;
    SoftDisclosure* m_toggle;
    SoftButton* m_copy;
    QWidget* m_well;
    QLabel* m_text;
};

} // namespace qh
