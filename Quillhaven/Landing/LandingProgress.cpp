/*
 * Draws the landing progress panel and drives its breathing fan. m_breath runs from 0 to 1 over
 * 900 ms on a sine ease and reverses on each finish. turnDegrees maps that value onto the fan
 * angle, and paintEvent centres a panel of panelSize in the widget and draws three cards and the
 * words on it. setReduceMotion switches the breath on or off.
 */
#include "Landing/LandingProgress.h"

#include "Design/Brand/Brand.h"

#include <QPainter>
#include <QPainterPath>

namespace qh {

namespace {

constexpr double progressPadding = 28;
constexpr double progressSpacing = 14;
const QSizeF fanCard(70, 92);
const QString landingWords = QStringLiteral("Landing your cards…");

QFont progressFont()
{
    return Brand::text(13, FontWeight::Medium, true);
}

} // namespace

LandingProgress::LandingProgress(const DeckTheme& theme, bool reduceMotion, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_reduceMotion(!reduceMotion)
{
    m_breath.setStartValue(0.0);
    m_breath.setEndValue(1.0);
    m_breath.setDuration(900);
    m_breath.setEasingCurve(QEasingCurve::InOutSine);
    connect(&m_breath, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    // Each swing ends where the next, reversed, begins: a breath that never stops.
    connect(&m_breath, &QVariantAnimation::finished, this, [this] {
        // Once Reduce Motion is on, a finished swing is not restarted.
        if (m_reduceMotion)
            return;
        m_breath.setDirection(m_breath.direction() == QAbstractAnimation::Forward
                ? QAbstractAnimation::Backward
                : QAbstractAnimation::Forward);
        m_breath.start();
    });
    setReduceMotion(reduceMotion);
}

void LandingProgress::setTheme(const DeckTheme& theme)
{
    m_theme = theme;
    update();
}

void LandingProgress::setReduceMotion(bool reduceMotion)
{
    if (reduceMotion == m_reduceMotion)
        return;
    m_reduceMotion = reduceMotion;
    m_breath.stop();
    if (reduceMotion) {
        m_breath.setDirection(QAbstractAnimation::Forward);
        // Rewinding to 0 holds the value at the spread end.
        m_breath.setCurrentTime(0);
    } else {
        m_breath.setDirection(QAbstractAnimation::Forward);
        m_breath.start();
    }
    update();
}

double LandingProgress::turnDegrees() const
{
    const double t = m_reduceMotion ? 0 : m_breath.currentValue().toDouble();
    // t = 0 gives 9 degrees, 1 gives 2, and 0.5 gives 5.5.
    return spreadDegrees + (narrowDegrees - spreadDegrees) * t;
}

QSize LandingProgress::panelSize() const
{
    const QFontMetricsF metrics(progressFont());
    // The width is the wider of the fan (card plus 40) and the words, then 28 points of padding on
    // each side. The height stacks the card, 4 points, 14 spacing and one line of text.
    const double width = std::max(fanCard.width() + 40, metrics.horizontalAdvance(landingWords));
    const double height = fanCard.height() + 4 + progressSpacing + metrics.height();
    return QSizeF(width + 2 * progressPadding, height + 2 * progressPadding).toSize();
}

void LandingProgress::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QSizeF size = panelSize();
    const QRectF panel(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    QColor fill = m_theme.canvas;
    fill.setAlphaF(0.92f);
    QPainterPath shape;
    shape.addRoundedRect(panel, 12, 12);
    painter.fillPath(shape, fill);

    // The fan is centred horizontally, 4 points below the top padding.
    const QPointF fanCentre(panel.center().x(), panel.top() + progressPadding + 4 + fanCard.height() / 2);
    // Card i is raised 2 × i points and turned (i − 1) × turnDegrees: card 0 one way, card 1
    // upright, card 2 the other way. They are drawn in order, so card 2 lies on top.
    for (int i = 0; i < 3; ++i) {
        painter.save();
        painter.translate(fanCentre + QPointF(0, -2.0 * i));
        painter.rotate((i - 1) * turnDegrees());
        const QRectF card(QPointF(-fanCard.width() / 2, -fanCard.height() / 2), fanCard);
        QColor shadow = m_theme.shadow;
        shadow.setAlphaF(0.08f);
        QPainterPath shadowPath;
        // Each shadow is the card grown by a point on every side and dropped 2 points, at 8%
        // alpha.
        shadowPath.addRoundedRect(card.translated(0, 2).adjusted(-1, -1, 1, 1), 4, 4);
        painter.fillPath(shadowPath, shadow);
        QPainterPath cardPath;
        cardPath.addRoundedRect(card, 3, 3);
        painter.fillPath(cardPath, m_theme.card);
        painter.setPen(QPen(m_theme.cardStroke, 0.8));
        painter.drawPath(cardPath);
        painter.restore();
    }

    painter.setFont(progressFont());
    painter.setPen(m_theme.chromeMuted);
    // The words are centred across the panel, 14 points below the fan's unrotated bottom edge.
    const QRectF words(panel.left(), fanCentre.y() + fanCard.height() / 2 + progressSpacing, panel.width(),
        QFontMetricsF(progressFont()).height());
    painter.drawText(words, Qt::AlignCenter, landingWords);
}

} // namespace qh
