/*
 * Builds and keeps current the back of an open card. The constructor stacks a header with a turn
 * control, the card's words, a stances section (chips, set-aside reason, explanation), notes,
 * provenance and an action row, then calls refresh(). refresh() re-reads the card and rebuilds
 * each part only when it differs from what was last shown, using the remembered stances,
 * provenance lines, actions and words state. Typing writes the OpenedCard's edit buffers, and when
 * a session exists it also passes notes and reason to the session's edits. Chips and action
 * buttons run catalogue commands by card id, and perform() first decides whether the open card
 * closes, turns or stays.
 */
#include "OpenCard/OpenCardBack.h"

#include "Composer/TextAction.h"
#include "Controls/ThoughtField.h"
#include "Design/Brand/Brand.h"
#include "Design/Brand/Chrome.h"
#include "Design/Paint/FlowRow.h"
#include "Faces/CardPaper.h"
#include "Faces/SuitBadge.h"
#include "OpenCard/OpenCardText.h"
#include "OpenCard/OpenedCard.h"
#include "OpenCard/Provenance.h"
#include "OpenCard/StanceChip.h"
#include "Session/CommandCatalogue.h"
#include "Session/ProjectSession.h"
#include "Session/SessionEdits.h"
#include "Session/SessionNavigator.h"
#include "Session/SessionOverlays.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

#include <cmath>

namespace qh {

namespace {

// The back's texts can be selected and copied.
QLabel* backLabelOf(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    return OpenCardText::label(text, font, color, parent, true);
}

// Styles a ThoughtField for the back: muted placeholder, ink caret, 10-point margins, and the
// theme's hover colour as the Base ground. Focus on show is off, so showing the back takes no
// focus; rebuildWords turns it on for its title fields.
ThoughtField* backTextField(const QString& placeholder, const QFont& font, const QColor& ink,
    const DeckTheme& theme, int maxLines, QWidget* parent)
{
    auto* field = new ThoughtField(parent);
    field->setPlaceholder(placeholder);
    field->setFont(font);
    field->setColor(ink);
    field->setPlaceholderColor(theme.muted);
    field->setCaretColor(theme.ink);
    field->setMaxLines(maxLines);
    field->setFocusOnShow(false);
    field->setContentsMargins(10, 10, 10, 10);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, theme.hover);
    field->setPalette(palette);
    return field;
}

// The marks the back's chips set, in their order.
constexpr CommandID stanceCommands[]
    = { CommandID::Keep, CommandID::Decision, CommandID::GroundRule, CommandID::SetAside };

// The command of the list each action row gives; none for editing, which the back does itself.
std::optional<CommandID> commandOf(OpenCardBack::Action::Kind kind)
{
    using K = OpenCardBack::Action::Kind;
    // Edit maps to no command, so perform() stops after toggling. actions() never passes Edit to
    // its command lambda, because that lambda dereferences the optional this returns.
    switch (kind) {
    case K::Edit:
        break;
    case K::Reply:
        return CommandID::Reply;
    case K::AddDoor:
        return CommandID::OwnDoor;
    case K::NewDoors:
        return CommandID::DealDifferentDoors;
    case K::DeepDoors:
        return CommandID::ThinkHarder;
    case K::LookUp:
        return CommandID::LookUp;
    case K::Collapse:
        return CommandID::Branch;
    case K::Copy:
        return CommandID::CopyText;
    case K::Delete:
        return CommandID::Delete;
    }
    // Edit's break lands here, giving the empty result.
    return std::nullopt;
}

} // namespace

// Rows come in a fixed order: Edit, then Reply and AddDoor, then the non-root extras, Collapse
// when a child exists, Copy, and Delete for a non-root card. For example, a root card with one
// child gives five rows: Edit, Reply, AddDoor, Collapse, Copy.
QList<OpenCardBack::Action> OpenCardBack::actions(const Card& card, const Project& project, bool editing)
{
    using K = Action::Kind;
    const bool root = card.origin == CardOrigin::Root;
    QList<Action> out;
    // A row of the command list, worded for the open card.
    const auto command = [&out, &card](K kind) {
        // The title is asked for the open-card place together with whether the command is on for
        // this card, so a toggling command can read differently in each state.
        const Command& listed = CommandCatalogue::of(*commandOf(kind));
        out.append({ kind, listed.title(CommandPlace::OpenCard, listed.isOn(card)) });
    };
    // Edit is the only row that can be emphasized, and only while editing, when it also reads
    // "Done editing".
    out.append({ K::Edit, editing ? QStringLiteral("Done editing") : QStringLiteral("Edit text"), editing });
    command(K::Reply);
    command(K::AddDoor);
    if (!root) {
        command(K::NewDoors);
        command(K::DeepDoors);
        command(K::LookUp);
    }
    // Only whether a child exists: one pass that stops at the first, nothing sorted or copied.
    bool parent = false;
    // A linear scan over every card in the project, stopping at the first whose parent is this
    // card.
    for (const Card& other : project.cards) {
        if (other.parentID == card.id) {
            parent = true;
            break;
        }
    }
    if (parent)
        command(K::Collapse);
    command(K::Copy);
    if (!root)
        command(K::Delete);
    return out;
}

// A root card gets no stances, so rebuildChips hides the chip row. The order follows
// stanceCommands, and rebuildChips pairs chip i with stanceCommands[i].
QList<OpenCardBack::Stance> OpenCardBack::stances(const Card& card)
{
    if (card.origin == CardOrigin::Root)
        return {};
    QList<Stance> list;
    for (CommandID id : stanceCommands) {
        const Command& command = CommandCatalogue::of(id);
        list.append({ command.title(CommandPlace::OpenCard), command.hint, command.checked(card) });
    }
    return list;
}

// The checks run in priority order: ground rule, set aside, decision, kept; a card with several
// marks gets the first line that matches. For example, a set-aside card with the reason "too slow"
// reads "…steer back here, and why.", while an empty reason ends at "here.".
QString OpenCardBack::stanceExplanation(const Card& card, const QString& reason)
{
    if (card.isGroundRule())
        return QStringLiteral("A ground rule. Every new card is told never to violate it.");
    if (card.isSetAside())
        return QStringLiteral("Set aside. New cards are told not to steer back here")
            + (reason.isEmpty() ? QString() : QStringLiteral(", and why")) + QStringLiteral(".");
    if (card.decided)
        return QStringLiteral("A decision. New cards build on it rather than relitigating it.");
    if (card.kept)
        return QStringLiteral("Kept. New cards treat it as something that matters to you.");
    return QStringLiteral("These change what Quillhaven is told when it deals new cards.");
}

OpenCardBack::OpenCardBack(OpenedCard& opened)
    : m_opened(opened)
{
    const DeckTheme& theme = opened.theme();
    m_column = new QVBoxLayout(this);
    m_column->setSpacing(0);
    m_column->setContentsMargins(0, 0, 0, 0);

    auto* header = new QHBoxLayout;
    QFont kicker = theme.kicker.font();
    kicker.setLetterSpacing(QFont::AbsoluteSpacing, 1.3);
    auto* backLabel = backLabelOf(QStringLiteral("BACK OF CARD"), kicker, theme.muted, this);
    backLabel->setTextInteractionFlags(Qt::NoTextInteraction);
    header->addWidget(backLabel);
    header->addStretch(1);
    auto* turn = new TextAction(QStringLiteral("Turn over"), theme, false, this);
    turn->setAccessibleName(QStringLiteral("Turn card over"));
    // Turning goes through the OpenedCard, which owns which face is showing.
    connect(turn, &QAbstractButton::clicked, this, [this] { m_opened.turn(PanelState::OpenSide::Front); });
    header->addWidget(turn);
    // The paper's suit badge sits in the top trailing corner, further in on a kept card's
    // fold: the turn control keeps clear of it rather than running under it.
    if (CardPaper { FaceData(opened.card()), theme }.showsBadge())
        header->setContentsMargins(
            0, 0, int(std::ceil(SuitBadge::side + 14 + 0.65 * 18 + 4 - OpenedCard::facePadding)), 0);
    m_column->addLayout(header);
    m_column->addSpacing(10);

    // Holds either a read-only title label or the edit fields; rebuildWords empties and refills
    // its layout.
    m_words = new QWidget(this);
    new QVBoxLayout(m_words);
    m_words->layout()->setContentsMargins(0, 0, 0, 0);
    m_column->addWidget(m_words);

    // What this card is: chips, the reason, the explanation.
    auto* stancesBox = new QWidget(this);
    auto* stancesColumn = new QVBoxLayout(stancesBox);
    stancesColumn->setContentsMargins(0, 0, 0, 0);
    stancesColumn->setSpacing(10);
    m_chips = new QWidget(stancesBox);
    auto* chipRow = new QHBoxLayout(m_chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(6);
    stancesColumn->addWidget(m_chips);
    FontSpec reasonFont = theme.bodyFont;
    reasonFont.size = 13.5;
    reasonFont.italic = true;
    // Holds up to 3 lines and starts from the shared reason buffer. refresh() shows it only while
    // the card is set aside.
    m_reason = backTextField(QStringLiteral("Why? (optional \u2014 e.g. too much effort for the user)"),
        reasonFont.font(), theme.ink, theme, 3, stancesBox);
    m_reason->setText(opened.edits().reason);
    // On each keystroke the buffer and the session both update. The explanation is recomputed so
    // that ", and why" follows whether the reason is empty.
    connect(m_reason, &ThoughtField::textEdited, this, [this](const QString& text) {
        m_opened.edits().reason = text;
        if (ProjectSession* session = m_opened.session())
            session->edits().updateSetAsideReason(m_opened.card().id, text);
        m_explanation->setText(stanceExplanation(m_opened.card(), m_opened.edits().reason));
    });
    stancesColumn->addWidget(m_reason);
    // Starts empty; the refresh() at the end of the constructor fills it.
    m_explanation = backLabelOf({}, Chrome::small(), theme.muted, stancesBox);
    stancesColumn->addWidget(m_explanation);
    m_column->addWidget(section(QStringLiteral("What this card is"), stancesBox));

    FontSpec notesFont = theme.bodyFont;
    notesFont.italic = true;
    m_notes = backTextField(QStringLiteral("Anything this makes you think of\u2026"), notesFont.font(),
        theme.ink, theme, 10, this);
    m_notes->setText(opened.edits().notes);
    // Three lines at the least, measured as the field measures its height for its text.
    m_notes->setMinimumHeight(int(std::ceil(m_notes->firstLineAllowance() + m_notes->lineHeight() * 3)));
    // Notes reach the session keystroke by keystroke; without a session they live only in the
    // shared buffer.
    connect(m_notes, &ThoughtField::textEdited, this, [this](const QString& text) {
        m_opened.edits().notes = text;
        if (ProjectSession* session = m_opened.session())
            session->edits().setNotes(m_opened.card().id, text);
    });
    m_column->addWidget(section(QStringLiteral("Your notes"), m_notes));

    m_provenance = new QWidget(this);
    auto* lines = new QVBoxLayout(m_provenance);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(5);
    m_column->addWidget(section(QStringLiteral("Where this came from"), m_provenance));

    m_actions = new QWidget(this);
    m_actionFlow = new FlowRow(16, m_actions);
    m_column->addWidget(section(QStringLiteral("Do"), m_actions));
    m_column->addStretch(1);

    // Taken before the first refresh(), so a card that is already set aside keeps the reason
    // already in the buffer instead of reloading it from the card.
    m_wasSetAside = opened.card().isSetAside();
    refresh();
}

// Wraps content in a box under a non-selectable heading, with 18 points above. Setting the parent
// moves content out of whatever widget created it and into the box.
QWidget* OpenCardBack::section(const QString& title, QWidget* content)
{
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 18, 0, 0);
    column->setSpacing(8);
    auto* heading
        = backLabelOf(title, Brand::text(11, FontWeight::Semibold, false), m_opened.theme().muted, box);
    heading->setTextInteractionFlags(Qt::NoTextInteraction);
    column->addWidget(heading);
    content->setParent(box);
    column->addWidget(content);
    return box;
}

// Runs the reason sync first, then the explanation that depends on it, then the words, chips,
// provenance and actions, each of which skips its rebuild when nothing changed.
void OpenCardBack::refresh()
{
    const Card& card = m_opened.card();
    // The reason is read again each time the card turns set aside, so a reason dropped
    // by Keep or Decision does not linger in the field.
    if (card.isSetAside() && !m_wasSetAside) {
        m_opened.edits().reason = card.setAsideReason.value_or(QString());
        m_reason->setText(m_opened.edits().reason);
    }
    m_wasSetAside = card.isSetAside();
    m_reason->setVisible(card.isSetAside());
    m_explanation->setText(stanceExplanation(card, m_opened.edits().reason));
    // The words are rebuilt only when the editing state or the stored title changes, or when the
    // layout is still empty on the first call. Typing, which changes only buffers, therefore does
    // not recreate the fields under the cursor.
    if (m_wordsEditing != m_opened.edits().editing || m_wordsTitle != card.title
        || !m_words->layout()->count())
        rebuildWords();
    rebuildChips();
    rebuildProvenance();
    rebuildActions();
}

// Gives three shapes: a read-only title, a single thought field for the root card, or title and
// body fields for any other card. The editing flag and title are recorded first so refresh() can
// tell when to rebuild.
void OpenCardBack::rebuildWords()
{
    const DeckTheme& theme = m_opened.theme();
    const Card& card = m_opened.card();
    m_wordsEditing = m_opened.edits().editing;
    m_wordsTitle = card.title;
    OpenCardText::empty(m_words->layout());
    if (!m_opened.edits().editing) {
        QColor ink = theme.ink;
        // The read-only title is drawn at 85% of ink opacity.
        ink.setAlphaF(0.85f);
        m_words->layout()->addWidget(backLabelOf(card.title, theme.title.font(), ink, m_words));
        return;
    }
    // Edit fields use the title face two points larger than the read-only title.
    const QFont titleFont = OpenCardText::fontAt(theme.title, theme.title.size + 2);
    // The root card edits one thought. Submitting sends it as the starting thought; cancelling
    // restores the buffer from the card's title and ends editing.
    if (card.origin == CardOrigin::Root) {
        auto* thought
            = backTextField(QStringLiteral("What's on your mind?"), titleFont, theme.ink, theme, 14, m_words);
        thought->setText(m_opened.edits().title);
        thought->setFocusOnShow(true);
        connect(thought, &ThoughtField::textEdited, this,
            [this](const QString& text) { m_opened.edits().title = text; });
        connect(thought, &ThoughtField::submitted, this,
            [this](const QString& text) { m_opened.submitStartingThought(text); });
        connect(thought, &ThoughtField::cancelled, this, [this] {
            m_opened.edits().title = m_opened.card().title;
            m_opened.setEditing(false);
        });
        m_words->layout()->addWidget(thought);
        return;
    }
    // The title field (up to 6 lines) and the body field (up to 14) write only to the buffers;
    // toggleEditing saves them to the session.
    auto* titleField = backTextField(QStringLiteral("Title"), titleFont, theme.ink, theme, 6, m_words);
    titleField->setText(m_opened.edits().title);
    titleField->setFocusOnShow(true);
    connect(titleField, &ThoughtField::textEdited, this,
        [this](const QString& text) { m_opened.edits().title = text; });
    auto* bodyField = backTextField(
        QStringLiteral("Body"), OpenCardText::fontAt(theme.bodyFont, 15), theme.body, theme, 14, m_words);
    bodyField->setText(m_opened.edits().bodyText);
    connect(bodyField, &ThoughtField::textEdited, this,
        [this](const QString& text) { m_opened.edits().bodyText = text; });
    m_words->layout()->addWidget(titleField);
    // The cast holds because the constructor created this layout as a QVBoxLayout.
    static_cast<QVBoxLayout*>(m_words->layout())->addSpacing(8);
    m_words->layout()->addWidget(bodyField);
}

void OpenCardBack::rebuildChips()
{
    const QList<Stance> list = stances(m_opened.card());
    // The check on count covers the first call. For a root card the empty list equals the initial
    // m_shownStances, but count is 0, so the rebuild still runs once; its trailing stretch then
    // makes count 1.
    if (list == m_shownStances && m_chips->layout()->count())
        return;
    m_shownStances = list;
    OpenCardText::empty(m_chips->layout());
    // Chips capture a guarded session pointer and the card id rather than this, so a toggle after
    // the session is gone does nothing.
    const QPointer<ProjectSession> weak(m_opened.session());
    const QUuid id = m_opened.card().id;
    const std::function<bool()> reduceMotion = [weak] { return weak && weak->reduceMotion(); };
    for (qsizetype i = 0; i < list.size(); ++i) {
        // Chip i runs stanceCommands[i], matching stances(), which builds its list in the same
        // order.
        const auto toggle = [weak, id, command = stanceCommands[i]] {
            if (weak)
                CommandCatalogue::run(command, *weak, id);
        };
        m_chips->layout()->addWidget(new StanceChip(
            list[i].label, list[i].hint, list[i].on, m_opened.theme(), toggle, reduceMotion, m_chips));
    }
    static_cast<QHBoxLayout*>(m_chips->layout())->addStretch(1);
    m_chips->setVisible(!list.isEmpty());
}

// With no session nothing is shown or changed; the rows are rebuilt only when the formatted lines
// differ from the last ones.
void OpenCardBack::rebuildProvenance()
{
    ProjectSession* session = m_opened.session();
    if (!session)
        return;
    const QStringList lines = Provenance::lines(m_opened.card(), session->project(), QLocale());
    if (lines == m_shownProvenance)
        return;
    m_shownProvenance = lines;
    OpenCardText::empty(m_provenance->layout());
    for (const QString& line : lines)
        m_provenance->layout()->addWidget(backLabelOf(
            line, Brand::text(12.5, FontWeight::Regular, false), m_opened.theme().body, m_provenance));
}

// Like provenance, this needs a session to know the project, and rebuilds only when the list or
// the empty flow calls for it.
void OpenCardBack::rebuildActions()
{
    ProjectSession* session = m_opened.session();
    if (!session)
        return;
    const QList<Action> list = actions(m_opened.card(), session->project(), m_opened.edits().editing);
    if (list == m_shownActions && m_actionFlow->count())
        return;
    m_shownActions = list;
    OpenCardText::empty(m_actionFlow);
    for (const Action& action : list) {
        auto* button = new TextAction(action.title, m_opened.theme(), action.emphasized, m_actions);
        // Each button captures only its kind, so perform() reads the current card and session at
        // click time.
        connect(button, &QAbstractButton::clicked, this, [this, kind = action.kind] { perform(kind); });
        m_actionFlow->addWidget(button);
    }
}

void OpenCardBack::focusNotes()
{
    m_notes->setFocus(Qt::OtherFocusReason);
}

// Delivers the event straight to the notes field, whether or not it has focus.
void OpenCardBack::typeIntoNotes(QKeyEvent* event)
{
    QCoreApplication::sendEvent(m_notes, event);
}

// While editing a root card, Done submits the text as the starting thought instead of saving it.
// Otherwise, ending an edit saves the title and body through the session, and then the editing
// flag flips. Without a session the typed words are not saved when editing ends.
void OpenCardBack::toggleEditing()
{
    ProjectSession* session = m_opened.session();
    const Card& card = m_opened.card();
    if (m_opened.edits().editing && card.origin == CardOrigin::Root) {
        m_opened.submitStartingThought(m_opened.edits().title);
        return;
    }
    if (m_opened.edits().editing && session)
        session->edits().updateCard(card.id, m_opened.edits().title, m_opened.edits().bodyText);
    m_opened.setEditing(!m_opened.edits().editing);
}

// The session is held in a QPointer and checked again after the steps that close or turn the card,
// so the command runs only if the session is still there.
void OpenCardBack::perform(Action::Kind kind)
{
    QPointer<ProjectSession> session = m_opened.session();
    if (!session)
        return;
    const QUuid id = m_opened.card().id;
    using K = Action::Kind;
    // What the open card does before the command: close, or turn to the front.
    switch (kind) {
    case K::Edit:
        toggleEditing();
        return;
    case K::Reply:
    case K::Collapse:
        m_opened.close();
        break;
    case K::AddDoor:
        m_opened.close();
        // Adding a door first commits any draft and selects only this card, then the OwnDoor
        // command runs on it.
        session->edits().commitDraft();
        session->navigator().selectOnly(id);
        break;
    case K::LookUp:
        m_opened.turn(PanelState::OpenSide::Front);
        break;
    case K::Delete:
        // Gone at once, without the flight and without saving the words being edited.
        session->overlays().closeCard();
        break;
    case K::NewDoors:
    case K::DeepDoors:
    case K::Copy:
        break;
    }
    const std::optional<CommandID> command = commandOf(kind);
    if (session && command)
        CommandCatalogue::run(*command, *session, id);
}

} // namespace qh
