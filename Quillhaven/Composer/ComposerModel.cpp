/*
 * Shows the active model's name from the preferences as a composer chip, with a processor glyph.
 * Pressing it opens a ModelPicker in a self-deleting popover below the chip, and pressing again
 * closes it. The chip refreshes on any of five preference signals that can change the active model
 * name.
 */
#include "Composer/ComposerModel.h"

#include "App/Preferences.h"
#include "Composer/ModelPicker.h"
#include "Controls/PaperPopover.h"

#include <QPainter>

namespace qh {

ComposerModel::ComposerModel(
    Preferences& prefs, const DeckTheme& theme, std::function<void()> openSettings, QWidget* parent)
    : ComposerChip(theme, parent)
    , m_prefs(prefs)
    , m_openSettings(std::move(openSettings))
{
    setToolTip(QStringLiteral("The model that deals the cards"));
    // The model, the agent kind, the agent model, the provider kind and the custom model can each
    // alter activeModelName(), so each of these signals triggers refresh.
    for (auto changed :
        { &Preferences::modelChanged, &Preferences::agentKindChanged, &Preferences::agentModelChanged,
            &Preferences::providerKindChanged, &Preferences::customModelChanged })
        connect(&prefs, changed, this, &ComposerModel::refresh);
    connect(this, &QAbstractButton::clicked, this, &ComposerModel::toggle);
    refresh();
}

QString ComposerModel::label() const
{
    return m_prefs.activeModelName();
}

bool ComposerModel::isShowing() const
{
    // The QPointer reads null once the popover has deleted itself on close, so a closed picker
    // counts as not showing.
    return m_popover && m_popover->isVisible();
}

PaperPopover* ComposerModel::popover() const
{
    return m_popover;
}

void ComposerModel::toggle()
{
    if (isShowing()) {
        m_popover->close();
        return;
    }
    auto* popover = new PaperPopover(m_theme, this);
    popover->setAttribute(Qt::WA_DeleteOnClose);
    // The picker's close callback checks this guard, so a late call after the popover is gone is
    // harmless.
    QPointer<PaperPopover> closing(popover);
    popover->setContent(new ModelPicker(
        m_prefs, m_theme,
        [closing] {
            if (closing)
                closing->close();
        },
        m_openSettings));
    m_popover = popover;
    popover->popup(this, Qt::BottomEdge);
}

void ComposerModel::paintGlyph(QPainter& painter, const QRectF& box) const
{
    // A processor chip: a rounded square with three pins on each side.
    painter.save();
    const qreal pin = 1.6;
    // The body is inset by the pin length plus half a pixel on every side so that pins drawn
    // outward stay inside box; a 14-wide box gives a 9.8-wide body.
    const QRectF body = box.adjusted(pin + 0.5, pin + 0.5, -pin - 0.5, -pin - 0.5);
    QPen pen(m_theme.muted, 1.2);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(body, 1.5, 1.5);
    // Pins sit at the quarter points of each side: for a body with left 2.1 and width 9.8 they
    // fall at x = 4.55, 7.0 and 9.45.
    for (int i = 1; i <= 3; ++i) {
        const qreal along = body.left() + body.width() * i / 4.0;
        const qreal down = body.top() + body.height() * i / 4.0;
        painter.drawLine(QPointF(along, body.top()), QPointF(along, body.top() - pin));
        painter.drawLine(QPointF(along, body.bottom()), QPointF(along, body.bottom() + pin));
        painter.drawLine(QPointF(body.left(), down), QPointF(body.left() - pin, down));
        painter.drawLine(QPointF(body.right(), down), QPointF(body.right() + pin, down));
    }
    // A filled square 2.2 inside the outline draws the chip's core.
    painter.fillRect(body.adjusted(2.2, 2.2, -2.2, -2.2), m_theme.muted);
    painter.restore();
}

} // namespace qh
