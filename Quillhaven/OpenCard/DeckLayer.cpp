/*
 * Shows My Deck as one full-window widget that paints everything itself except the two action
 * buttons, which are child widgets. follow() reloads the kept cards from the session and calls
 * arrange(), which computes every card cell and landed row in content points and places the
 * buttons in widget points. paintEvent() and the mouse handlers turn layer points into content
 * points by adding m_scroll. One looping QVariantAnimation acts as a frame clock: tick() advances
 * the entrance time and the per-card hover springs, and stops the clock once nothing moves.
 * runFade() fades and scales the whole layer through a graphics effect that is removed again once
 * a fade-in ends.
 */
#include "OpenCard/DeckLayer.h"

#include "Composer/FadeScaleEffect.h"
#include "Composer/TextAction.h"
#include "Design/Brand/Brand.h"
#include "Design/Brand/Chrome.h"
#include "Design/Motion/SpringAnimation.h"
#include "Design/Paint/SmoothRect.h"
#include "Faces/CardShape.h"
#include "Faces/DoorPressStyle.h"
#include "OpenCard/DeckCard.h"
#include "OpenCard/LandMenu.h"
#include "OpenCard/PressSpring.h"
#include "Session/CommandCatalogue.h"
#include "Session/ProjectSession.h"
#include "Session/SessionNavigator.h"
#include "Session/SessionOverlays.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace qh {

namespace {
// Header band: title at 64 with height 38, a 6-point gap, the count line at 108 with height 18,
// then 26 below it, 152 in all; paintEvent draws the title and count at these same offsets.
constexpr qreal deckHeaderHeight = 64 + 38 + 6 + 18 + 26;
// Extra band added under the header only when the two action buttons show (two or more kept
// cards); the leading 10 matches the +10 in arrange()'s buttonsTop.
constexpr qreal deckButtonsHeight = 10 + 34 + 6 + 24;
// Pitch between landed rows: each row is 36 tall, so this leaves 10 points between rows.
constexpr qreal deckLandedRow = 46;
} // namespace

DeckLayer::DeckLayer(ProjectSession& session, const DeckTheme& theme, QWidget* parent)
    : QWidget(parent)
    , m_session(&session)
    , m_theme(theme)
    , m_hoverSpring(DeckCard::hoverResponse, DeckCard::hoverDamping)
{
    setMouseTracking(true);
    // The closure reads m_session each time because it is a QPointer and may be null by the time
    // the spring asks.
    m_landingPress = new PressSpring(this, [this] { return m_session && m_session->reduceMotion(); });
    // A frame clock: it runs only while something moves.
    m_frames = new QVariantAnimation(this);
    m_frames->setStartValue(0.0);
    m_frames->setEndValue(1.0);
    m_frames->setDuration(1000);
    // The start and end values are never read: tick() measures real time from m_clock, so the
    // animation only supplies frame callbacks, and a loop count of -1 repeats it until tick()
    // calls stop().
    m_frames->setLoopCount(-1);
    connect(m_frames, &QVariantAnimation::valueChanged, this, &DeckLayer::tick);
    setFocusPolicy(Qt::StrongFocus);
    m_makeSense = new TextAction(QStringLiteral("Make sense of these"), theme, true, this);
    // A second click while a synthesis is already running does nothing.
    connect(m_makeSense, &QAbstractButton::clicked, this, [this] {
        if (m_session && !m_session->dealing().synthesizing())
            m_session->synthesize(keptIDs());
    });
    m_land = new TextAction(QStringLiteral("Land this \u25BE"), theme, false, this);
    m_land->setToolTip(QString::fromUtf8(LandMenu::help));
    connect(m_land, &QAbstractButton::clicked, this, [this] {
        if (!m_session)
            return;
        // The menu is built fresh on every click so it reflects the current kept cards; exec()
        // blocks and opens it just under the button's bottom-left corner.
        QMenu menu;
        LandMenu::fill(menu, *m_session, keptIDs());
        menu.exec(m_land->mapToGlobal(QPoint(0, m_land->height())));
    });
    connect(&session, &ProjectSession::projectChanged, this, &DeckLayer::follow);
    connect(&session.dealing(), &DealingState::synthesizingChanged, this, &DeckLayer::follow);
    connect(&session.dealing(), &DealingState::synthesisErrorChanged, this, &DeckLayer::follow);
    // Fills the kept list, cell layout and button state before the first paint.
    follow();
}

QString DeckLayer::countLine(qsizetype kept)
{
    if (kept == 0)
        return QStringLiteral("Nothing kept yet");
    return QString::number(kept) + QStringLiteral(" card") + (kept == 1 ? QString() : QStringLiteral("s"))
        + QStringLiteral(" you chose to keep");
}

int DeckLayer::columns(qreal panelWidth)
{
    const qreal inner = panelWidth - 2 * sidePadding;
    // n columns need n*300 + (n-1)*28 points, which fits when n*328 <= inner + 28. For a 1080
    // panel the inner width is 1000, and 1028/328 floors to 3; for a 600 panel 548/328 floors to
    // 1.
    return std::max(1, int(std::floor((inner + columnGap) / (DeckCard::width + columnGap))));
}

QList<Landing> DeckLayer::landedNewestFirst(const Project& project)
{
    QList<Landing> out;
    // A project without landings gives an empty list; otherwise the stored order is reversed.
    if (project.landings)
        out = QList<Landing>(project.landings->crbegin(), project.landings->crend());
    return out;
}

void DeckLayer::close()
{
    // The deck is closed inside the session's animated change, so the 0.2-second ease-out drives
    // fadeOut().
    if (m_session)
        m_session->animate(Motion::easeOut(0.2), [this] { m_session->overlays().closeDeck(); });
}

QList<QUuid> DeckLayer::keptIDs() const
{
    QList<QUuid> ids;
    ids.reserve(m_kept.size());
    for (const Card& card : m_kept)
        ids.append(card.id);
    return ids;
}

QRectF DeckLayer::panel() const
{
    const qreal w = std::min<qreal>(width(), panelWidest);
    return QRectF((width() - w) / 2, 0, w, height());
}

qreal DeckLayer::cardHeight(const Card& card) const
{
    // The stored height holds for a card standing at the deck width; others are measured.
    if (card.width == DeckCard::width && card.height > 0 && !card.expanded.value_or(false))
        return card.height;
    return faceOf(card).height();
}

const FaceLayout& DeckLayer::faceOf(const Card& card) const
{
    // Faces are cached by card id and laid out on first use; follow() empties the cache whenever
    // the deck changes.
    auto it = m_faces.find(card.id);
    if (it == m_faces.end())
        it = m_faces.insert(card.id, DeckCard::layoutOf(card, m_theme));
    return *it;
}

void DeckLayer::follow()
{
    if (!m_session)
        return;
    m_kept = m_session->project().keptCards();
    // Cached faces are dropped because any kept card may have changed.
    m_faces.clear();
    const bool two = m_kept.size() >= 2;
    m_makeSense->setVisible(two);
    m_land->setVisible(two);
    const bool busy = m_session->dealing().synthesizing();
    m_makeSense->setText(
        busy ? QStringLiteral("Laying them side by side\u2026") : QStringLiteral("Make sense of these"));
    m_makeSense->setEnabled(!busy);
    arrange();
    update();
}

void DeckLayer::arrange()
{
    const QRectF p = panel();
    // The grid starts below the header, and below the button band when the buttons show.
    qreal top = deckHeaderHeight + (m_kept.size() >= 2 ? deckButtonsHeight : 0);
    const int count = columns(p.width());
    const qreal gridWidth = count * DeckCard::width + (count - 1) * columnGap;
    // The grid is centred in the panel. For example, with 3 columns it is 3*300 + 2*28 = 956 wide,
    // so a 1080 panel leaves 62 on each side.
    const qreal left = p.left() + (p.width() - gridWidth) / 2;
    m_gridTop = top + 8;
    m_cells.clear();
    qreal y = m_gridTop;
    // Cards fill rows left to right in kept order; each row is as tall as its tallest card, and
    // every row adds rowGap below it, including the last. For example, 5 cards in 2 columns make
    // three rows, the last holding one card.
    for (qsizetype row = 0; row * count < m_kept.size(); ++row) {
        qreal rowHeight = 0;
        for (int column = 0; column < count && row * count + column < m_kept.size(); ++column) {
            const int index = int(row * count + column);
            const qreal h = cardHeight(m_kept[index]);
            m_cells.append({ m_kept[index].id, index,
                QRectF(left + column * (DeckCard::width + columnGap), y, DeckCard::width, h) });
            rowHeight = std::max(rowHeight, h);
        }
        y += rowHeight + rowGap;
    }
    m_gridBottom = y;
    m_landed.clear();
    // Landed rows are listed only when something is kept, since the empty state paints no grid and
    // no landed section. They begin 34 + 24 below the grid, which leaves room for the LANDED
    // caption at gridBottom + 34.
    if (!m_kept.isEmpty() && m_session) {
        qreal ly = y + 34 + 24;
        for (const Landing& landing : landedNewestFirst(m_session->project())) {
            m_landed.append({ landing, QRectF(p.left() + sidePadding, ly, p.width() - 2 * sidePadding, 36) });
            ly += deckLandedRow;
        }
    }
    // 152 - 26 + 10 = 136: the first button sits just below the count line and the second 40
    // points lower.
    const qreal buttonsTop = deckHeaderHeight - 26 + 10;
    const QSize sense = m_makeSense->sizeHint();
    const QSize land = m_land->sizeHint();
    // Buttons are child widgets and do not follow the painter's scroll translation, so their
    // positions subtract m_scroll here; this is why scrollTo() rearranges.
    m_makeSense->setGeometry(
        QRect(QPoint(int(p.center().x() - sense.width() / 2.0), int(buttonsTop - m_scroll)), sense));
    m_land->setGeometry(
        QRect(QPoint(int(p.center().x() - land.width() / 2.0), int(buttonsTop + 40 - m_scroll)), land));
}

qreal DeckLayer::contentHeight() const
{
    // Content ends at the last landed row, or at the grid bottom when there are none, plus a
    // 60-point margin.
    return (m_landed.isEmpty() ? m_gridBottom : m_landed.last().second.bottom()) + 60;
}

void DeckLayer::scrollTo(qreal offset)
{
    // When the content is shorter than the layer the upper bound is 0, so scrolling is pinned to
    // the top.
    const qreal most = std::max<qreal>(0, contentHeight() - height());
    m_scroll = std::clamp(offset, 0.0, most);
    arrange();
    update();
}

QList<QPair<QUuid, QRectF>> DeckLayer::cardRects() const
{
    QList<QPair<QUuid, QRectF>> out;
    for (const Cell& cell : m_cells)
        out.append({ cell.id, cell.rect.translated(0, -m_scroll) });
    return out;
}

QList<QPair<QUuid, QRectF>> DeckLayer::landedRects() const
{
    QList<QPair<QUuid, QRectF>> out;
    for (const auto& row : m_landed)
        out.append({ row.first.id, row.second.translated(0, -m_scroll) });
    return out;
}

double DeckLayer::landedPress() const
{
    return m_landingPress->amount();
}

void DeckLayer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor backdrop = m_theme.canvas;
    // The backdrop is the theme canvas at 97.5% opacity, so whatever is beneath shows through only
    // faintly.
    backdrop.setAlphaF(0.975f);
    painter.fillRect(rect(), backdrop);
    const QRectF p = panel();
    // From here on everything is drawn in content points, matching the rects computed in
    // arrange().
    painter.translate(0, -m_scroll);

    painter.setPen(m_theme.ink);
    painter.setFont(Brand::display(30));
    painter.drawText(
        QRectF(p.left(), 64, p.width(), 38), Qt::AlignHCenter | Qt::AlignBottom, QStringLiteral("My Deck"));
    painter.setPen(m_theme.chromeMuted);
    painter.setFont(Chrome::label());
    painter.drawText(
        QRectF(p.left(), 108, p.width(), 18), Qt::AlignHCenter | Qt::AlignTop, countLine(m_kept.size()));
    // The error line appears only when the buttons show, at 152 + 64 = 216, below both buttons at
    // 136 and 176.
    if (m_kept.size() >= 2 && m_session && m_session->dealing().synthesisError()) {
        const AIError& error = *m_session->dealing().synthesisError();
        painter.setFont(Chrome::small());
        painter.drawText(QRectF(p.left(), deckHeaderHeight + 64, p.width(), 18),
            Qt::AlignHCenter | Qt::AlignTop, error.headline() + QStringLiteral(". ") + error.detail());
    }

    // The empty state draws a dashed outline, a card outline with a shaded folded corner, and two
    // lines of help, then returns.
    if (m_kept.isEmpty()) {
        const QRectF art(p.center().x() - 100, deckHeaderHeight + 40, 200, 130);
        QColor dashed = m_theme.ink;
        dashed.setAlphaF(0.18f);
        QPen pen(dashed, 1);
        pen.setDashPattern({ 3, 4 });
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(SmoothRect::path(art, m_theme.radius));
        QColor outline = m_theme.ink;
        outline.setAlphaF(0.35f);
        painter.setPen(QPen(outline, 1));
        painter.drawPath(CardShape { m_theme.radius, 18 }.path(art));
        QColor flap = m_theme.ink;
        flap.setAlphaF(0.12f);
        painter.fillPath(FoldFlap { 18 }.path(art), flap);
        painter.setPen(m_theme.ink);
        painter.setFont(Brand::text(15, FontWeight::Semibold, false));
        painter.drawText(QRectF(p.left(), art.bottom() + 20, p.width(), 22), Qt::AlignHCenter,
            QStringLiteral("Fold a card's corner to keep it."));
        painter.setPen(m_theme.chromeMuted);
        painter.setFont(Chrome::label());
        painter.drawText(QRectF(p.left(), art.bottom() + 52, p.width(), 40), Qt::AlignHCenter,
            QStringLiteral(
                "Click the top-right corner of any card, or press K.\nKept cards are your selected "
                "thinking \u2014 then ask Quillhaven to make sense of them."));
        return;
    }

    // Only the rows in view are laid out and painted.
    const qreal viewTop = m_scroll - 40;
    // Cells are skipped only when they lie entirely outside the view widened by 40 points at each
    // edge.
    const qreal viewBottom = m_scroll + height() + 40;
    for (const Cell& cell : m_cells) {
        if (cell.rect.bottom() < viewTop || cell.rect.top() > viewBottom)
            continue;
        const Card& card = m_kept[cell.index];
        painter.save();
        painter.translate(cell.rect.topLeft());
        // Each card's pose is computed fresh from its hover spring and the entrance time, so paint
        // needs no stored per-card animation state.
        DeckCard::paint(painter, faceOf(card), m_theme,
            DeckCard::pose(cell.index, hoverOf(cell.index), entranceSeconds()));
        painter.restore();
    }

    if (m_landed.isEmpty())
        return;
    QFont caption = Brand::text(10.5, FontWeight::Semibold, false);
    caption.setLetterSpacing(QFont::AbsoluteSpacing, 1.3);
    painter.setFont(caption);
    painter.setPen(m_theme.chromeMuted);
    painter.drawText(
        QRectF(p.left() + sidePadding, m_gridBottom + 34, 300, 16), Qt::AlignLeft, QStringLiteral("LANDED"));
    const QLocale locale;
    for (qsizetype i = 0; i < m_landed.size(); ++i) {
        const Landing& landing = m_landed[i].first;
        const QRectF& box = m_landed[i].second;
        // Only the row the press spring belongs to is drawn pressed in; every other row draws at
        // rest.
        const double press = i == m_landingPressShown ? m_landingPress->amount() : 0;
        painter.save();
        // The press transform wraps the row's whole drawing, and the darkening at the end lays
        // over it, both inside this save/restore.
        DoorPressStyle::transform(painter, box, press);
        const QPainterPath shape = SmoothRect::path(box, 6);
        painter.fillPath(shape, m_theme.card);
        painter.setPen(QPen(m_theme.cardStroke, 0.8));
        painter.drawPath(shape);
        QFont kind = Brand::text(9.5, FontWeight::Semibold, false);
        kind.setLetterSpacing(QFont::AbsoluteSpacing, 1.1);
        painter.setFont(kind);
        painter.setPen(m_theme.isDark ? Brand::copperHi : Brand::copperDeep);
        const QRectF inner = box.adjusted(16, 0, -16, 0);
        const QString kindText = landing.kind.toUpper();
        painter.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, kindText);
        // The title starts 10 points after the upper-case kind label and stops 120 points short of
        // the right edge, leaving room for the right-aligned date.
        const qreal kindWidth = QFontMetricsF(kind).horizontalAdvance(kindText) + 10;
        painter.setFont(Brand::display(15));
        painter.setPen(m_theme.ink);
        painter.drawText(
            inner.adjusted(kindWidth, 0, -120, 0), Qt::AlignLeft | Qt::AlignVCenter, landing.title);
        painter.setFont(Chrome::small());
        painter.setPen(m_theme.muted);
        painter.drawText(inner, Qt::AlignRight | Qt::AlignVCenter,
            locale.toString(landing.createdAt.date(), QLocale::ShortFormat));
        DoorPressStyle::darken(painter, box, press);
        painter.restore();
    }
}

void DeckLayer::resizeEvent(QResizeEvent*)
{
    arrange();
}

void DeckLayer::wheelEvent(QWheelEvent* event)
{
    const QPoint pixels = event->pixelDelta();
    // A pixel delta, as trackpads give, is used as it is; otherwise one wheel notch of 120 angle
    // units scrolls 60 points. Scrolling down gives a negative y, which increases the offset.
    const qreal step = !pixels.isNull() ? pixels.y() : event->angleDelta().y() / 120.0 * 60;
    scrollTo(m_scroll - step);
}

int DeckLayer::cellAt(QPointF point) const
{
    // The point is given in layer coordinates; the result is an index into m_cells, not into
    // m_kept, and hit-testing uses the untilted cell rect.
    const QPointF content = point + QPointF(0, m_scroll);
    for (qsizetype i = 0; i < m_cells.size(); ++i) {
        if (m_cells[i].rect.contains(content))
            return int(i);
    }
    return -1;
}

void DeckLayer::mouseMoveEvent(QMouseEvent* event)
{
    setHovered(cellAt(event->position()));
}

void DeckLayer::leaveEvent(QEvent*)
{
    setHovered(-1);
}

void DeckLayer::setHovered(int cell)
{
    if (cell == m_hovered)
        return;
    m_hovered = cell;
    // Hover springs are keyed by kept index, so the cell index is translated first; a newly
    // hovered card gets a fresh spring state to rise from.
    const int index = cell >= 0 ? m_cells[cell].index : -1;
    if (index >= 0 && !m_hover.contains(index))
        m_hover.insert(index, {});
    // With reduced motion there is no spring: only the hovered card is held fully upright, and
    // every other card drops straight back.
    if (m_session && m_session->reduceMotion()) {
        m_hover.clear();
        if (index >= 0)
            m_hover.insert(index, { 1, 0 });
    } else if (m_frames->state() != QAbstractAnimation::Running) {
        // m_lastTick is reset to the present moment so the first tick's dt leaves out the time the
        // clock sat idle; before the layer is first shown the clock is invalid and 0 is used.
        m_lastTick = m_clock.isValid() ? m_clock.elapsed() : 0;
        m_frames->start();
    }
    update();
}

double DeckLayer::entranceSeconds() const
{
    // A layer never put on screen (a picture of it) shows its cards in place.
    return m_entered ? m_seconds : DeckCard::entranceLength(int(m_kept.size()));
}

double DeckLayer::hoverOf(int index) const
{
    // A card with no spring entry reads the value of a default-constructed state.
    return m_hover.value(index).value;
}

void DeckLayer::showEvent(QShowEvent*)
{
    // The staggered entrance runs only on the first show, so later shows keep their cards in
    // place.
    if (m_entered)
        return;
    m_entered = true;
    m_clock.start();
    m_lastTick = 0;
    if (m_session && m_session->reduceMotion()) {
        // With reduced motion the entrance time jumps straight to its end, so every card appears
        // in place without frames.
        m_seconds = DeckCard::entranceLength(int(m_kept.size()));
        return;
    }
    m_frames->start();
}

bool DeckLayer::isMoving() const
{
    return m_frames->state() == QAbstractAnimation::Running;
}

void DeckLayer::tick()
{
    if (!m_clock.isValid())
        m_clock.start();
    const qint64 now = m_clock.elapsed();
    // dt is real elapsed seconds, clamped at zero.
    const double dt = std::max<qint64>(now - m_lastTick, 0) / 1000.0;
    m_lastTick = now;
    m_seconds += dt;
    // m_hovered is range-checked because the cell list can shrink under it when follow()
    // rearranges.
    const int hoveredIndex = m_hovered >= 0 && m_hovered < m_cells.size() ? m_cells[m_hovered].index : -1;
    bool moving = m_seconds < DeckCard::entranceLength(int(m_kept.size()));
    for (auto it = m_hover.begin(); it != m_hover.end();) {
        const double target = it.key() == hoveredIndex ? 1 : 0;
        it.value() = m_hoverSpring.step(it.value(), target, dt);
        // A spring counts as still within 0.001 of its target with a speed under 0.01; it is then
        // snapped exactly onto the target.
        const bool still
            = std::abs(it.value().value - target) < 0.001 && std::abs(it.value().velocity) < 0.01;
        if (still)
            it.value() = { target, 0 };
        moving = moving || !still;
        // Springs settled at rest are removed, so the hash holds only the hovered card and cards
        // still dropping back.
        if (still && target == 0)
            it = m_hover.erase(it);
        else
            ++it;
    }
    // The clock stops only once the entrance time has passed and no hover spring is still moving.
    if (!moving)
        m_frames->stop();
    update();
}

void DeckLayer::fadeIn(const Motion& motion)
{
    runFade(motion, true);
}

void DeckLayer::fadeOut(const Motion& motion)
{
    // Without animation, or with reduced motion, the layer hides at once.
    if (!motion.isAnimated() || (m_session && m_session->reduceMotion())) {
        hide();
        return;
    }
    // Shown again only to fade; clicks already belong to the table.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    show();
    runFade(motion, false);
}

void DeckLayer::runFade(const Motion& motion, bool in)
{
    // Without animation, or with reduced motion, no effect is installed and the layer simply stays
    // as it is.
    if (!motion.isAnimated() || (m_session && m_session->reduceMotion()))
        return;
    if (!m_fade) {
        m_fade = new FadeScaleEffect(this);
        setGraphicsEffect(m_fade);
    }
    // Deleting the previous motion stops it, so a new fade takes over from an unfinished one
    // instead of competing with it.
    delete m_fadeMotion;
    if (motion.curve == Motion::Curve::Spring) {
        m_fadeMotion = new SpringAnimation(Spring(motion.response, motion.dampingFraction), this);
    } else {
        m_fadeMotion = new QVariantAnimation(this);
        // For an eased fade the motion's response, in seconds, becomes the duration in
        // milliseconds, for example 0.2 gives 200 ms.
        m_fadeMotion->setDuration(int(motion.response * 1000));
        m_fadeMotion->setEasingCurve(QEasingCurve::OutCubic);
    }
    // A fade-in continues from the current opacity when an earlier fade left it partway, and
    // otherwise starts from 0; a fade-out always starts from the current opacity.
    const double from = m_fade->opacity() < 1 || !in ? m_fade->opacity() : 0;
    m_fadeMotion->setStartValue(in ? from : m_fade->opacity());
    m_fadeMotion->setEndValue(in ? 1.0 : 0.0);
    // The effect is watched through a QPointer because a finished fade-in uninstalls it, and
    // setGraphicsEffect() deletes the old effect.
    QPointer<FadeScaleEffect> fade = m_fade;
    connect(m_fadeMotion, &QVariantAnimation::valueChanged, this, [fade](const QVariant& value) {
        const double v = std::clamp(value.toDouble(), 0.0, 1.0);
        if (fade)
            fade->setLook(v, 1.01 - 0.01 * v);
    });
    connect(m_fadeMotion, &QAbstractAnimation::finished, this, [this, in] {
        if (!in) {
            hide();
            return;
        }
        // At rest the layer paints straight, not through the effect's picture.
        setGraphicsEffect(nullptr);
        m_fade = nullptr;
    });
    // The starting look is set before start(), so the first frame already shows the start opacity
    // and scale.
    m_fade->setLook(in ? from : m_fade->opacity(), in ? 1.01 - 0.01 * from : m_fade->scale());
    m_fadeMotion->start();
}

void DeckLayer::reveal(const QUuid& id)
{
    // My Deck closes first, then the card is brought into view on the table.
    close();
    if (m_session)
        m_session->navigator().reveal(id, true);
}

void DeckLayer::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_session)
        return;
    // Later steps run session calls after reveal(), so the session is held through a QPointer and
    // checked before each use.
    QPointer<ProjectSession> session = m_session;
    const QPointF content = event->position() + QPointF(0, m_scroll);
    for (qsizetype i = 0; i < m_landed.size(); ++i) {
        if (m_landed[i].second.contains(content)) {
            // A landed row is a button: it springs in now and opens on release.
            m_pressedLanding = int(i);
            m_landingPressShown = i;
            m_landingPress->press(true);
            return;
        }
    }
    const int at = cellAt(event->position());
    if (at < 0) {
        // A press that hits neither a landed row nor a card closes My Deck when it is outside the
        // panel or below the top of the content.
        if (!panel().contains(event->position()) || content.y() > 0)
            close();
        return;
    }
    // The cell and the card are copied so that they do not rely on m_cells and m_kept staying
    // unchanged while the session calls below run.
    const Cell cell = m_cells[at];
    const Card card = m_kept[cell.index];
    const DeckCard::Pose pose = DeckCard::pose(cell.index, hoverOf(cell.index), entranceSeconds());
    // The press is made relative to the card's top-left corner, with the entrance drop taken off
    // and the tilt undone, so it lands on the control as it is painted at this moment.
    const FaceControl control
        = DeckCard::controlAt(faceOf(card), pose.tilt, content - cell.rect.topLeft() - QPointF(0, pose.drop));
    switch (control.kind) {
    case FaceControl::Kind::Door:
        // A door index outside the card's doors does nothing but still ends the press.
        if (control.index >= 0 && control.index < card.doors.size()) {
            const QUuid door = card.doors[control.index].id;
            reveal(card.id);
            if (session)
                session->choose(door, card.id, false, false);
        }
        return;
    case FaceControl::Kind::OwnDoor:
        reveal(card.id);
        if (session)
            session->overlays().openOwnDoorField(card.id);
        return;
    case FaceControl::Kind::Toggle:
        session->toggleExpanded(card.id);
        return;
    // A press anywhere else on the card just sends it back to the table.
    default:
        reveal(card.id);
        return;
    }
}

void DeckLayer::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_pressedLanding < 0)
        return;
    // The pressed row is cleared before anything else. m_landingPressShown stays set, so the
    // spring's return is still drawn on that row.
    const int pressed = std::exchange(m_pressedLanding, -1);
    m_landingPress->press(false);
    const QPointF content = event->position() + QPointF(0, m_scroll);
    // The landing opens only when the release is still inside the row pressed; the size check
    // covers rows removed while the button was held.
    if (m_session && pressed < m_landed.size() && m_landed[pressed].second.contains(content))
        m_session->overlays().showLanding(m_landed[pressed].first.id);
}

void DeckLayer::contextMenuEvent(QContextMenuEvent* event)
{
    const int at = cellAt(event->pos());
    if (at < 0 || !m_session)
        return;
    const QUuid id = m_cells[at].id;
    // Menu actions run inside exec()'s event loop, so they reach the layer through a QPointer and
    // do nothing if it has been destroyed.
    QPointer<DeckLayer> self(this);
    QMenu menu;
    menu.addAction(QStringLiteral("Show on Canvas"), [self, id] {
        if (self)
            self->reveal(id);
    });
    // Every card here is kept: the command takes it out of the deck.
    menu.addAction(CommandCatalogue::of(CommandID::Keep).title(CommandPlace::Menu, true), [self, id] {
        if (self && self->m_session)
            CommandCatalogue::run(CommandID::Keep, *self->m_session, id);
    });
    menu.exec(event->globalPos());
}

void DeckLayer::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    // Ctrl+Return or Ctrl+Enter does the same as the "Make sense" button, under the same guards:
    // two or more kept cards and no synthesis already running.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && event->modifiers() & Qt::ControlModifier && m_kept.size() >= 2 && m_session
        && !m_session->dealing().synthesizing()) {
        m_session->synthesize(keptIDs());
        return;
    }
    // Other keys go to QWidget's default handling.
    QWidget::keyPressEvent(event);
}

} // namespace qh
