/*
 * A capsule button showing the emblem and name of the session's dealer profile. Clicking it flips
 * the session's dealer picker flag, using the panels' current value as the state to invert. It
 * re-reads the name when the project, the default dealer, the dealer overrides or the custom
 * dealers change. Its size follows the name's width, so each change also updates its geometry.
 */
#include "Chrome/DealerChip.h"

#include "App/AppModel.h"
#include "App/DealerStore.h"
#include "App/Preferences.h"
#include "Design/Brand/Brand.h"
#include "Design/Brand/DealerEmblem.h"
#include "Design/Paint/SmoothRect.h"
#include "Session/OpenDeck.h"
#include "Session/PanelState.h"
#include "Session/SessionOverlays.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace qh {

DealerChip::DealerChip(AppModel& app, OpenDeck& session, const DeckTheme& theme, QWidget* parent)
    : HoverButton(parent)
    , m_session(&session)
    , m_style { theme, false }
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    setToolTip(QStringLiteral("Who's dealing \u2014 changes how new cards think"));
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_session)
            m_session->overlays().setShowDealers(!m_session->panels().showDealers());
    });
    session.onProjectChanged(this, [this](Motion) { follow(); });
    connect(&app.prefs(), &Preferences::defaultDealerIDChanged, this, &DealerChip::follow);
    connect(&app.dealers(), &DealerStore::overridesChanged, this, &DealerChip::follow);
    connect(&app.dealers(), &DealerStore::customChanged, this, &DealerChip::follow);
    follow();
}

QString DealerChip::dealerName() const
{
    // Empty once the session is gone, which also shrinks the size hint to the padding and emblem.
    return m_session ? m_session->profile().name : QString();
}

void DealerChip::follow()
{
    setText(dealerName());
    setAccessibleName(QStringLiteral("Dealer: ") + dealerName());
    // The size hint depends on the name, so the layout must be asked to measure again.
    updateGeometry();
    update();
}

void DealerChip::setTheme(const DeckTheme& theme)
{
    m_style.theme = theme;
    update();
}

QSize DealerChip::sizeHint() const
{
    const QFontMetricsF metrics(m_look.font);
    const qreal w
        = m_look.emblem + m_look.spacing + metrics.horizontalAdvance(dealerName()) + 2 * m_look.pad.width();
    // The height is the taller of the text and the emblem, plus top and bottom pads.
    const qreal h = std::max<qreal>(metrics.height(), m_look.emblem) + 2 * m_look.pad.height();
    return { int(std::ceil(w)), int(std::ceil(h)) };
}

void DealerChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF whole = rect();
    m_style.paint(painter, whole, hovered(), isDown());
    const DeckTheme& theme = m_style.theme;
    QColor outline = theme.chromeMuted;
    // The outline is the muted chrome colour at a quarter of its alpha.
    outline.setAlphaF(outline.alphaF() * 0.25);
    painter.setPen(QPen(outline, 0.8));
    painter.setBrush(Qt::NoBrush);
    // A radius of half the height rounds the ends fully into a capsule.
    painter.drawPath(SmoothRect::rimPath(whole, whole.height() / 2, 0.8));
    QColor ink = theme.chromeInk;
    ink.setAlphaF(ink.alphaF() * 0.75);
    const QString emblem = m_session ? m_session->profile().emblem : QString();
    DealerEmblem { emblem, ink, m_look.emblem }.paint(
        painter, QRectF(m_look.pad.width(), (height() - m_look.emblem) / 2, m_look.emblem, m_look.emblem));
    painter.setFont(m_look.font);
    painter.setPen(theme.chromeMuted);
    const qreal x = m_look.pad.width() + m_look.emblem + m_look.spacing;
    // The text starts after the emblem and gap and reaches to the right pad, widened by one pixel.
    painter.drawText(QRectF(x, 0, width() - x - m_look.pad.width() + 1, height()),
        Qt::AlignLeft | Qt::AlignVCenter, dealerName());
}

} // namespace qh
