/*
 * Shows "Dealt by" with the session profile's name and emblem as a composer chip, and opens the
 * dealer picker in a popover below it. It refreshes when the session's project changes or the
 * default dealer preference changes. A press while the picker is open closes it instead.
 */
#include "Composer/ComposerDealer.h"

#include "App/AppModel.h"
#include "App/Preferences.h"
#include "Chrome/DealerPicker.h"
#include "Controls/PaperPopover.h"
#include "Design/Brand/DealerEmblem.h"
#include "Session/OpenDeck.h"

namespace qh {

ComposerDealer::ComposerDealer(AppModel& app, OpenDeck& session, const DeckTheme& theme, QWidget* parent)
    : ComposerChip(theme, parent)
    , m_app(app)
    , m_session(session)
{
    // The Motion argument is ignored; any project change just repaints the label and emblem.
    session.onProjectChanged(this, [this](Motion) { refresh(); });
    connect(&app.prefs(), &Preferences::defaultDealerIDChanged, this, &ComposerDealer::refresh);
    connect(this, &QAbstractButton::clicked, this, &ComposerDealer::showPicker);
    refresh();
}

void ComposerDealer::showPicker()
{
    // m_picker is a QPointer, so once the popover closes and deletes itself (WA_DeleteOnClose) it
    // reads null and the next press opens a fresh picker.
    if (m_picker) {
        m_picker->close();
        return;
    }
    // The same picker as the top bar's, in the composer's theme.
    auto* popover = new PaperPopover(m_theme, this);
    popover->setAttribute(Qt::WA_DeleteOnClose);
    // The picker's close callback goes through this guard, so it does nothing if the popover is
    // already gone.
    QPointer<PaperPopover> guard = popover;
    popover->setContent(new DealerPicker(m_app, m_session, m_theme, [guard] {
        if (guard)
            guard->close();
    }));
    m_picker = popover;
    popover->popup(this, Qt::BottomEdge);
}

QString ComposerDealer::label() const
{
    return QStringLiteral("Dealt by ") + m_session.profile().name;
}

void ComposerDealer::paintGlyph(QPainter& painter, const QRectF& box) const
{
    DealerEmblem { m_session.profile().emblem, m_theme.muted, glyphSide }.paint(painter, box);
}

} // namespace qh
