/*
 * Builds the verification part of an ended run's detail as a column of widgets: a heading with the
 * verdict, then one line per check, one per acceptance criterion, an optional "Fix failed checks"
 * button, any limit reason, and either the acceptance date or an "Accept this result" button. The
 * buttons only pass their clicks on as the section's fixChecks and accept signals, for the owner
 * to act on. Everything is built once in the constructor, so a changed run needs a new section.
 */
#include "BuildUI/VerificationSection.h"

#include "BuildUI/BuildDetailWords.h"
#include "BuildUI/DetailLine.h"
#include "BuildUI/DetailText.h"
#include "Controls/SoftButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace qh {

namespace {

// The stretch after the button keeps it at its own width on the left instead of filling the
// column.
void addCheckButton(QVBoxLayout* column, SoftButton* button)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(button);
    row->addStretch(1);
    column->addLayout(row);
}

} // namespace

VerificationSection::VerificationSection(const BuildRun& run, const DeckTheme& theme, QWidget* parent)
    : QWidget(parent)
{
    // A queued or running run leaves an empty, hidden widget, and both button pointers stay null.
    if (run.isActive()) {
        setVisible(false);
        return;
    }
    auto* column = DetailText::section(this, BuildDetailWords::verificationHeading(run), theme);
    auto* items = new QVBoxLayout;
    items->setSpacing(7);
    column->addLayout(items);

    // A run with no list of checks at all reads like an empty list: the unverified note below.
    const QList<BuildCheck> checks = run.checks.value_or(QList<BuildCheck>());
    if (checks.isEmpty())
        items->addWidget(DetailText::plain(
            QStringLiteral("No independent check was available. The agent's summary is unverified."),
            DetailText::brand(12.5, FontWeight::Regular), theme.muted, this));
    for (const BuildCheck& check : checks) {
        auto* rowColumn = new QVBoxLayout;
        rowColumn->setSpacing(3);
        // A check that couldn't be made here is neither a pass nor a failure: it reads as
        // a criterion nothing checked.
        const bool made = !check.notChecked.value_or(false);
        // Passed wins even when notChecked is set; otherwise a made check that failed takes the
        // problem colour and the octagon, and an unmade one the muted dashed circle.
        const QColor color = check.passed ? theme.gain() : made ? theme.problem() : theme.muted;
        const QString symbol = check.passed ? QStringLiteral("checkmark.circle")
            : made                          ? QStringLiteral("xmark.octagon")
                                            : QStringLiteral("circle.dashed");
        rowColumn->addWidget(new DetailLine(
            symbol, color, check.line(), DetailText::brand(12.5, FontWeight::Semibold), color, this));
        // The check's report, when it has one, goes under its line in monospace.
        if (check.detail)
            rowColumn->addWidget(
                DetailText::plain(*check.detail, DetailText::mono(11.5), theme.body, this, true));
        items->addLayout(rowColumn);
    }
    for (const BuildDetailWords::Criterion& criterion : BuildDetailWords::criteria(run)) {
        const QColor color = criterion.covered ? theme.gain() : theme.muted;
        items->addWidget(new DetailLine(
            criterion.covered ? QStringLiteral("checkmark.circle") : QStringLiteral("circle.dashed"), color,
            criterion.text, DetailText::brand(12.5, FontWeight::Regular), color, this));
    }
    // An undone run never offers the fix, even with a failed check.
    if (BuildDetailWords::hasFailedCheck(run) && !run.undone) {
        m_fix = new SoftButton(SoftButton::Kind::Secondary, QStringLiteral("Fix failed checks"), theme, this);
        connect(m_fix, &QAbstractButton::clicked, this, &VerificationSection::fixChecks);
        addCheckButton(items, m_fix);
    }
    if (run.limitReason)
        items->addWidget(DetailText::plain(
            *run.limitReason, DetailText::brand(12.5, FontWeight::Semibold), theme.problem(), this));
    // Only a Done run that hasn't been accepted offers acceptance; any other ended status shows
    // neither the date nor the button.
    if (run.acceptedAt) {
        items->addWidget(DetailText::plain(BuildDetailWords::acceptedOn(*run.acceptedAt),
            DetailText::brand(12, FontWeight::Regular), theme.muted, this));
    } else if (run.status == BuildRun::Status::Done) {
        m_accept = new SoftButton(SoftButton::Kind::Quiet, QStringLiteral("Accept this result"), theme, this);
        m_accept->setToolTip(QStringLiteral("Records your acceptance separately from automated checks"));
        connect(m_accept, &QAbstractButton::clicked, this, &VerificationSection::accept);
        addCheckButton(items, m_accept);
    }
}

} // namespace qh
