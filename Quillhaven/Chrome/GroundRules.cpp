/*
 * Edits a project's ground rules as a local draft. m_text holds what is typed, m_baseline holds
 * the rules the draft last agreed with, m_seenRules holds the project's rules at the last look,
 * and m_draftProjectID records which project the draft came from. load adopts the project's rules.
 * followDeck, on every projectChanged, either reloads after a project switch or adopts outside
 * changes only while the draft is unedited. save writes the trimmed draft through the session's
 * edits and asks the session to save at once. refresh recomputes the button's enabled state and
 * the painted status after each of these steps.
 */
#include "Chrome/GroundRules.h"

#include "App/AppModel.h"
#include "Controls/SoftButton.h"
#include "Controls/ThoughtField.h"
#include "Design/Brand/Brand.h"
#include "Design/Brand/Chrome.h"
#include "Design/Paint/ToolSymbol.h"
#include "Session/ProjectSession.h"
#include "Session/SessionEdits.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace qh {

namespace {

// Shared by the status line and the footnote so the two match.
QFont rulesSmallFont()
{
    return Brand::text(10.5, FontWeight::Regular, false);
}

// The status beside the button: a symbol where it has one, then its words.
class RulesStatus : public QWidget {
public:
    explicit RulesStatus(QWidget* parent)
        : QWidget(parent)
    {
        setFont(rulesSmallFont());
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // updateGeometry is needed because the size hint's width depends on the status words and on
    // whether a symbol is shown.
    void display(GroundRules::Status status, const DeckTheme& theme)
    {
        m_status = status;
        m_theme = theme;
        setAccessibleName(GroundRules::statusText(status));
        updateGeometry();
        update();
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        // The symbol takes its side plus a 4px gap. With no symbol it takes nothing, so the words
        // start at x = 0.
        const qreal symbol = symbolName().isEmpty() ? 0 : ToolSymbol::side(font().pointSizeF()) + 4;
        return { int(std::ceil(symbol + metrics.horizontalAdvance(GroundRules::statusText(m_status)))),
            int(std::ceil(metrics.height())) };
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Only a failed save gets copper, picked by the theme's isDark. Every other status uses
        // the placeholder colour.
        const QColor color = m_status == GroundRules::Status::CouldntSave
            ? (m_theme.isDark ? Brand::copperHi : Brand::copperDeep)
            : palette().color(QPalette::PlaceholderText);
        qreal x = 0;
        const QString symbol = symbolName();
        if (!symbol.isEmpty()) {
            const qreal side = ToolSymbol::side(font().pointSizeF());
            ToolSymbol::paint(
                painter, symbol, QRectF(0, (height() - side) / 2, side, side), font().pointSizeF(), color);
            x = side + 4;
        }
        painter.setPen(color);
        painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter,
            GroundRules::statusText(m_status));
    }

private:
    // Unsaved and NoRules have no symbol.
    QString symbolName() const
    {
        switch (m_status) {
        case GroundRules::Status::CouldntSave:
            return QStringLiteral("exclamationmark.circle");
        case GroundRules::Status::Saved:
            return QStringLiteral("checkmark");
        default:
            return {};
        }
    }

    // Shows NoRules until the first display call.
    GroundRules::Status m_status = GroundRules::Status::NoRules;
    DeckTheme m_theme;
};

} // namespace

GroundRules::GroundRules(AppModel& app, ProjectSession& session, const DeckTheme& theme, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_session(&session)
    , m_theme(theme)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(6);
    m_heading = new QLabel(QStringLiteral("Ground rules for this project"), this);
    m_heading->setFont(Chrome::small());
    m_heading->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(m_heading);

    m_field = new ThoughtField(this);
    m_field->setFont(Brand::text(12.5, FontWeight::Regular, false));
    m_field->setPlaceholder(QStringLiteral("e.g. No apps. Budget under $500. Must work for renters."));
    m_field->setAccessibleName(QStringLiteral("Ground rules for this project"));
    m_field->setAccessibleDescription(
        QStringLiteral("Enter rules for every path in this project, then save them"));
    m_field->setMaxLines(4);
    m_field->setFocusOnShow(false);
    // Each keystroke updates the draft and recomputes the button and status.
    connect(m_field, &ThoughtField::textEdited, this, [this](const QString& text) {
        m_text = text;
        refresh();
    });
    // Return and the button share one path into save.
    connect(m_field, &ThoughtField::submitted, this, &GroundRules::save);
    auto* padded = new QVBoxLayout;
    padded->setContentsMargins(0, 5, 0, 5);
    padded->addWidget(m_field);
    layout->addLayout(padded);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    m_button = new SoftButton(SoftButton::Kind::Primary, QStringLiteral("Save rules"), theme, this);
    connect(m_button, &QAbstractButton::clicked, this, &GroundRules::save);
    row->addWidget(m_button);
    m_status = new RulesStatus(this);
    row->addWidget(m_status, 1);
    layout->addLayout(row);

    m_footnote = new QLabel(QStringLiteral("Quillhaven keeps these in mind for every card."), this);
    m_footnote->setFont(rulesSmallFont());
    layout->addWidget(m_footnote);

    // A save error appearing or clearing only needs the button and status recomputed. A project
    // change may also replace the draft.
    connect(&session, &ProjectSession::projectChanged, this, &GroundRules::followDeck);
    connect(&session, &ProjectSession::saveErrorChanged, this, &GroundRules::refresh);
    // Runs last because refresh uses m_button and m_status.
    load();
}

void GroundRules::setText(const QString& text)
{
    m_text = text;
    m_field->setText(text);
    refresh();
}

// Unlike setText, this does not refresh. Each caller here refreshes afterwards.
void GroundRules::showText(const QString& text)
{
    m_text = text;
    m_field->setText(text);
}

// The baseline and seen rules both take the project's text as it is, untrimmed.
void GroundRules::load()
{
    if (!m_session)
        return;
    const Project& deck = m_session->project();
    m_draftProjectID = deck.id;
    m_seenRules = deck.constraints;
    showText(deck.constraints);
    m_baseline = deck.constraints;
    refresh();
}

void GroundRules::followDeck()
{
    if (!m_session)
        return;
    const Project& deck = m_session->project();
    // With no draft yet, or after a switch to another project, the old draft is dropped and the
    // new project's rules are loaded.
    if (!m_draftProjectID || deck.id != *m_draftProjectID) {
        load();
        return;
    }
    // Example: the baseline is "A". If the person typed "A ", which trims to "A", an outside
    // change to "C" replaces the draft. If they typed "B", the draft stays. In both cases the
    // baseline moves to "C".
    if (deck.constraints != m_seenRules) {
        m_seenRules = deck.constraints;
        // The person's own edits outlive a change from elsewhere.
        if (m_text.trimmed() == m_baseline)
            showText(deck.constraints);
        m_baseline = deck.constraints;
    }
    refresh();
}

void GroundRules::save()
{
    // Does nothing unless the session still exists and still holds the project the draft came
    // from.
    if (!m_session || !m_draftProjectID || m_session->project().id != *m_draftProjectID)
        return;
    // Only into the deck the application still has open: after a switch the draft belongs
    // to no deck.
    const ProjectSession* open = m_app.session();
    if (open != m_session || open->project().id != *m_draftProjectID)
        return;
    const QString trimmed = m_text.trimmed();
    // An unchanged draft records no edit but still goes on to save, which lets the button retry a
    // failed save.
    if (trimmed != m_session->project().constraints)
        m_session->edits().setGroundRules(trimmed);
    // A copy of the raw draft, so the callback can tell whether anything was typed while the save
    // ran.
    const QString sent = m_text;
    // Lets the callback notice that this widget has been destroyed.
    QPointer<GroundRules> self(this);
    m_session->saveNowThen([self, sent, trimmed](bool saved) {
        // On failure the draft and baseline stay as they are. The status follows the session's
        // saveErrorChanged signal.
        if (!self || !saved)
            return;
        // Text typed while the save was away stays.
        if (self->m_text == sent)
            self->showText(trimmed);
        self->m_baseline = trimmed;
        self->refresh();
    });
    // Refreshes now, without waiting for the save to finish.
    refresh();
}

bool GroundRules::hasChanges() const
{
    // With no session there is never a change.
    return m_session && m_text.trimmed() != m_session->project().constraints;
}

GroundRules::Status GroundRules::status() const
{
    // A save error outranks everything. For example, saved rules "X" with an error still pending
    // show "Couldn't save".
    if (m_session && m_session->saveError())
        return Status::CouldntSave;
    if (hasChanges())
        return Status::Unsaved;
    // Saved means a non-empty draft that matches the deck. An empty draft that matches shows "No
    // rules yet".
    if (!m_text.trimmed().isEmpty())
        return Status::Saved;
    return Status::NoRules;
}

bool GroundRules::canSave() const
{
    // When the session reports saveBlockedByDesign, the button is disabled even with changes
    // pending.
    if (!m_session || m_session->saveBlockedByDesign())
        return false;
    // A pending save error enables the button without any edits, so it can retry.
    return hasChanges() || m_session->saveError();
}

QString GroundRules::statusText(Status status)
{
    switch (status) {
    case Status::CouldntSave:
        return QStringLiteral("Couldn't save");
    case Status::Unsaved:
        return QStringLiteral("Unsaved changes");
    case Status::Saved:
        return QStringLiteral("Saved");
    case Status::NoRules:
        // NoRules leaves the switch and falls to the same words used for any value not listed.
        break;
    }
    return QStringLiteral("No rules yet");
}

void GroundRules::refresh()
{
    m_button->setEnabled(canSave());
    // m_status is created as a RulesStatus in the constructor, and this cast depends on that.
    static_cast<RulesStatus*>(m_status)->display(status(), m_theme);
}

void GroundRules::setTheme(const DeckTheme& theme)
{
    m_theme = theme;
    m_button->setTheme(theme);
    refresh();
}

void GroundRules::hideEvent(QHideEvent* event)
{
    // The popover closing stores the draft; a window being minimised does not.
    if (!event->spontaneous())
        save();
    QWidget::hideEvent(event);
}

void GroundRules::changeEvent(QEvent* event)
{
    // The colours are derived from the widget's own palette, so they are rebuilt each time that
    // palette changes.
    if (event->type() == QEvent::PaletteChange) {
        // Tertiary: the popover's ink, fainter than its secondary text.
        QPalette faint = m_footnote->palette();
        QColor ink = palette().color(QPalette::WindowText);
        // The footnote uses the window text colour at 35% opacity.
        ink.setAlphaF(0.35);
        faint.setColor(QPalette::WindowText, ink);
        m_footnote->setPalette(faint);
        m_field->setColor(palette().color(QPalette::WindowText));
        m_field->setPlaceholderColor(palette().color(QPalette::PlaceholderText));
        m_field->setCaretColor(palette().color(QPalette::WindowText));
    }
    QWidget::changeEvent(event);
}

} // namespace qh
