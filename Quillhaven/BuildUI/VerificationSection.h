#pragma once

#include "Design/Theme/DeckTheme.h"
#include "Model/BuildRun.h"

#include <QWidget>

namespace qh {

class SoftButton;

// "Independent checks · <verdict>" of an ended run: the program's verdict, never the
// agent's; one line per check with what it reported, one per acceptance criterion of the
// run's goal (checked when a passing check names it), why a goal stopped, "Fix failed
// checks", and "Accept this result" or the date it was accepted. Empty while the run is
// queued or running.
class VerificationSection final : public QWidget {
    Q_OBJECT

public:
    VerificationSection(const BuildRun& run, const DeckTheme& theme, QWidget* parent = nullptr);

    SoftButton* fixButton() const { return m_fix; }
    SoftButton* acceptButton() const { return m_accept; }

Q_SIGNALS:
    void fixChecks();
    void accept();

private:
    SoftButton* m_fix = nullptr;
    SoftButton* m_accept = nullptr;
};

} // namespace qh
