/*
 * Builds the comparison page of the harness sheet. It has checkboxes for the eligible cards, a
 * criteria editor, a Compare button, and a list of saved comparisons, newest first. The ticked IDs
 * and the criteria text live in the sheet's shared state, so they survive a rebuild. refresh()
 * clears and rebuilds both lists from the session. follow() re-evaluates whether Compare is
 * enabled after each edit or toggle.
 */
#include "Thinking/ComparePage.h"

#include "Controls/SoftButton.h"
#include "Controls/SoftCheck.h"
#include "Controls/SoftText.h"
#include "Controls/SoftTextEditor.h"
#include "Design/Brand/Brand.h"
#include "Model/Project.h"
#include "Session/DealingState.h"
#include "Session/OpenDeck.h"
#include "Session/OpenDeckPointer.h"
#include "Session/SessionOverlays.h"
#include "Session/SessionThinking.h"
#include "Thinking/HarnessSheet.h"
#include "Thinking/PageHelpers.h"
#include "Thinking/PageParts.h"

#include <QPointer>
#include <QVBoxLayout>

namespace qh {

ComparePage::ComparePage(HarnessSheet& sheet, QWidget* parent)
    : HarnessPage(sheet, parent)
    , m_choices(new QVBoxLayout)
    , m_list(new QVBoxLayout)
    , m_criteria(new SoftTextEditor(sheet.theme(), 100))
    , m_compare(
          new SoftButton(SoftButton::Kind::Primary, QStringLiteral("Compare selected paths"), sheet.theme()))
{
    const DeckTheme& theme = sheet.theme();
    auto* column = PageParts::column(this,
        QStringLiteral("Compare alternatives against the same criteria. The AI "
                       "can recommend; you decide which choice to adopt."),
        theme);
    column->addWidget(PageParts::section(QStringLiteral("Alternatives"), theme));
    m_choices->setContentsMargins(0, 0, 0, 0);
    m_choices->setSpacing(18);
    column->addLayout(m_choices);
    // The editor starts from the criteria kept in the sheet state, not from an empty text.
    m_criteria->setText(sheet.state().criteria);
    m_criteria->setFixedHeight(100);
    column->addWidget(PageParts::captioned(QStringLiteral("Criteria, one per line"), m_criteria, theme));
    column->addWidget(m_compare, 0, Qt::AlignLeft);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(18);
    column->addLayout(m_list);
    // Every edit is written back to the shared state at once and re-checks the Compare button.
    connect(m_criteria, &SoftTextEditor::textEdited, this, [this](const QString& text) {
        m_sheet.state().criteria = text;
        follow();
    });
    // The ticked IDs are held as a set, so they are copied into a list here. The criteria are
    // split into lines. Without a session the click does nothing.
    connect(m_compare, &QAbstractButton::clicked, this, [this] {
        const HarnessSheet::State& state = m_sheet.state();
        if (OpenDeck* s = m_sheet.session())
            s->thinking().comparePaths(QList<QUuid>(state.compareIDs.cbegin(), state.compareIDs.cend()),
                PageHelpers::lines(state.criteria));
    });
}

void ComparePage::follow()
{
    const HarnessSheet::State& state = m_sheet.state();
    // Counts as busy when there is no session, so the button stays off without a deck.
    const bool busy = !m_sheet.session() || m_sheet.session()->dealing().harnessBusy();
    // Needs at least two ticked alternatives and at least one criteria line. For example, one tick
    // with three criteria leaves the button disabled.
    m_compare->setEnabled(
        state.compareIDs.size() >= 2 && !PageHelpers::lines(state.criteria).isEmpty() && !busy);
}

void ComparePage::refresh()
{
    const DeckTheme& theme = m_sheet.theme();
    OpenDeck* session = m_sheet.session();
    // Both lists are rebuilt from scratch on every refresh, so old checkboxes and rows do not pile
    // up.
    PageParts::clear(m_choices);
    PageParts::clear(m_list);
    // Runs before the early return, so the button state is also correct when there is no session.
    follow();
    if (!session)
        return;
    for (const Card& card : session->thinking().comparisonEligibleCards()) {
        auto* check = new SoftCheck(card.title, Brand::text(13, FontWeight::Regular, false), theme);
        // The tick state is restored from the shared ID set, so rebuilding keeps the user's
        // choices.
        check->setChecked(m_sheet.state().compareIDs.contains(card.id));
        const QUuid id = card.id;
        // Ticking inserts the card's ID into the shared set and unticking removes it. Both
        // re-check the button.
        connect(check, &QAbstractButton::toggled, this, [this, id](bool on) {
            if (on)
                m_sheet.state().compareIDs.insert(id);
            else
                m_sheet.state().compareIDs.remove(id);
            follow();
        });
        m_choices->addWidget(check, 0, Qt::AlignLeft);
    }
    const Project& project = session->project();
    // With no comparisons recorded, an empty list is used and no rows are built.
    const QList<CardComparison> made = project.comparisons.value_or(QList<CardComparison> {});
    // Captured by the row buttons, which test it before use. A click after the pointer has become
    // null does nothing.
    OpenDeckPointer deck(session);
    // Walks the list from its end, so the last stored comparison appears first.
    for (auto it = made.crbegin(); it != made.crend(); ++it) {
        const CardComparison& comparison = *it;
        auto* row = new RowCard(12, theme);
        row->column()->addWidget(new SoftText(comparison.title, Brand::display(18), theme.ink));
        row->column()->addWidget(new SoftText(comparison.criteria.join(QStringLiteral(" · ")),
            Brand::text(11, FontWeight::Regular, false), theme.muted));
        // The Read button appears only when the comparison has a result card that still exists in
        // the project.
        if (comparison.resultCardID && project.cards.contains(*comparison.resultCardID)) {
            auto* read
                = new SoftButton(SoftButton::Kind::Secondary, QStringLiteral("Read the comparison"), theme);
            const QUuid result = *comparison.resultCardID;
            connect(read, &QAbstractButton::clicked, this, [deck, result] {
                if (!deck)
                    return;
                // Clears the harness first and then opens the result card.
                deck->thinking().showHarness(std::nullopt);
                deck->overlays().openCard(result);
            });
            row->column()->addWidget(read, 0, Qt::AlignLeft);
        }
        // Alternatives whose cards are no longer in the project get no Adopt button.
        for (const QUuid& id : comparison.cardIDs) {
            const Card* alternative = project.cards.find(id);
            if (!alternative)
                continue;
            auto* adopt = new SoftButton(
                SoftButton::Kind::Secondary, QStringLiteral("Adopt: ") + alternative->title, theme);
            const QUuid comparisonID = comparison.id;
            connect(adopt, &QAbstractButton::clicked, this, [deck, id, comparisonID] {
                if (deck)
                    deck->thinking().adoptAlternative(id, comparisonID);
            });
            row->column()->addWidget(adopt, 0, Qt::AlignLeft);
        }
        m_list->addWidget(row, 0, Qt::AlignLeft);
    }
}

} // namespace qh
