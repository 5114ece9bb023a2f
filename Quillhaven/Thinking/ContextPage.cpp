#include "Thinking/ContextPage.h"

#include "Context/ContextCompiler.h"
#include "Controls/SoftButton.h"
#include "Controls/SoftCheck.h"
#include "Controls/SoftDisclosure.h"
#include "Controls/SoftSegmented.h"
#include "Controls/SoftText.h"
#include "Controls/SoftTextEditor.h"
#include "Controls/SoftTextField.h"
#include "Design/Brand.h"
#include "Design/SmoothRect.h"
#include "Session/ProjectSession.h"
#include "Thinking/HarnessSheet.h"
#include "Thinking/PageHelpers.h"
#include "Thinking/PageParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace qh {

namespace {

ContextPacket previewPacket(const Project& project, const QUuid& cardID)
{
    ContextRequest request;
    request.operation = ContextOperation::Explore;
    request.cardID = cardID;
    request.budget = 8000;
    return ContextCompiler::compile(project, request);
}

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
class Badge : public QWidget {
public:
    Badge(const QString& text, const DeckTheme& theme)
        : m_text(text)
        , m_theme(theme)
        , m_font(Brand::text(10, FontWeight::Semibold, false))
    {
        const QFontMetricsF metrics(m_font);
        setFixedSize(
            int(std::ceil(metrics.horizontalAdvance(text) + 16)), int(std::ceil(metrics.height() + 10)));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_theme.hover);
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

// One item of the receipt on a rounded canvas box.
class InclusionBox : public QWidget {
public:
    explicit InclusionBox(const DeckTheme& theme)
        : m_theme(theme)
    {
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
};

} // namespace

ContextPage::ContextPage(HarnessSheet& sheet, QWidget* parent)
    : HarnessPage(sheet, parent)
    , m_column(new QVBoxLayout(this))
    , m_top(new QVBoxLayout)
    , m_bottom(new QWidget)
{
    const DeckTheme& theme = sheet.theme();
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(20);
    m_top->setContentsMargins(0, 0, 0, 0);
    m_top->setSpacing(20);
    m_column->addLayout(m_top);

    m_preview = new SoftCheck(QStringLiteral("Preview the context for the next step"),
        Brand::text(12, FontWeight::Regular, false), theme);
    m_preview->setParent(this);
    m_preview->setChecked(sheet.state().previewContext);
    connect(m_preview, &QAbstractButton::toggled, this, [this](bool on) {
        m_sheet.state().previewContext = on;
        refresh();
    });
    m_readContext = new SoftDisclosure(
        QStringLiteral("Read the current context"), Brand::text(12, FontWeight::Regular, false), theme, this);
    connect(m_readContext, &QAbstractButton::toggled, this, [this] { refresh(); });

    auto* bottom = new QVBoxLayout(m_bottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(20);
    auto* divider = new QWidget;
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette rule = divider->palette();
    rule.setColor(QPalette::Window, theme.rule);
    divider->setPalette(rule);
    bottom->addWidget(divider);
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

    connect(m_revisionTitle, &SoftTextField::textEdited, this, [this](const QString& text) {
        m_sheet.state().revisionTitle = text;
        m_saveRevision->setEnabled(!text.trimmed().isEmpty());
    });
    connect(m_revisionBody, &SoftTextEditor::textEdited, this,
        [this](const QString& text) { m_sheet.state().revisionBody = text; });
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
    connect(m_saveRevision, &QAbstractButton::clicked, this, [this] {
        const std::optional<Card> card = m_sheet.card();
        HarnessSheet::State& state = m_sheet.state();
        state.showRevision = false;
        if (card && m_sheet.session())
            m_sheet.session()->reviseDecision(card->id, state.revisionTitle, state.revisionBody);
        refresh();
    });
}

std::optional<ContextReceipt> ContextPage::receipt() const
{
    const std::optional<Card> card = m_sheet.card();
    if (!card || !m_sheet.session())
        return std::nullopt;
    return receiptWith(m_sheet.state().previewContext
            ? std::optional(previewPacket(m_sheet.session()->project(), card->id))
            : std::nullopt);
}

std::optional<ContextReceipt> ContextPage::receiptWith(const std::optional<ContextPacket>& preview) const
{
    const std::optional<Card> card = m_sheet.card();
    if (!card)
        return std::nullopt;
    if (m_sheet.state().previewContext && preview)
        return preview->receipt;
    if (card->contextReceipt)
        return *card->contextReceipt;
    if (card->build && card->build->contextReceipt)
        return *card->build->contextReceipt;
    return std::nullopt;
}

void ContextPage::refresh()
{
    const DeckTheme& theme = m_sheet.theme();
    m_top->removeWidget(m_preview);
    m_top->removeWidget(m_readContext);
    m_preview->setParent(this);
    m_readContext->setParent(this);
    PageParts::clear(m_top);
    const std::optional<Card> card = m_sheet.card();
    ProjectSession* session = m_sheet.session();
    if (!card || !session) {
        m_preview->hide();
        m_readContext->hide();
        m_bottom->hide();
        m_top->addWidget(PageParts::explanation(
            QStringLiteral("Choose a card to inspect what the AI knows at that point."), theme));
        return;
    }
    m_top->addWidget(PageParts::cardHeading(*card, theme));
    m_top->addWidget(m_preview, 0, Qt::AlignLeft);
    m_preview->show();
    // The preview and the open context text show one compile.
    std::optional<ContextPacket> preview;
    if (m_sheet.state().previewContext || m_readContext->isChecked())
        preview = previewPacket(session->project(), card->id);
    if (const std::optional<ContextReceipt> shown = receiptWith(preview)) {
        fillReceipt(m_top, *shown);
    } else {
        QString why;
        if (card->origin == CardOrigin::User && card->echo)
            why = QStringLiteral("Brought from “") + card->echo->projectName + QStringLiteral("”: “")
                + card->echo->cardTitle
                + QStringLiteral(
                    "”. Its earlier rules weren't imported. Preview the context to see how this card "
                    "applies here.");
        else if (card->isUserAuthored())
            why = QStringLiteral(
                "You wrote this card. Preview the context to see what the next step will know.");
        else
            why = QStringLiteral("This earlier card has no recorded receipt. Preview the next step to "
                                 "inspect its current context.");
        m_top->addWidget(PageParts::explanation(why, theme));
    }
    m_top->addWidget(m_readContext, 0, Qt::AlignLeft);
    m_readContext->show();
    if (m_readContext->isChecked()) {
        QLabel* text
            = PageParts::selectable(preview->text, Brand::text(12, FontWeight::Regular, false), theme.ink);
        text->setContentsMargins(0, 8, 0, 0);
        m_top->addWidget(text);
    }

    // Scope: rebuilt so that the choices follow the card.
    m_bottom->show();
    while (QLayoutItem* item = m_scopeRow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    SoftOptions options { { int(ContextScope::Kind::Deck), QStringLiteral("This deck"), std::nullopt },
        { int(ContextScope::Kind::Path), QStringLiteral("This path, from here"), std::nullopt } };
    if (card->isBuild())
        options.append({ int(ContextScope::Kind::Run), QStringLiteral("This run"), std::nullopt });
    auto* picker = new SoftSegmented(options, theme, false);
    picker->setAccessibleName(QStringLiteral("Scope"));
    picker->setSelection(int(card->contextScope.value_or(ContextScope::deck()).kind));
    const QUuid id = card->id;
    connect(picker, &SoftSegmented::chosen, this, [this, id](const QVariant& value) {
        const auto kind = ContextScope::Kind(value.toInt());
        if (ProjectSession* s = m_sheet.session())
            s->setContextScope(
                kind == ContextScope::Kind::Deck ? ContextScope::deck() : ContextScope { kind, id }, id);
    });
    m_scopeRow->addWidget(picker, 0, Qt::AlignLeft);

    const bool revisable = card->decided || card->isGroundRule();
    m_revision->setVisible(revisable);
    m_revisionForm->setVisible(revisable && m_sheet.state().showRevision);
    m_saveRevision->setEnabled(!m_sheet.state().revisionTitle.trimmed().isEmpty());
}

void ContextPage::fillReceipt(QVBoxLayout* into, const ContextReceipt& shown)
{
    const DeckTheme& theme = m_sheet.theme();
    const std::optional<Card> card = m_sheet.card();
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new Badge(m_sheet.state().previewContext ? QStringLiteral("Current preview")
                                                            : QStringLiteral("Recorded when generated"),
        theme));
    row->addWidget(new SoftText(PageHelpers::tokenLine(shown.estimatedTokens, shown.tokenBudget),
        Brand::text(11, FontWeight::Regular, false), theme.muted, SoftText::Lines::One));
    row->addStretch();
    into->addWidget(line);
    if (shown.overflow)
        into->addWidget(
            PageParts::explanation(QStringLiteral("Binding material exceeds this step's budget. Your "
                                                  "rules and decisions were preserved."),
                theme));
    if (shown.currentRequest && !shown.currentRequest->isEmpty()) {
        into->addWidget(PageParts::section(QStringLiteral("The request"), theme));
        into->addWidget(PageParts::selectable(
            *shown.currentRequest, Brand::text(13, FontWeight::Regular, false), theme.ink));
    }
    if (card && m_sheet.session()) {
        if (const std::optional<QString> note
            = PageHelpers::staleNote(shown, *card, m_sheet.session()->project()))
            into->addWidget(PageParts::explanation(*note, theme));
    }
    for (const ContextInclusion& item : shown.included) {
        auto* box = new InclusionBox(theme);
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(14, 14, 14, 14);
        column->setSpacing(5);
        auto* top = new QHBoxLayout;
        top->addWidget(new SoftText(PageHelpers::roleTitle(item.role),
            Brand::text(10, FontWeight::Bold, false), PageParts::accent(theme), SoftText::Lines::One));
        top->addStretch();
        if (item.scope)
            top->addWidget(new SoftText(scopeWord(item.scope->kind),
                Brand::text(10, FontWeight::Regular, false), theme.muted, SoftText::Lines::One));
        column->addLayout(top);
        auto* title = new SoftButton(SoftButton::Kind::Quiet, item.title, theme);
        title->setEnabled(item.cardID.has_value());
        if (item.cardID) {
            const QUuid target = *item.cardID;
            connect(title, &QAbstractButton::clicked, this, [this, target] {
                ProjectSession* s = m_sheet.session();
                if (!s)
                    return;
                m_sheet.closePanel();
                s->closeCard();
                s->reveal(target, true);
            });
        }
        column->addWidget(title, 0, Qt::AlignLeft);
        column->addWidget(
            new SoftText(item.reason, Brand::text(12, FontWeight::Regular, false), theme.muted));
        if (!item.sourceIDs.isEmpty())
            column->addWidget(
                PageParts::selectable(QStringLiteral("Source passages: ") + item.sourceIDs.join(u", "),
                    Brand::text(11, FontWeight::Regular, false), theme.muted));
        into->addWidget(box);
    }
    if (!shown.omissions.isEmpty()) {
        into->addWidget(PageParts::section(QStringLiteral("Left out of this step"), theme));
        for (const ContextOmission& omission : shown.omissions)
            into->addWidget(new SoftText(omission.title + QStringLiteral(" — ") + omission.reason,
                Brand::text(12, FontWeight::Regular, false), theme.muted));
    }
}

} // namespace qh
