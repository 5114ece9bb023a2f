/*
 * Builds and wires the own-door field laid over one card. The constructor makes an AddDoorField in
 * the card's theme and branch colour, fills it with the session's stored draft for the card, and
 * sends the field's signals back into the session: each edit saves the draft and reports a change
 * in height, a commit runs AddDoor, and a cancel runs CloseOwnDoor. Camera scale changes are
 * passed on to the field. A resize keeps the field filling the overlay and records its height at
 * the new width.
 */
#include "Canvas/OwnDoorOverlay.h"

#include "Controls/ThoughtField.h"
#include "Faces/AddDoorField.h"
#include "Model/Card.h"
#include "Session/CommandCatalogue.h"
#include "Session/ProjectSession.h"

#include <QResizeEvent>

#include <cmath>

namespace qh {

namespace {

// Branch colours repeat in a cycle, so with 5 theme colours branch 7 takes index 2. A negative
// branch or an empty list gives no accent.
std::optional<QColor> branchAccent(const DeckTheme& theme, qint64 branch)
{
    if (branch < 0 || theme.branches.isEmpty())
        return std::nullopt;
    return theme.branches.at(qsizetype(branch % theme.branches.size()));
}

} // namespace

OwnDoorOverlay::OwnDoorOverlay(ProjectSession& session, const DeckTheme& cardTheme, const Card& card,
    std::function<QRectF()> row, QWidget* parent)
    : WorldOverlay(parent)
    , m_session(session)
    , m_cardID(card.id)
    , m_row(std::move(row))
    , m_field(new AddDoorField(
          cardTheme, placeholder(card.isBuild()), branchAccent(cardTheme, card.branch), this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_field->setDraft(session.doorDraft(m_cardID));
    // The cursor goes to the end so typing carries on from the restored draft.
    m_field->field()->moveCursor(QTextCursor::End);
    connect(m_field, &AddDoorField::draftChanged, this, [this](const QString& text) {
        m_session.setDoorDraft(m_cardID, text);
        // The width is clamped to at least 1 so a zero-width overlay can still be measured.
        // heightChanged fires only when the measured height differs from the last one recorded.
        const int now = m_field->heightForWidth(std::max(1, width()));
        if (now != m_lastHeight) {
            m_lastHeight = now;
            Q_EMIT heightChanged();
        }
    });
    connect(m_field, &AddDoorField::committed, this, [this](const QString& text) {
        CommandCatalogue::run(
            CommandID::AddDoor, m_session, CommandInput { .cards = { m_cardID }, .text = text });
    });
    connect(m_field, &AddDoorField::cancelled, this,
        [this] { CommandCatalogue::run(CommandID::CloseOwnDoor, m_session, m_cardID); });
}

QString OwnDoorOverlay::placeholder(bool build)
{
    return build ? QStringLiteral("What should it do next?") : QStringLiteral("Where do you want to go?");
}

double OwnDoorOverlay::heightAtActualSize(double width) const
{
    const double scale = cameraScale();
    // The field lays out in screen pixels, so the world width is scaled, measured, then scaled
    // back and rounded up so the row is never short. At width 200 and scale 0.5 it measures at
    // 100; a result of 37 gives 74.
    const int scaled = m_field->heightForWidth(std::max(1, int(std::lround(width * scale))));
    return std::ceil(scaled / scale);
}

void OwnDoorOverlay::cameraScaleChanged()
{
    m_field->setScale(cameraScale());
}

void OwnDoorOverlay::resizeEvent(QResizeEvent* event)
{
    WorldOverlay::resizeEvent(event);
    m_field->setGeometry(rect());
    // Resets the baseline so the next draftChanged compares against the height at this width, not
    // at the old one.
    m_lastHeight = m_field->heightForWidth(std::max(1, width()));
}

} // namespace qh
