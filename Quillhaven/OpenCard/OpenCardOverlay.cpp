#include "OpenCard/OpenCardOverlay.h"

#include "Design/Motion/Spring.h"
#include "Design/Motion/SpringAnimation.h"
#include "Faces/CardPaper.h"
#include "OpenCard/OpenCardBack.h"
#include "OpenCard/OpenCardFront.h"
#include "Session/ProjectSession.h"
#include "Session/SessionEdits.h"
#include "Session/SessionNavigator.h"
#include "Session/SessionOverlays.h"

#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace qh {

namespace {

using namespace std::chrono_literals;

constexpr qreal openSideMargin = 48;
constexpr qreal openWidest = 540;
constexpr double openFlipPerspective = 0.35;

double flightMix(double a, double b, double t)
{
    return a + (b - a) * t;
}

// The larger of two numbers, then the smaller with an upper bound: when the bounds cross
// the upper one wins.
qreal clampedBetween(qreal value, qreal lower, qreal upper)
{
    return std::min(upper, std::max(value, lower));
}

QScrollArea* openFaceScroller(QWidget* content, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setAttribute(Qt::WA_TranslucentBackground);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    content->setContentsMargins(int(OpenedCard::facePadding), int(OpenedCard::facePadding),
        int(OpenedCard::facePadding), int(OpenedCard::facePadding));
    scroll->setWidget(content);
    // setWidget() makes the content fill its background; the card's paper shows through.
    content->setAutoFillBackground(false);
    return scroll;
}

} // namespace

OpenDeck* OpenCardOverlay::deck() const
{
    return m_session.data();
}

OpenCardOverlay::OpenCardOverlay(
    ProjectSession& session, const Card& card, const DeckTheme& theme, OpenStyle style, QWidget* parent)
    : QWidget(parent)
    , m_session(&session)
    , m_card(card)
    , m_theme(theme)
    , m_style(style)
{
    setFocusPolicy(Qt::StrongFocus);
    m_edits.title = card.title;
    m_edits.bodyText = card.body;
    m_edits.notes = card.notes;
    m_edits.reason = card.setAsideReason.value_or(QString());

    m_front = new OpenCardFront(*this);
    m_back = new OpenCardBack(*this);
    m_frontScroll = openFaceScroller(m_front, this);
    m_backScroll = openFaceScroller(m_back, this);
    // Whatever changes a face's height while the card is open (a live run, a page pane
    // coming or going, a disclosure, text or doors arriving) asks for its layout again:
    // the faces are placed anew then, the paper with them.
    m_front->installEventFilter(this);
    m_back->installEventFilter(this);

    const auto animation = [this](double response, double damping, auto onValue) {
        auto* a = new SpringAnimation(Spring(response, damping), this);
        connect(a, &QVariantAnimation::valueChanged, this, [this, onValue](const QVariant& value) {
            onValue(value.toDouble());
            update();
        });
        connect(a, &QAbstractAnimation::finished, this, &OpenCardOverlay::settle);
        return a;
    };
    m_flight = animation(style == OpenStyle::Focus ? 0.42 : 0.36, 0.86, [this](double v) { m_shown = v; });
    m_turn = animation(0.5, 0.82, [this](double v) { m_flip = v; });
    m_turn->setObjectName(QStringLiteral("turn")); // tests step the turn's spring by it
    // The way home is quicker and firmer than the way out.
    m_home = animation(0.3, 0.9, [this](double v) { m_shown = v; });

    connect(&session.panels(), &PanelState::openSideChanged, this, [this] {
        if (m_session)
            turn(m_session->panels().openSide());
    });
    connect(
        &session.panels(), &PanelState::focusNotesOnOpenChanged, this, &OpenCardOverlay::takeNotesRequest);
    // The card's place on the table decides where it lifts to.
    connect(&session.view(), &SessionViewState::cameraChanged, this, &OpenCardOverlay::placeFaces);
    // The layer's whole area, before the flight pictures the faces at their size.
    if (parent)
        setGeometry(parent->rect());
}

OpenCardOverlay::~OpenCardOverlay() = default;

QRectF OpenCardOverlay::targetRect(OpenStyle style, const QRectF& source, const QSizeF& viewport, qreal face)
{
    const qreal w = std::min(viewport.width() - openSideMargin, openWidest);
    // A top low enough to cut the face off at the bottom rises until the face shows whole,
    // or to the highest top the style allows.
    const auto risen = [&](qreal y, qreal highest, qreal below) {
        return face > 0 ? std::min(y, std::max(highest, viewport.height() - below - face)) : y;
    };
    switch (style) {
    case OpenStyle::Lift: {
        const qreal x = clampedBetween(source.center().x() - w / 2, 24, viewport.width() - w - 24);
        const qreal y = risen(clampedBetween(source.top() - 24, 66, 0.3 * viewport.height()), 66, 28);
        return { x, y, w, viewport.height() - y - 28 };
    }
    case OpenStyle::Focus:
        return { (viewport.width() - w) / 2, 70, w, viewport.height() - 110 };
    case OpenStyle::Inline: {
        const qreal x = clampedBetween(source.left(), 16, viewport.width() - w - 16);
        const qreal y = risen(clampedBetween(source.top(), 60, 0.4 * viewport.height()), 60, 30);
        return { x, y, w, viewport.height() - y - 30 };
    }
    }
    return {};
}

double OpenCardOverlay::backdropOpacity(OpenStyle style, bool shown)
{
    switch (style) {
    case OpenStyle::Lift:
        return shown ? 0.28 : 0;
    case OpenStyle::Focus:
        return shown ? 0.35 : 0;
    case OpenStyle::Inline:
        return 0.001;
    }
    return 0;
}

bool OpenCardOverlay::elaboratesOnOpen(const Card& card, OpenSide side)
{
    return side != OpenSide::Back && !card.elaboration && card.origin != CardOrigin::Root && !card.isBuild()
        && !card.asks;
}

QTransform OpenCardOverlay::flipTransform(double degrees, const QPointF& centre, qreal eye)
{
    // QTransform::rotate about the Y axis puts the eye at 1024 whatever the card's size;
    // the card's own perspective wants it at its larger side over 0.35.
    const double radians = qDegreesToRadians(degrees);
    const QTransform rotation(std::cos(radians), 0, -std::sin(radians) / eye, 0, 1, 0, 0, 0, 1);
    return QTransform::fromTranslate(-centre.x(), -centre.y()) * rotation
        * QTransform::fromTranslate(centre.x(), centre.y());
}

void OpenCardOverlay::setCard(const Card& card)
{
    // The notes show only in their own field, which already holds what was typed: a change
    // of the notes alone leaves the faces as they are, so a notes keystroke on a big deck
    // rebuilds and repaints nothing more than the field.
    Card withNotes = m_card;
    withNotes.notes = card.notes;
    const bool onlyNotes = withNotes == card;
    m_card = card;
    if (onlyNotes)
        return;
    m_front->refresh();
    m_back->refresh();
    placeFaces();
}

void OpenCardOverlay::setOffers(const Offers& offers)
{
    if (m_offers == offers)
        return;
    m_offers = offers;
    m_front->refresh();
    placeFaces();
}

void OpenCardOverlay::submitStartingThought(const QString& text)
{
    m_front->submitStartingThought(text);
}

void OpenCardOverlay::setEditing(bool on)
{
    if (m_edits.editing == on)
        return;
    m_edits.editing = on;
    Q_EMIT editingChanged();
    m_back->refresh();
    placeFaces();
}

bool OpenCardOverlay::isMoving() const
{
    return m_flight->state() == QAbstractAnimation::Running || m_turn->state() == QAbstractAnimation::Running
        || m_home->state() == QAbstractAnimation::Running;
}

void OpenCardOverlay::appear()
{
    if (!m_session)
        return;
    ProjectSession& session = *m_session;
    const OpenSide side = session.panels().openSide();
    const bool reduce = session.reduceMotion();
    if (side == OpenSide::Back && reduce)
        m_flip = m_flipTarget = 180;
    m_shownTarget = true;
    if (reduce) {
        m_shown = 1;
    } else {
        m_flight->setStartValue(0.0);
        m_flight->setEndValue(1.0);
        startMotion(false);
        m_flight->start();
    }
    QPointer<OpenCardOverlay> self(this);
    if (side == OpenSide::Back && !reduce) {
        m_turnWait = session.clock().after(180ms, [self] {
            if (self)
                self->turn(OpenSide::Back);
        });
    }
    takeNotesRequest();
    if (elaboratesOnOpen(m_card, side))
        session.elaborate(m_card.id, false, false);
    placeFaces();
}

void OpenCardOverlay::takeNotesRequest()
{
    // Asked for as the card opens, or later for the card already open ("n" on it); not
    // for the card that another one is replacing.
    if (!m_session || !m_session->panels().focusNotesOnOpen()
        || m_session->panels().openCardID() != m_card.id)
        return;
    ProjectSession& session = *m_session;
    session.overlays().takeFocusNotesOnOpen();
    awaitNotes(true);
    QPointer<OpenCardOverlay> self(this);
    m_focusWait = session.clock().after(600ms, [self] {
        if (!self)
            return;
        self->awaitNotes(false);
        self->m_back->focusNotes();
    });
}

void OpenCardOverlay::turn(OpenSide side)
{
    const double goal = side == OpenSide::Back ? 180 : 0;
    if (m_flipTarget == goal)
        return;
    if (side == OpenSide::Front && m_notesAwaited) {
        // Turned back to the front before the notes took the cursor: what is typed next
        // is for the front, not for notes out of sight.
        m_focusWait.reset();
        awaitNotes(false);
    }
    m_flipTarget = goal;
    if (m_session && m_session->panels().openSide() != side)
        m_session->overlays().setOpenSide(side);
    if (!m_session || m_session->reduceMotion()) {
        m_flip = goal;
        settle();
        return;
    }
    startMotion(true);
    m_turn->stop();
    m_turn->setStartValue(m_flip);
    m_turn->setEndValue(goal);
    m_turn->start();
}

void OpenCardOverlay::close()
{
    if (!m_session)
        return;
    ProjectSession& session = *m_session;
    if (m_edits.editing)
        session.edits().updateCard(m_card.id, m_edits.title, m_edits.bodyText);
    if (session.reduceMotion()) {
        session.overlays().closeCard();
        return;
    }
    m_shownTarget = false;
    startMotion(m_turn->state() == QAbstractAnimation::Running);
    m_flight->stop();
    m_home->stop();
    m_home->setStartValue(m_shown);
    m_home->setEndValue(0.0);
    m_home->start();
    QPointer<ProjectSession> weak(m_session);
    const QUuid id = m_card.id;
    m_closeWait = session.clock().after(220ms, [weak, id] {
        if (weak)
            weak->overlays().finishClosingCard(id);
    });
}

QRectF OpenCardOverlay::sourceRect() const
{
    if (!m_session)
        return {};
    const double scale = m_session->view().camera().scale;
    return QRectF(m_session->navigator().screenPoint(QPointF(m_card.x, m_card.y)),
        QSizeF(m_card.width * scale, m_card.height * scale));
}

QRectF OpenCardOverlay::target() const
{
    // The taller side, so that the card keeps its place as it turns.
    return targetRect(
        m_style, sourceRect(), QSizeF(size()), std::max(measuredHeight(true), measuredHeight(false)));
}

qreal OpenCardOverlay::measuredHeight(bool front) const
{
    // The width alone matters here, and it doesn't depend on the face.
    const QRectF t = targetRect(m_style, sourceRect(), QSizeF(size()));
    const int inner = std::max(1, int(t.width() - 2 * facePadding));
    QWidget* face = front ? static_cast<QWidget*>(m_front) : static_cast<QWidget*>(m_back);
    const int content = face->layout() ? face->layout()->totalHeightForWidth(inner + int(2 * facePadding))
                                       : face->heightForWidth(inner);
    return content > 0 ? qreal(content) : (front ? frontStartHeight : backStartHeight);
}

qreal OpenCardOverlay::sideHeight(bool front) const
{
    return std::max<qreal>(0, std::min(target().height(), measuredHeight(front)));
}

qreal OpenCardOverlay::movingHeight() const
{
    // The turn's own value, overshoot trimmed: the pictures reach no further.
    const double turned = std::clamp(m_flip / 180, 0.0, 1.0);
    return std::min(flightMix(m_picturedFront, m_picturedBack, turned), m_pictureFrame.height());
}

QRectF OpenCardOverlay::cardRect() const
{
    if (isMoving() && !m_pictureFrame.isEmpty()) {
        const QRectF t = target();
        return { t.topLeft(), QSizeF(t.width(), movingHeight()) };
    }
    // At rest the paper lies exactly where the side in view was placed.
    return QRectF((m_flipTarget <= 90 ? m_frontScroll : m_backScroll)->geometry());
}

void OpenCardOverlay::placeFaces()
{
    // The one place that sets where the faces stand. Each side's scroller is as tall as
    // that side shows, and the paper at rest is painted from the one in view, so the
    // paper and what it holds change together, in the same frame.
    const QRectF t = target();
    const auto frameOf
        = [&](bool front) { return QRectF(t.topLeft(), QSizeF(t.width(), sideHeight(front))).toRect(); };
    m_frontScroll->setGeometry(frameOf(true));
    m_backScroll->setGeometry(frameOf(false));
    const bool still = !isMoving();
    const bool front = m_flipTarget <= 90;
    m_frontScroll->setVisible(still && m_shownTarget && front);
    m_backScroll->setVisible(still && m_shownTarget && !front);
    update();
}

bool OpenCardOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest && (watched == m_front || watched == m_back))
        placeFaces();
    return QWidget::eventFilter(watched, event);
}

void OpenCardOverlay::startMotion(bool turning)
{
    // Both sides are pictured once, paper and shadows included, so that every frame of
    // the flight or the turn is at most two slices of one transformed picture.
    if (!size().isEmpty()) {
        placeFaces();
        m_picturedFront = sideHeight(true);
        m_picturedBack = sideHeight(false);
        const qreal inView = m_flipTarget <= 90 ? m_picturedFront : m_picturedBack;
        m_pictureFrame = QSizeF(target().width(),
            turning ? std::max(m_picturedFront, m_picturedBack) : std::max<qreal>(inView, 0));
        m_frontPicture = cardPicture(true);
        m_backPicture = cardPicture(false);
    }
    m_frontScroll->hide();
    m_backScroll->hide();
}

void OpenCardOverlay::settle()
{
    if (isMoving())
        return;
    placeFaces();
}

QPixmap OpenCardOverlay::facePicture(bool front, const QSize& size) const
{
    // The side as its scroller shows it where it was placed, down to `size`.
    QScrollArea* scroll = front ? m_frontScroll : m_backScroll;
    scroll->ensurePolished();
    if (QLayout* layout = scroll->widget()->layout())
        layout->activate();
    return scroll->grab(QRect(QPoint(), size));
}

CardPaper OpenCardOverlay::paper() const
{
    CardPaper paper { FaceData(m_card), m_theme };
    paper.fold = m_card.kept ? 18 : 0;
    paper.elevation = m_style == OpenStyle::Inline ? 0.6 : 1.2;
    paper.focused = true;
    return paper;
}

qreal OpenCardOverlay::pictureMargin() const
{
    qreal margin = CardPaper::reach;
    for (const CardPaper::Shadow& shadow : paper().shadows())
        margin
            = std::max(margin, 2 * shadow.blur + std::abs(shadow.offset.x()) + std::abs(shadow.offset.y()));
    return std::ceil(margin);
}

QPixmap OpenCardOverlay::cardPicture(bool front) const
{
    // The face as tall as its side, clipped there as its scroller clips it, on paper as
    // tall as the picture.
    const qreal height = std::min(front ? m_picturedFront : m_picturedBack, m_pictureFrame.height());
    const QPixmap face = facePicture(front, QSizeF(m_pictureFrame.width(), height).toSize());
    const QRectF frame(QPointF(), m_pictureFrame);
    const qreal margin = pictureMargin();
    const qreal ratio = devicePixelRatioF();
    QPixmap picture((frame.size() + QSizeF(2 * margin, 2 * margin)).toSize() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(margin, margin);
    const CardPaper sheet = paper();
    sheet.paintShadows(painter, frame);
    sheet.paintBehind(painter, frame);
    if (!face.isNull())
        painter.drawPixmap(QRectF(frame.topLeft(), face.deviceIndependentSize()), face, QRectF(face.rect()));
    sheet.paintOver(painter, frame);
    return picture;
}

void OpenCardOverlay::paintCard(QPainter& painter, const QRectF& frame, bool front) const
{
    const QPixmap& picture = front ? m_frontPicture : m_backPicture;
    if (isMoving() && !picture.isNull()) {
        const qreal margin = pictureMargin();
        const QSizeF pictured = m_pictureFrame;
        // The picture's width stretched onto the frame's, should the two differ.
        const qreal sx = pictured.width() > 0 ? frame.width() / pictured.width() : 1;
        const qreal left = frame.left() - margin * sx;
        const qreal wide = (pictured.width() + 2 * margin) * sx;
        const qreal tall = frame.height();
        if (std::abs(tall - pictured.height()) < 0.5) {
            painter.drawPixmap(QRectF(left, frame.top() - margin, wide, pictured.height() + 2 * margin),
                picture, QRectF(picture.rect()));
            return;
        }
        // Shorter than pictured: the top of the side, then its foot (the bottom padding,
        // the rounded corners and the shadow below) raised under it, as the side's scroller
        // clips it. Joined row for row in a picture of their own, so that no seam shows
        // once the turn transforms it.
        const qreal ratio = picture.devicePixelRatio();
        const int foot = int(std::round(std::min({ facePadding, tall / 2, pictured.height() / 2 }) * ratio));
        const int top = int(std::round((margin + tall) * ratio)) - foot;
        const int footFrom = int(std::round((margin + pictured.height()) * ratio)) - foot;
        const int bottom = int(std::round(margin * ratio));
        const int across = picture.width();
        QPixmap joined(across, top + foot + bottom);
        joined.setDevicePixelRatio(ratio);
        joined.fill(Qt::transparent);
        {
            QPainter join(&joined);
            join.setCompositionMode(QPainter::CompositionMode_Source);
            const auto rows = [&](int from, int to, int count) {
                join.drawPixmap(QRectF(0, to / ratio, across / ratio, count / ratio), picture,
                    QRectF(0, from, across, count));
            };
            rows(0, 0, top);
            rows(footFrom, top, foot + bottom);
        }
        painter.drawPixmap(QRectF(left, frame.top() - margin, wide, qreal(joined.height()) / ratio), joined,
            QRectF(joined.rect()));
        return;
    }
    const CardPaper sheet = paper();
    sheet.paintShadows(painter, frame);
    sheet.paintBehind(painter, frame);
    sheet.paintOver(painter, frame);
}

void OpenCardOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double shownOpacity = backdropOpacity(m_style, true);
    const double hiddenOpacity = backdropOpacity(m_style, false);
    QColor backdrop = m_style == OpenStyle::Inline ? QColor(Qt::black) : m_theme.canvasDeep;
    backdrop.setAlphaF(float(std::clamp(flightMix(hiddenOpacity, shownOpacity, m_shown), 0.0, 1.0)));
    painter.fillRect(rect(), backdrop);

    // In motion the frame's height comes from the pictured sides' heights: measuring the
    // faces again each frame would lay them out for nothing.
    const QRectF card = cardRect();
    const QRectF frame(QPointF(), card.size());
    const QRectF source = sourceRect();
    const double startScale = card.width() > 0 ? source.width() / card.width() : 1;
    const double scale = flightMix(startScale, 1, m_shown);
    const QPointF at(
        flightMix(source.left(), card.left(), m_shown), flightMix(source.top(), card.top(), m_shown));
    painter.save();
    if (m_style != OpenStyle::Inline)
        painter.setOpacity(std::clamp(flightMix(0.4, 1, m_shown), 0.0, 1.0));
    painter.translate(at);
    painter.scale(scale, scale);
    const bool backInView = m_flip > 90;
    const double drawn = backInView ? m_flip - 180 : m_flip;
    const qreal eye = std::max(frame.width(), frame.height()) / openFlipPerspective;
    painter.setTransform(flipTransform(drawn, frame.center(), eye), true);
    paintCard(painter, frame, !backInView);
    painter.restore();
}

void OpenCardOverlay::resizeEvent(QResizeEvent*)
{
    placeFaces();
}

void OpenCardOverlay::mousePressEvent(QMouseEvent* event)
{
    // The backdrop: a click anywhere outside the card closes it.
    if (event->button() == Qt::LeftButton && !cardRect().contains(event->position()))
        close();
}

void OpenCardOverlay::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    const bool typed = !event->text().isEmpty() && event->text().front().isPrint()
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (typed && m_notesAwaited) {
        // Typed while the card still turns to its notes: the words go there.
        m_back->typeIntoNotes(event);
        return;
    }
    QWidget::keyPressEvent(event);
}

QVariant OpenCardOverlay::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // While the notes wait for the cursor the card takes text, so the table's keys
    // leave what is typed to it.
    if (query == Qt::ImEnabled)
        return m_notesAwaited;
    return QWidget::inputMethodQuery(query);
}

void OpenCardOverlay::awaitNotes(bool on)
{
    m_notesAwaited = on;
    setAttribute(Qt::WA_InputMethodEnabled, on);
}

} // namespace qh
