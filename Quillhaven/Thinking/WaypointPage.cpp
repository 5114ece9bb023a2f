/*
 * Builds the waypoint page: a name field and a save button over the saved waypoints, listed last
 * saved first. Each waypoint has buttons to continue from it and a collapsible summary. The
 * constructor makes the field and button once and ties the field to the sheet's shared state, so
 * the typed name survives every rebuild. refresh clears and refills only the heading and list
 * layouts. Saving and continuing go through the session's thinking, and their buttons are disabled
 * while the harness is busy.
 */
#include "Thinking/WaypointPage.h"

#include "Controls/SoftButton.h"
#include "Controls/SoftDisclosure.h"
#include "Controls/SoftText.h"
#include "Controls/SoftTextField.h"
#include "Design/Brand/Brand.h"
#include "Model/Project.h"
#include "Session/DealingState.h"
#include "Session/OpenDeck.h"
#include "Session/OpenDeckPointer.h"
#include "Session/SessionThinking.h"
#include "Thinking/HarnessSheet.h"
#include "Thinking/PageParts.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPointer>
#include <QVBoxLayout>

namespace qh {

WaypointPage::WaypointPage(HarnessSheet& sheet, QWidget* parent)
    : HarnessPage(sheet, parent)
    , m_heading(new QVBoxLayout)
    , m_list(new QVBoxLayout)
    , m_name(new SoftTextField(QStringLiteral("Waypoint name"), sheet.theme()))
    , m_save(new SoftButton(SoftButton::Kind::Primary, QStringLiteral("Save this waypoint"), sheet.theme()))
{
    const DeckTheme& theme = sheet.theme();
    auto* column = PageParts::column(this,
        QStringLiteral("Save the thinking at this point. If this deck has a "
                       "workspace, save its files too. Returning opens a separate "
                       "deck and restored folder, so later work stays here."),
        theme);
    m_heading->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_heading);
    m_name->setAccessibleName(QStringLiteral("Waypoint name"));
    // The field starts from the name kept in the sheet's state, not from empty.
    m_name->setText(sheet.state().waypointName);
    column->addWidget(m_name);
    column->addWidget(m_save, 0, Qt::AlignLeft);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(18);
    column->addLayout(m_list);
    // Each edit is stored in the sheet's state, and the save click reads the name from there.
    connect(m_name, &SoftTextField::textEdited, this,
        [this](const QString& text) { m_sheet.state().waypointName = text; });
    connect(m_save, &QAbstractButton::clicked, this, [this] {
        // With no session the click does nothing.
        if (OpenDeck* s = m_sheet.session())
            s->thinking().captureWaypoint(m_sheet.state().waypointName);
    });
}

void WaypointPage::refresh()
{
    const DeckTheme& theme = m_sheet.theme();
    OpenDeck* session = m_sheet.session();
    // Only the heading and the list are rebuilt; the name field and the save button stay in place.
    PageParts::clear(m_heading);
    PageParts::clear(m_list);
    const std::optional<Card> card = m_sheet.card();
    if (card)
        m_heading->addWidget(PageParts::cardHeading(*card, theme));
    // A missing session counts as busy, so the save button is also disabled then.
    const bool busy = !session || session->dealing().harnessBusy();
    // Saving needs both a card on the sheet and an idle harness.
    m_save->setEnabled(card && !busy);
    if (!session)
        return;
    // A project with no waypoints list is treated like an empty one.
    const QList<Waypoint> saved = session->project().waypoints.value_or(QList<Waypoint> {});
    if (saved.isEmpty())
        m_list->addWidget(
            PageParts::explanation(QStringLiteral("Your first waypoint will appear here. Save one before "
                                                  "you explore a different direction."),
                theme));
    OpenDeckPointer deck(session);
    // Walking from the last saved waypoint to the first puts the newest at the top of the page.
    for (auto it = saved.crbegin(); it != saved.crend(); ++it) {
        const Waypoint& waypoint = *it;
        // Only a waypoint with a workspace snapshot offers the second button, which continues with
        // its thinking alone.
        const bool files = waypoint.state.workspaceSnapshotID.has_value();
        auto* row = new RowCard(10, theme);
        row->column()->addWidget(new SoftText(waypoint.name, Brand::display(18), theme.ink));
        row->column()->addWidget(
            new SoftText(QString::number(waypoint.state.cards.size()) + QStringLiteral(" cards · ")
                    + (files ? QStringLiteral("Thinking and files saved") : QStringLiteral("Thinking saved")),
                Brand::text(12, FontWeight::Regular, false), theme.muted));
        row->column()->addWidget(
            new SoftText(QLocale().toString(waypoint.createdAt.toLocalTime(), QLocale::ShortFormat),
                Brand::text(11, FontWeight::Regular, false), theme.muted));
        auto* buttons = new QHBoxLayout;
        auto* carry
            = new SoftButton(SoftButton::Kind::Secondary, QStringLiteral("Continue from here"), theme);
        carry->setEnabled(!busy);
        buttons->addWidget(carry);
        const QUuid id = waypoint.id;
        // This button passes true and the thinking-only button passes false; that flag is the only
        // difference between the two calls.
        connect(carry, &QAbstractButton::clicked, this, [deck, id] {
            if (deck)
                deck->thinking().continueFromWaypoint(id, true);
        });
        if (files) {
            auto* thinking
                = new SoftButton(SoftButton::Kind::Secondary, QStringLiteral("Thinking only"), theme);
            thinking->setEnabled(!busy);
            buttons->addWidget(thinking);
            connect(thinking, &QAbstractButton::clicked, this, [deck, id] {
                if (deck)
                    deck->thinking().continueFromWaypoint(id, false);
            });
        }
        buttons->addStretch();
        row->column()->addLayout(buttons);
        auto* more = new SoftDisclosure(
            QStringLiteral("Saved thinking"), Brand::text(12, FontWeight::Regular, false), theme);
        SoftText* summary = PageParts::selectable(
            waypoint.summary.value_or(QStringLiteral("The cards and their relationships are saved.")),
            Brand::text(12, FontWeight::Regular, false), theme.ink);
        // Capping the width at 560 makes a long summary wrap instead of widening the row card.
        summary->setMaximumWidth(560);
        summary->hide();
        // The summary stays hidden until the disclosure is toggled. Using the summary as the
        // connection's context ends the connection when the summary is deleted.
        connect(more, &QAbstractButton::toggled, summary, &QWidget::setVisible);
        row->column()->addWidget(more);
        row->column()->addWidget(summary);
        m_list->addWidget(row, 0, Qt::AlignLeft);
    }
}

} // namespace qh
