/*
 * Lists each card whose recorded context changed, with what changed and buttons to revisit it,
 * mark it reviewed or inspect its receipt on the context page. refresh rebuilds the column from
 * the session's review list. addRows then makes rows rowBatch at a time and schedules the rest for
 * later turns of the event loop. A generation counter bumped by each refresh makes batches still
 * pending from an earlier refresh return without adding anything.
 */
#include "Thinking/ReviewPage.h"

#include "Controls/SoftButton.h"
#include "Controls/SoftText.h"
#include "Design/Brand/Brand.h"
#include "Model/Project.h"
#include "Session/OpenDeck.h"
#include "Session/OpenDeckPointer.h"
#include "Session/SessionThinking.h"
#include "Thinking/HarnessSheet.h"
#include "Thinking/PageHelpers.h"
#include "Thinking/PageParts.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace qh {

ReviewPage::ReviewPage(HarnessSheet& sheet, QWidget* parent)
    : HarnessPage(sheet, parent)
    , m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    // The spacing of 18 separates the explanation paragraphs and the row cards alike.
    m_column->setSpacing(18);
}

void ReviewPage::refresh()
{
    // Rows still to come from an earlier refresh are dropped.
    ++m_generation;
    // Clearing deletes the earlier rows and explanations before anything new is added.
    PageParts::clear(m_column);
    const DeckTheme& theme = m_sheet.theme();
    OpenDeck* session = m_sheet.session();
    m_column->addWidget(
        PageParts::explanation(QStringLiteral("These cards used context that changed. Their history "
                                              "stays intact. Revisit only the answers affected, or "
                                              "explicitly mark one reviewed."),
            theme));
    // Without a session the page shows only the opening paragraph.
    if (!session)
        return;
    const QList<QUuid> ids = session->thinking().cardsNeedingReview();
    if (ids.isEmpty())
        m_column->addWidget(
            PageParts::explanation(QStringLiteral("No recorded context needs review. Moving cards or "
                                                  "changing the view doesn't change their meaning."),
                theme));
    // With no ids, end comes out as 0 and no later batch is scheduled.
    addRows(ids, 0, m_generation);
}

void ReviewPage::addRows(const QList<QUuid>& ids, qsizetype from, quint64 generation)
{
    OpenDeck* session = m_sheet.session();
    // Sixty ids give three calls: rows 0 to 24 at once, then 24 to 48 and 48 to 60 on later turns.
    if (!session || generation != m_generation)
        return;
    // A batch per turn of the event loop: the sheet shows its first rows at once and a
    // long list fills in below them without holding the window up.
    const qsizetype end = std::min(ids.size(), from + rowBatch);
    for (qsizetype i = from; i < end; ++i)
        if (const Card* card = session->project().cards.find(ids.at(i)))
            addRow(*card);
    if (end < ids.size())
        QTimer::singleShot(0, this, [this, ids, end, generation] { addRows(ids, end, generation); });
}

qsizetype ReviewPage::rowCount() const
{
    // Rows added to the column become direct children of the page. The explanation paragraphs are
    // not RowCards, so they are not counted.
    return findChildren<RowCard*>(Qt::FindDirectChildrenOnly).size();
}

void ReviewPage::addRow(const Card& card)
{
    const DeckTheme& theme = m_sheet.theme();
    OpenDeck* session = m_sheet.session();
    const QUuid id = card.id;
    auto* row = new RowCard(10, theme);
    row->column()->addWidget(new SoftText(card.title, Brand::display(17), theme.ink));
    row->column()->addWidget(new SoftText(QStringLiteral("Changed: ")
            + PageHelpers::changedContext(card, session->project()).join(QStringLiteral("; ")),
        Brand::text(12, FontWeight::Regular, false), theme.muted));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto* revisit
        = new SoftButton(SoftButton::Kind::Secondary, QStringLiteral("Revisit with current context"), theme);
    auto* mark = new SoftButton(SoftButton::Kind::Secondary, QStringLiteral("Mark reviewed"), theme);
    auto* inspect = new SoftButton(SoftButton::Kind::Secondary, QStringLiteral("Inspect receipt"), theme);
    buttons->addWidget(revisit);
    buttons->addWidget(mark);
    buttons->addWidget(inspect);
    buttons->addStretch();
    row->column()->addLayout(buttons);
    // The button lambdas keep the deck pointer and the card's id rather than the Card, and act
    // only while deck tests true.
    OpenDeckPointer deck(session);
    connect(revisit, &QAbstractButton::clicked, this, [deck, id] {
        if (deck)
            deck->thinking().revisitCard(id);
    });
    connect(mark, &QAbstractButton::clicked, this, [deck, id] {
        if (deck)
            deck->thinking().markReviewed(id);
    });
    HarnessSheet* sheet = &m_sheet;
    connect(inspect, &QAbstractButton::clicked, this, [sheet, id] {
        // Previewing is switched off before the sheet moves to the context page, so that page
        // shows the chosen card's recorded receipt.
        sheet->state().inspectedCardID = id;
        sheet->state().previewContext = false;
        sheet->setPage(HarnessPanel::Context);
    });
    // Left alignment keeps each row card at its own width instead of stretching it across the
    // page.
    m_column->addWidget(row, 0, Qt::AlignLeft);
}

} // namespace qh
