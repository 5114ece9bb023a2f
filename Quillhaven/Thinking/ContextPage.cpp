/*
 * Shows, for the sheet's current card, what the AI was or would be given. It can show the card's
 * recorded receipt or a live preview compiled by ContextCompiler, along with a scope picker and a
 * form to revise a decision. The constructor builds every widget once. refresh() is the single
 * place that decides visibility and fills the widgets from the card, the session and the sheet
 * state. Item boxes and omission lines are pooled: they are grown on demand and hidden when
 * unused. The compiled preview is cached by project revision and card ID, so repeated refreshes do
 * not recompile.
 */
#include "Thinking/ContextPage.h"

#include "Context/ContextCompiler.h"
#include "Controls/Hairline.h"
#include "Controls/SoftButton.h"
#include "Controls/SoftCheck.h"
#include "Controls/SoftDisclosure.h"
#include "Controls/SoftSegmented.h"
#include "Controls/SoftText.h"
#include "Controls/SoftTextEditor.h"
#include "Controls/SoftTextField.h"
#include "Design/Brand/Brand.h"
#include "Design/Paint/SmoothRect.h"
#include "Model/Project.h"
#include "Session/OpenDeck.h"
#include "Session/SessionNavigator.h"
#include "Session/SessionOverlays.h"
#include "Session/SessionThinking.h"
#include "Thinking/HarnessSheet.h"
#include "Thinking/PageHelpers.h"
#include "Thinking/PageParts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace qh {

namespace {

// Compiles an Explore request for the card with a budget of 8000. This is what the next step would
// receive.
ContextPacket previewPacket(const Project& project, const QUuid& cardID)
{
    ContextRequest request;
    request.operation = ContextOperation::Explore;
    request.cardID = cardID;
    request.budget = 8000;
    return ContextCompiler::compile(project, request);
}

// Returns an empty string for any value outside the three listed kinds.
QString scopeWord(ContextScope::Kind kind)
{
    switch (kind) {
    case ContextScope::Kind::Deck:
        return QStringLiteral("This deck");
    case ContextScope::Kind::Path:
        return QStringLiteral("This path");
    case ContextScope::Kind::Run:
        return QStringLiteral("This run");
    }
    return {};
}

// A small label on a capsule of the hover wash.
class ReceiptBadge : public QWidget {
public:
    // A capsule label sized to its text, filled with the theme's hover colour.
    ReceiptBadge(const QString& text, const DeckTheme& theme)
        : m_theme(theme)
        , m_font(Brand::text(10, FontWeight::Semibold, false))
    {
        setText(text);
    }

    // Resizes only when the text changes. The width is the text's advance plus 16 and the height
    // is the line height plus 10, each rounded up. For example, an advance of 80.3 gives a width
    // of 97.
    void setText(const QString& text)
    {
        if (text == m_text)
            return;
        m_text = text;
        const QFontMetricsF metrics(m_font);
        setFixedSize(
            int(std::ceil(metrics.horizontalAdvance(text) + 16)), int(std::ceil(metrics.height() + 10)));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_theme.hover);
        // A radius of half the height makes both ends fully round.
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        painter.setFont(m_font);
        painter.setPen(m_theme.ink);
        painter.drawText(QRectF(rect()), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
    DeckTheme m_theme;
    QFont m_font;
};

} // namespace

// One item of the receipt on a rounded canvas box: its role and scope, its title
// leading to its card, why it was included, and its source passages.
class ContextPage::ItemBox : public QWidget {
public:
    // Lays out the role and scope on one line, then the title button, the reason and the sources.
    explicit ItemBox(const DeckTheme& theme)
        : m_theme(theme)
        , m_role(new SoftText(QString(), Brand::text(10, FontWeight::Bold, false), PageParts::accent(theme),
              SoftText::Lines::One))
        , m_scope(new SoftText(
              QString(), Brand::text(10, FontWeight::Regular, false), theme.muted, SoftText::Lines::One))
        , m_title(new SoftButton(SoftButton::Kind::Quiet, QString(), theme))
        , m_reason(new SoftText(QString(), Brand::text(12, FontWeight::Regular, false), theme.muted))
        , m_sources(
              PageParts::selectable(QString(), Brand::text(11, FontWeight::Regular, false), theme.muted))
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(14, 14, 14, 14);
        column->setSpacing(5);
        auto* top = new QHBoxLayout;
        top->addWidget(m_role);
        top->addStretch();
        top->addWidget(m_scope);
        column->addLayout(top);
        column->addWidget(m_title, 0, Qt::AlignLeft);
        column->addWidget(m_reason);
        column->addWidget(m_sources);
    }

    SoftButton* title() const { return m_title; }
    const std::optional<QUuid>& target() const { return m_target; }

    // A missing scope or an empty source list hides its line. The title is clickable only when the
    // item names a card. The box is shown explicitly because a pooled box may have been hidden by
    // an earlier, shorter receipt.
    void showItem(const ContextInclusion& item)
    {
        m_role->setText(PageHelpers::roleTitle(item.role));
        m_scope->setVisible(item.scope.has_value());
        if (item.scope)
            m_scope->setText(scopeWord(item.scope->kind));
        m_title->setLabel(item.title);
        m_title->setEnabled(item.cardID.has_value());
        m_target = item.cardID;
        m_reason->setText(item.reason);
        m_sources->setVisible(!item.sourceIDs.isEmpty());
        if (!item.sourceIDs.isEmpty())
            m_sources->setText(QStringLiteral("Source passages: ") + item.sourceIDs.join(u", "));
        setVisible(true);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(SmoothRect::path(QRectF(rect()), 10), m_theme.canvas);
    }

private:
    DeckTheme m_theme;
    SoftText* m_role;
    SoftText* m_scope;
    SoftButton* m_title;
    SoftText* m_reason;
    SoftText* m_sources;
    std::optional<QUuid> m_target;
};

// Builds the fixed widgets in top-to-bottom order. The receipt parts come from buildReceipt. The
// scope picker is left to showScope.
ContextPage::ContextPage(HarnessSheet& sheet, QWidget* parent)
    : HarnessPage(sheet, parent)
    , m_column(new QVBoxLayout(this))
    , m_bottom(new QWidget)
{
    const DeckTheme& theme = sheet.theme();
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(20);

    m_noCard = PageParts::explanation(
        QStringLiteral("Choose a card to inspect what the AI knows at that point."), theme);
    m_column->addWidget(m_noCard);
    m_heading = new QWidget;
    auto* heading = new QVBoxLayout(m_heading);
    heading->setContentsMargins(0, 0, 0, 0);
    heading->setSpacing(5);
    QFont refFont = Brand::text(10, FontWeight::Bold, false);
    refFont.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    m_headingRef = new SoftText(QString(), refFont, PageParts::accent(theme), SoftText::Lines::One);
    m_headingTitle = new SoftText(QString(), Brand::display(20), theme.ink);
    heading->addWidget(m_headingRef);
    heading->addWidget(m_headingTitle);
    m_column->addWidget(m_heading);

    m_preview = new SoftCheck(QStringLiteral("Preview the context for the next step"),
        Brand::text(12, FontWeight::Regular, false), theme);
    // The preview toggle starts from the sheet state and writes back to it. A refresh then swaps
    // between the recorded receipt and the live preview.
    m_preview->setChecked(sheet.state().previewContext);
    connect(m_preview, &QAbstractButton::toggled, this, [this](bool on) {
        m_sheet.state().previewContext = on;
        refresh();
    });
    m_column->addWidget(m_preview, 0, Qt::AlignLeft);

    m_receipt = new QWidget;
    auto* receipt = new QVBoxLayout(m_receipt);
    receipt->setContentsMargins(0, 0, 0, 0);
    receipt->setSpacing(20);
    buildReceipt(receipt);
    m_column->addWidget(m_receipt);
    m_why = PageParts::explanation(QString(), theme);
    m_column->addWidget(m_why);

    m_readContext = new SoftDisclosure(
        QStringLiteral("Read the current context"), Brand::text(12, FontWeight::Regular, false), theme);
    // Opening or closing the context text needs a refresh because the text comes from the same
    // compile as the preview.
    connect(m_readContext, &QAbstractButton::toggled, this, [this] { refresh(); });
    m_column->addWidget(m_readContext, 0, Qt::AlignLeft);
    m_contextText = PageParts::selectable(QString(), Brand::text(12, FontWeight::Regular, false), theme.ink);
    m_column->addWidget(m_contextText);

    auto* bottom = new QVBoxLayout(m_bottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(20);
    bottom->addWidget(new Hairline(theme.rule));
    bottom->addWidget(PageParts::section(QStringLiteral("Where this card applies"), theme));
    m_scopeRow = new QVBoxLayout;
    bottom->addLayout(m_scopeRow);
    bottom->addWidget(
        PageParts::explanation(QStringLiteral("Scope controls where a decision, ground rule, or rejected "
                                              "direction applies. Keeping a card still means considering "
                                              "it."),
            theme));

    m_revision = new QWidget;
    auto* revision = new QVBoxLayout(m_revision);
    revision->setContentsMargins(0, 0, 0, 0);
    revision->setSpacing(12);
    m_revise = new SoftButton(SoftButton::Kind::Secondary, QStringLiteral("Revise this choice"), theme);
    revision->addWidget(m_revise, 0, Qt::AlignLeft);
    m_revisionForm = new QWidget;
    auto* form = new QVBoxLayout(m_revisionForm);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(12);
    m_revisionTitle = new SoftTextField(QStringLiteral("New choice"), theme);
    m_revisionBody = new SoftTextEditor(theme, 80);
    m_saveRevision
        = new SoftButton(SoftButton::Kind::Secondary, QStringLiteral("Save revised choice"), theme);
    form->addWidget(m_revisionTitle);
    form->addWidget(
        PageParts::captioned(QStringLiteral("Explain the revised choice"), m_revisionBody, theme));
    form->addWidget(m_saveRevision, 0, Qt::AlignLeft);
    revision->addWidget(m_revisionForm);
    bottom->addWidget(m_revision);
    m_column->addWidget(m_bottom);

    // Saving is allowed only while the new title has non-blank text.
    connect(m_revisionTitle, &SoftTextField::textEdited, this, [this](const QString& text) {
        m_sheet.state().revisionTitle = text;
        m_saveRevision->setEnabled(!text.trimmed().isEmpty());
    });
    connect(m_revisionBody, &SoftTextEditor::textEdited, this,
        [this](const QString& text) { m_sheet.state().revisionBody = text; });
    // Each click first reloads the draft title and body from the card, then flips the form open or
    // closed.
    connect(m_revise, &QAbstractButton::clicked, this, [this] {
        HarnessSheet::State& state = m_sheet.state();
        if (const std::optional<Card> card = m_sheet.card()) {
            state.revisionTitle = card->title;
            state.revisionBody = card->body;
        }
        state.showRevision = !state.showRevision;
        m_revisionTitle->setText(state.revisionTitle);
        m_revisionBody->setText(state.revisionBody);
        refresh();
    });
    // Closes the form before asking the session to revise. The refresh that follows hides the form
    // whether or not a card and session were present.
    connect(m_saveRevision, &QAbstractButton::clicked, this, [this] {
        const std::optional<Card> card = m_sheet.card();
        HarnessSheet::State& state = m_sheet.state();
        state.showRevision = false;
        if (card && m_sheet.session())
            m_sheet.session()->thinking().reviseDecision(card->id, state.revisionTitle, state.revisionBody);
        refresh();
    });
}

// The session is dereferenced, so callers must have checked it exists. The cached packet is
// recompiled when it is absent or when the project revision or card ID differs. The returned
// reference stays valid until the next recompile.
const ContextPacket& ContextPage::preview(const QUuid& cardID) const
{
    const OpenDeck& session = *m_sheet.session();
    const qint64 revision = session.projectRevision();
    if (!m_previewCache || m_previewCache->revision != revision || m_previewCache->cardID != cardID)
        m_previewCache = Preview { revision, cardID, previewPacket(session.project(), cardID) };
    return m_previewCache->packet;
}

// Compiles a preview only when preview mode is on. Otherwise it falls back to the recorded
// receipts.
std::optional<ContextReceipt> ContextPage::receipt() const
{
    const std::optional<Card> card = m_sheet.card();
    if (!card || !m_sheet.session())
        return std::nullopt;
    return receiptWith(m_sheet.state().previewContext ? &preview(card->id) : nullptr);
}

// Checks four sources in order: the preview packet (when preview is on and a packet was given),
// then the card's own receipt, then its build's receipt, then none.
std::optional<ContextReceipt> ContextPage::receiptWith(const ContextPacket* packet) const
{
    const std::optional<Card> card = m_sheet.card();
    if (!card)
        return std::nullopt;
    if (m_sheet.state().previewContext && packet)
        return packet->receipt;
    if (card->contextReceipt)
        return *card->contextReceipt;
    if (card->build && card->build->contextReceipt)
        return *card->build->contextReceipt;
    return std::nullopt;
}

// Creates the receipt's fixed parts once. The item boxes and omission lines go into m_items and
// m_omissions later, as the pools grow.
void ContextPage::buildReceipt(QVBoxLayout* into)
{
    const DeckTheme& theme = m_sheet.theme();
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    m_badge = new ReceiptBadge(QString(), theme);
    row->addWidget(m_badge);
    m_tokens = new SoftText(
        QString(), Brand::text(11, FontWeight::Regular, false), theme.muted, SoftText::Lines::One);
    row->addWidget(m_tokens);
    row->addStretch();
    into->addWidget(line);
    m_overflow = PageParts::explanation(QStringLiteral("Binding material exceeds this step's budget. Your "
                                                       "rules and decisions were preserved."),
        theme);
    into->addWidget(m_overflow);
    m_requestTitle = PageParts::section(QStringLiteral("The request"), theme);
    into->addWidget(m_requestTitle);
    m_request = PageParts::selectable(QString(), Brand::text(13, FontWeight::Regular, false), theme.ink);
    into->addWidget(m_request);
    m_staleNote = PageParts::explanation(QString(), theme);
    into->addWidget(m_staleNote);
    m_items = new QVBoxLayout;
    m_items->setContentsMargins(0, 0, 0, 0);
    m_items->setSpacing(20);
    into->addLayout(m_items);
    m_omissionsTitle = PageParts::section(QStringLiteral("Left out of this step"), theme);
    into->addWidget(m_omissionsTitle);
    m_omissions = new QVBoxLayout;
    m_omissions->setContentsMargins(0, 0, 0, 0);
    m_omissions->setSpacing(20);
    into->addLayout(m_omissions);
}

// Grows the pool up to the index. For example, asking for index 3 with one box creates three more.
// Each new box's title button closes the panel and the card overlay, then reveals the target card.
ContextPage::ItemBox* ContextPage::itemBox(qsizetype index)
{
    while (m_itemBoxes.size() <= index) {
        auto* box = new ItemBox(m_sheet.theme());
        // The box pointer is captured, so the handler reads the box's current target when clicked,
        // not the target at creation.
        connect(box->title(), &QAbstractButton::clicked, this, [this, box] {
            OpenDeck* s = m_sheet.session();
            if (!s || !box->target())
                return;
            const QUuid target = *box->target();
            m_sheet.closePanel();
            s->overlays().closeCard();
            s->navigator().reveal(target, true);
        });
        m_items->addWidget(box);
        m_itemBoxes.append(box);
    }
    return m_itemBoxes[index];
}

// The same grow-on-demand pool as itemBox, used for the omission lines.
SoftText* ContextPage::omissionLine(qsizetype index)
{
    while (m_omissionLines.size() <= index) {
        auto* line
            = new SoftText(QString(), Brand::text(12, FontWeight::Regular, false), m_sheet.theme().muted);
        m_omissions->addWidget(line);
        m_omissionLines.append(line);
    }
    return m_omissionLines[index];
}

void ContextPage::refresh()
{
    const std::optional<Card> card = m_sheet.card();
    OpenDeck* session = m_sheet.session();
    // Everything except the no-card note needs both a card and a session.
    const bool shown = card && session;
    m_noCard->setVisible(!shown);
    for (QWidget* part :
        { m_heading, static_cast<QWidget*>(m_preview), static_cast<QWidget*>(m_readContext), m_bottom })
        part->setVisible(shown);
    // With nothing to show, the receipt, the explanation and the context text are hidden, and no
    // compile happens.
    if (!shown) {
        m_receipt->hide();
        m_why->hide();
        m_contextText->hide();
        return;
    }
    m_cardID = card->id;
    showHeading(*card);
    // The preview and the open context text show one compile.
    const ContextPacket* packet = nullptr;
    // Compiles only when the preview or the context text needs it. Otherwise the packet stays null
    // and receiptWith falls back to the recorded receipts.
    if (m_sheet.state().previewContext || m_readContext->isChecked())
        packet = &preview(card->id);
    const std::optional<ContextReceipt> receipt = receiptWith(packet);
    m_receipt->setVisible(receipt.has_value());
    // The explanation replaces the receipt when there is none. The text depends on whether the
    // card was brought from another project, was written by the user, or is an earlier card
    // without a receipt.
    m_why->setVisible(!receipt);
    if (receipt) {
        showReceipt(*receipt, *card);
    } else if (card->origin == CardOrigin::User && card->echo) {
        m_why->setText(QStringLiteral("Brought from “") + card->echo->projectName + QStringLiteral("”: “")
            + card->echo->cardTitle
            + QStringLiteral("”. Its earlier rules weren't imported. Preview the context to see how this "
                             "card applies here."));
    } else if (card->isUserAuthored()) {
        m_why->setText(
            QStringLiteral("You wrote this card. Preview the context to see what the next step will know."));
    } else {
        m_why->setText(QStringLiteral("This earlier card has no recorded receipt. Preview the next step to "
                                      "inspect its current context."));
    }
    m_contextText->setVisible(m_readContext->isChecked());
    // The packet is non-null here, because a checked disclosure made the compile above happen.
    if (m_readContext->isChecked())
        m_contextText->setText(packet->text);

    showScope(*card);
    // Only decided cards and ground rules offer the revision controls.
    const bool revisable = card->decided || card->isGroundRule();
    m_revision->setVisible(revisable);
    m_revisionForm->setVisible(revisable && m_sheet.state().showRevision);
    // Re-checks Save against the stored draft title, which may have changed through the revise
    // button.
    m_saveRevision->setEnabled(!m_sheet.state().revisionTitle.trimmed().isEmpty());
}

void ContextPage::showHeading(const Card& card)
{
    m_headingRef->setText(card.ref().toUpper());
    m_headingTitle->setText(card.title);
}

void ContextPage::showScope(const Card& card)
{
    // The picker is made again only when the run's choice comes or goes.
    const bool hasRun = card.isBuild();
    // The picker is null on the first call. When it is rebuilt, the old one is deleted before the
    // new one joins the row.
    if (!m_scope || hasRun != m_scopeHasRun) {
        delete m_scope;
        SoftOptions options { { int(ContextScope::Kind::Deck), QStringLiteral("This deck"), std::nullopt },
            { int(ContextScope::Kind::Path), QStringLiteral("This path, from here"), std::nullopt } };
        if (hasRun)
            options.append({ int(ContextScope::Kind::Run), QStringLiteral("This run"), std::nullopt });
        m_scope = new SoftSegmented(options, m_sheet.theme(), false);
        m_scope->setAccessibleName(QStringLiteral("Scope"));
        // Deck scope uses the shared deck value. Path and Run scopes are tied to the card ID held
        // when the choice is made.
        connect(m_scope, &SoftSegmented::chosen, this, [this](const QVariant& value) {
            const auto kind = ContextScope::Kind(value.toInt());
            const QUuid id = m_cardID;
            if (OpenDeck* s = m_sheet.session())
                s->thinking().setContextScope(
                    kind == ContextScope::Kind::Deck ? ContextScope::deck() : ContextScope { kind, id }, id);
        });
        m_scopeRow->addWidget(m_scope, 0, Qt::AlignLeft);
        m_scopeHasRun = hasRun;
    }
    // A card with no stored scope shows Deck selected.
    m_scope->setSelection(int(card.contextScope.value_or(ContextScope::deck()).kind));
}

void ContextPage::showReceipt(const ContextReceipt& shown, const Card& card)
{
    // m_badge is stored as a plain widget, so it is cast back to reach setText. The label says
    // whether the receipt is a live preview or a recorded one.
    static_cast<ReceiptBadge*>(m_badge)->setText(m_sheet.state().previewContext
            ? QStringLiteral("Current preview")
            : QStringLiteral("Recorded when generated"));
    m_tokens->setText(PageHelpers::tokenLine(shown.estimatedTokens, shown.tokenBudget));
    m_overflow->setVisible(shown.overflow);
    // The request section appears only when the receipt carries a non-empty request.
    const bool asked = shown.currentRequest && !shown.currentRequest->isEmpty();
    m_requestTitle->setVisible(asked);
    m_request->setVisible(asked);
    if (asked)
        m_request->setText(*shown.currentRequest);
    const std::optional<QString> note
        = PageHelpers::staleNote(shown, card, m_sheet.session()->project(), m_sheet.state().previewContext);
    m_staleNote->setVisible(note.has_value());
    if (note)
        m_staleNote->setText(*note);
    // Fills one pooled box per included item, then hides the rest. For example, five boxes and
    // three items leave boxes 3 and 4 hidden.
    for (qsizetype i = 0; i < shown.included.size(); ++i)
        itemBox(i)->showItem(shown.included[i]);
    for (qsizetype i = shown.included.size(); i < m_itemBoxes.size(); ++i)
        m_itemBoxes[i]->hide();
    m_omissionsTitle->setVisible(!shown.omissions.isEmpty());
    for (qsizetype i = 0; i < shown.omissions.size(); ++i) {
        SoftText* line = omissionLine(i);
        line->setText(shown.omissions[i].title + QStringLiteral(" — ") + shown.omissions[i].reason);
        // Shown explicitly because a line hidden by an earlier, shorter receipt stays hidden
        // otherwise.
        line->show();
    }
    for (qsizetype i = shown.omissions.size(); i < m_omissionLines.size(); ++i)
        m_omissionLines[i]->hide();
}

} // namespace qh
