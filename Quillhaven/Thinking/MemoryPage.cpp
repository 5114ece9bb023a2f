/*
 * Builds the other-decks page once, then rebuilds its list of cards on every refresh. The
 * constructor makes the explanation shown when there is no other deck, a deck dropdown (only if
 * other decks exist at that moment), the search field and an empty list. Choosing a deck or typing
 * writes into the sheet's State and calls refresh. refresh shows either the explanation or the
 * controls, clears the list and fills it from the sheet's memoryCards. The bring buttons appear
 * only when the stored deck ID matches one of the other decks.
 */
#include "Thinking/MemoryPage.h"

#include "Controls/PaperPopover.h"
#include "Controls/SoftButton.h"
#include "Controls/SoftDropdown.h"
#include "Controls/SoftText.h"
#include "Controls/SoftTextField.h"
#include "Design/Brand/Brand.h"
#include "Session/OpenDeck.h"
#include "Session/OpenDeckPointer.h"
#include "Session/SessionThinking.h"
#include "Thinking/HarnessSheet.h"
#include "Thinking/PageParts.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace qh {

MemoryPage::MemoryPage(HarnessSheet& sheet, QWidget* parent)
    : HarnessPage(sheet, parent)
    , m_column(PageParts::column(this,
          QStringLiteral("Bring selected thinking from another deck into this path. Old project rules stay "
                         "there unless you explicitly adopt a choice here."),
          sheet.theme()))
    , m_controls(new QWidget)
    , m_query(new SoftTextField(QStringLiteral("Find a useful thought"), sheet.theme()))
    , m_list(new QVBoxLayout)
{
    const DeckTheme& theme = sheet.theme();
    m_none = PageParts::explanation(
        QStringLiteral("Explore another deck first. Useful kept cards will appear here."), theme);
    m_column->addWidget(m_none);

    auto* controls = new QVBoxLayout(m_controls);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(18);
    // Each option carries the deck's ID as its value and its name as its label.
    SoftOptions decks;
    for (const ProjectSummary& summary : sheet.otherProjects())
        decks.append({ summary.id, summary.name, std::nullopt });
    // With no other deck there is no dropdown and m_deck stays null; refresh then hides the whole
    // controls block.
    if (!decks.isEmpty()) {
        m_deck = new SoftDropdown(decks, theme, 280);
        m_deck->setAccessibleName(QStringLiteral("From deck"));
        // The deck chosen earlier in this sheet's State is shown again when the page is rebuilt.
        if (sheet.state().memoryProjectID)
            m_deck->setSelection(*sheet.state().memoryProjectID);
        connect(m_deck, &SoftDropdown::chosen, this, [this](const QVariant& value) {
            m_deck->setSelection(value);
            // Choosing the deck that is already stored stops here, so it is not loaded again.
            if (m_sheet.state().memoryProjectID == value.toUuid())
                return;
            m_sheet.state().memoryProjectID = value.toUuid();
            // refresh runs at once after the load is started, and shows whatever memoryCards
            // returns at that moment.
            m_sheet.loadMemory();
            refresh();
        });
        auto* row = new QHBoxLayout;
        row->addWidget(new SoftText(QStringLiteral("From deck"), Brand::text(13, FontWeight::Regular, false),
            theme.ink, SoftText::Lines::One));
        row->addWidget(m_deck);
        row->addStretch();
        controls->addLayout(row);
    }
    m_query->setAccessibleName(QStringLiteral("Find a useful thought"));
    // The search text also comes back from State, so switching pages keeps it.
    m_query->setText(sheet.state().memoryQuery);
    controls->addWidget(m_query);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(18);
    controls->addLayout(m_list);
    m_column->addWidget(m_controls);
    // Every keystroke is stored and rebuilds the list; the filter is the text exactly as typed.
    connect(m_query, &SoftTextField::textEdited, this, [this](const QString& text) {
        m_sheet.state().memoryQuery = text;
        refresh();
    });
}

void MemoryPage::refresh()
{
    const DeckTheme& theme = m_sheet.theme();
    const QList<ProjectSummary> others = m_sheet.otherProjects();
    // Visibility follows the other decks as they are now, not as they were when the page was
    // built.
    m_none->setVisible(others.isEmpty());
    m_controls->setVisible(!others.isEmpty());
    // The old rows are deleted, and their buttons and click connections go with them.
    PageParts::clear(m_list);
    if (others.isEmpty())
        return;
    // If the stored ID is empty or no longer among the other decks, chosen stays empty and the
    // rows get no buttons.
    std::optional<ProjectSummary> chosen;
    for (const ProjectSummary& summary : others) {
        if (summary.id == m_sheet.state().memoryProjectID)
            chosen = summary;
    }
    const QList<Card> cards = m_sheet.memoryCards();
    if (cards.isEmpty())
        m_list->addWidget(PageParts::explanation(
            QStringLiteral("No matching kept thinking. Try a different deck or search."), theme));
    // Each button's lambda holds its own copy of deck, card and source summary, and acts only
    // while deck tests true.
    OpenDeckPointer deck(m_sheet.session());
    for (const Card& card : cards) {
        auto* row = new RowCard(10, theme);
        row->column()->addWidget(new SoftText(card.title, Brand::display(17), theme.ink));
        auto* body = new SoftText(card.body, Brand::text(13, FontWeight::Regular, false), theme.body);
        // The body is capped at five lines and the notes at three, so one long card cannot fill
        // the page.
        body->setMaxLines(5);
        row->column()->addWidget(body);
        if (!card.notes.isEmpty()) {
            auto* notes = new SoftText(QStringLiteral("Your notes: ") + card.notes,
                Brand::text(12, FontWeight::Regular, false), theme.muted);
            notes->setMaxLines(3);
            row->column()->addWidget(notes);
        }
        if (chosen) {
            auto* buttons = new QHBoxLayout;
            auto* consider = new SoftButton(
                SoftButton::Kind::Secondary, QStringLiteral("Bring here to consider"), theme);
            auto* adopt
                = new SoftButton(SoftButton::Kind::Secondary, QStringLiteral("Adopt as a decision"), theme);
            buttons->addWidget(consider);
            buttons->addWidget(adopt);
            buttons->addStretch();
            row->column()->addLayout(buttons);
            // The summary is copied out of the optional so both lambdas capture a plain value.
            const ProjectSummary from = *chosen;
            // The last argument says whether to adopt: false brings the card here only to
            // consider.
            connect(consider, &QAbstractButton::clicked, this, [deck, card, from] {
                if (deck)
                    deck->thinking().bringMemory(card, from, false);
            });
            connect(adopt, &QAbstractButton::clicked, this, [deck, card, from] {
                if (deck)
                    deck->thinking().bringMemory(card, from, true);
            });
        }
        // Left alignment, together with RowCard's Maximum width policy, keeps each row only as
        // wide as its content.
        m_list->addWidget(row, 0, Qt::AlignLeft);
    }
}

} // namespace qh
