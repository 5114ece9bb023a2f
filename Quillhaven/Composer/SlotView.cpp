/*
 * Draws one pending slot on the canvas and handles clicks on it. The slot can be a card back
 * waiting for a deal, a face filling in as content streams, an error face with action buttons, or
 * a still blank back. look picks one of these from the slot's error and preview fields. updateSlot
 * records when the look changes, so each new look fades in over appearSeconds. Layout rects are
 * computed from the slot rect and m_style, then reused for painting, hit testing and the wait
 * line, which a WaitLineTimer shared by every slot from the same maker repaints. Clicks go through
 * regionAt and click to the Operations callbacks.
 */
#include "Composer/SlotView.h"

#include "App/AppModel.h"
#include "Composer/SlotWaitStatus.h"
#include "Composer/TextAction.h"
#include "Composer/WaitLineTimer.h"
#include "Controls/PaperLayers.h"
#include "Design/Brand/Brand.h"
#include "Design/Paint/SmoothRect.h"
#include "Faces/CanvasCard.h"
#include "Faces/FaceData.h"
#include "Session/DeckDealing.h"
#include "Session/OpenDeckPointer.h"
#include "Support/SessionClock.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPointer>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace qh {

namespace {

// The 1e6-high box means only the width limits wrapping, so the result is the full height of the
// wrapped text.
qreal wrappedHeight(const QFont& font, const QString& text, qreal width)
{
    return QFontMetricsF(font).boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, text).height();
}

} // namespace

SlotView::SlotView(PendingSlot slot, const DeckTheme& theme, const OpenDeck& session, const AppModel& app,
    Operations operations, std::shared_ptr<WaitLineTimer> lines)
    : m_slot(std::move(slot))
    , m_session(session)
    , m_app(app)
    , m_operations(std::move(operations))
    , m_theme(theme)
    , m_back(m_slot.id, backRect(), m_slot.label, note(m_slot))
    , m_blank(m_slot.id, backRect(), QString(), std::nullopt, stillOpacity)
    , m_lines(std::move(lines))
    , m_lookSince(session.clock().now())
{
    // PlainText keeps the status text from ever being read as rich text.
    m_shownStatus.setTextFormat(Qt::PlainText);
    followLine();
}

SlotView::~SlotView()
{
    // The timer is shared with other slots, so this slot removes its own line before it is
    // destroyed.
    if (m_lines)
        m_lines->hide(m_slot.id);
}

SlotView::Operations SlotView::sessionOperations(OpenDeck& session, std::function<void()> openModelSettings)
{
    OpenDeckPointer deck(&session);
    // Each operation checks deck before calling, so after the deck pointer reads empty a click
    // does nothing.
    const auto each = [deck](void (DeckDealing::*operation)(const QUuid&)) {
        return [deck, operation](const QUuid& id) {
            if (deck)
                (deck->deals().*operation)(id);
        };
    };
    return { [deck] {
                if (deck)
                    deck->deals().cancelDeal();
            },
        each(&DeckDealing::cancelSlot), each(&DeckDealing::retry), each(&DeckDealing::dismissSlot),
        std::move(openModelSettings) };
}

std::function<std::unique_ptr<WorldItem>(const PendingSlot&)> SlotView::maker(
    OpenDeck& session, const AppModel& app, const DeckTheme& theme, std::function<void()> openModelSettings)
{
    // All slots made by one maker share one WaitLineTimer and use a copy of the theme taken when
    // the maker was created.
    return [&session, &app, theme, operations = sessionOperations(session, std::move(openModelSettings)),
               lines = std::make_shared<WaitLineTimer>(session.clock())](
               const PendingSlot& slot) -> std::unique_ptr<WorldItem> {
        return std::make_unique<SlotView>(slot, theme, session, app, operations, lines);
    };
}

SlotView::Look SlotView::look(const PendingSlot& slot)
{
    // An empty preview still counts as waiting, so a face appears only once something has streamed
    // in.
    if (!slot.error)
        return slot.preview && !slot.preview->isEmpty() ? Look::StreamingFace : Look::WaitingBack;
    return slot.showsError ? Look::ErrorFace : Look::StillBack;
}

std::optional<QString> SlotView::note(const PendingSlot& slot)
{
    QStringList parts;
    if (slot.deep)
        parts.append(QStringLiteral("Thinking harder"));
    if (slot.link)
        parts.append(QStringLiteral("Reading the link"));
    else if (slot.web)
        parts.append(QStringLiteral("Reading the web"));
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QStringLiteral(" · "));
}

void SlotView::updateSlot(const PendingSlot& slot)
{
    // Compared before m_slot is replaced, because the old values are needed for the comparison.
    const bool backChanged = slot.label != m_slot.label || note(slot) != note(m_slot);
    if (look(slot) != look(m_slot))
        m_lookSince = m_session.clock().now();
    m_slot = slot;
    // The back is rebuilt only when its label or note changes; otherwise only its rect moves.
    if (backChanged)
        m_back = CardBackItem(m_slot.id, backRect(), m_slot.label, note(m_slot));
    m_back.setRect(backRect());
    m_blank.setRect(backRect());
    followLine();
}

bool SlotView::isAnimating() const
{
    if (m_session.reduceMotion())
        return false;
    // A waiting back keeps animating; any other look animates only until its fade-in is done, and
    // nothing animates under reduced motion.
    return look(m_slot) == Look::WaitingBack || lookAge() < appearSeconds;
}

bool SlotView::showsLine() const
{
    // The line needs a waiting back or a streaming face, and the slot's showsError flag must also
    // be set.
    return (look(m_slot) == Look::WaitingBack || look(m_slot) == Look::StreamingFace) && m_slot.showsError;
}

void SlotView::followLine()
{
    if (!m_lines)
        return;
    if (showsLine())
        m_lines->show(m_slot.id, m_slot.createdAt, [this] { requestRepaint(lineRect()); });
    else
        m_lines->hide(m_slot.id);
}

QList<SlotError::Offer> SlotView::offers() const
{
    if (look(m_slot) != Look::ErrorFace)
        return {};
    return SlotError::offers(*m_slot.error, m_app.isOnline());
}

QRectF SlotView::backRect() const
{
    // The back takes the slot's full width and backHeight times its height.
    return QRectF(m_slot.rect.topLeft(), QSizeF(m_slot.rect.width(), m_slot.rect.height() * backHeight));
}

QRectF SlotView::worldRect() const
{
    if (look(m_slot) == Look::ErrorFace)
        return QRectF(m_slot.rect.topLeft(), QSizeF(m_slot.rect.width(), faceLayout().height));
    if (look(m_slot) == Look::StreamingFace)
        return QRectF(m_slot.rect.topLeft(),
            QSizeF(m_slot.rect.width(), std::max(m_slot.rect.height(), face(m_theme).height())));
    return backRect();
}

const CanvasCard& SlotView::face(const DeckTheme& theme) const
{
    CanvasCard::Inputs inputs;
    inputs.data = FaceData(m_slot, m_slot.preview.value_or(PartialCard()));
    inputs.center = m_slot.rect.center();
    inputs.theme = theme;
    // The face is built lazily and cached, and its inputs are replaced only when they differ, so
    // repaints don't rebuild it.
    if (!m_face) {
        m_face = std::make_unique<CanvasCard>(std::move(inputs), m_session.clock());
        m_face->setReduceMotion(true); // the slot itself came in; the face only fills
    } else if (!m_face->inputs().sameAs(inputs)) {
        m_face->setInputs(std::move(inputs));
    }
    return *m_face;
}

QString SlotView::statusText() const
{
    return SlotWaitStatus::statusText(
        SlotWaitStatus::elapsedSeconds(m_slot.createdAt, m_session.clock().now()));
}

QRectF SlotView::statusRect() const
{
    return showsLine() ? lineRect() : QRectF();
}

QRectF SlotView::lineRect() const
{
    // Over the lower corner of the back, or of the face as far as it has streamed.
    const QRectF back = look(m_slot) == Look::StreamingFace ? worldRect() : backRect();
    // The line is tall enough for the tallest of the spinner, the status text and the cancel text
    // plus 10, rounded up to a whole unit.
    const qreal height = std::ceil(std::max({ m_style.spinner, QFontMetricsF(m_style.status).height(),
        QFontMetricsF(m_style.cancel).height() + 10 }));
    // The line is inset by statusInset from the left, right and bottom of the back, or of the
    // streamed face.
    return QRectF(back.left() + m_style.statusInset, back.bottom() - m_style.statusInset - height,
        back.width() - 2 * m_style.statusInset, height);
}

QRectF SlotView::cancelRect() const
{
    if (!showsLine())
        return {};
    const QRectF line = lineRect();
    const qreal width
        = std::ceil(QFontMetricsF(m_style.cancel).horizontalAdvance(SlotWaitStatus::cancelTitle()));
    // Cancel is right-aligned inside the line, statusPadX from its right end, and as wide as its
    // title.
    return QRectF(line.right() - m_style.statusPadX - width, line.top(), width, line.height());
}

SlotView::FaceLayout SlotView::faceLayout() const
{
    FaceLayout layout;
    // Without an error the layout stays empty with height 0.
    if (!m_slot.error)
        return layout;
    const DeckTheme& theme = m_theme;
    const qreal inner = m_slot.rect.width() - 2 * m_style.facePad;
    const QPointF origin = m_slot.rect.topLeft() + QPointF(m_style.facePad, m_style.facePad);
    const qreal headline = wrappedHeight(theme.title.fontAtSize(17), m_slot.error->headline(), inner);
    const qreal detail = wrappedHeight(theme.bodyFont.fontAtSize(13), m_slot.error->detail(), inner);
    layout.headline = QRectF(origin, QSizeF(inner, headline));
    // The detail starts 8 below the headline, and the button row starts 12 below the detail.
    layout.detail = QRectF(origin + QPointF(0, headline + 8), QSizeF(inner, detail));
    const qreal rowTop = layout.detail.bottom() + 8 + 4;
    qreal x = origin.x();
    qreal rowHeight = 0;
    // The first pass finds the tallest button; the second centres each button vertically in that
    // row height and places them left to right, offerGap apart.
    for (const SlotError::Offer& offer : SlotError::offers(*m_slot.error, m_app.isOnline()))
        rowHeight = std::max(rowHeight, TextAction::size(offer.title, offer.emphasized).height());
    for (const SlotError::Offer& offer : SlotError::offers(*m_slot.error, m_app.isOnline())) {
        const QSizeF size = TextAction::size(offer.title, offer.emphasized);
        layout.offers.append(QRectF(QPointF(x, rowTop + (rowHeight - size.height()) / 2), size));
        x += size.width() + m_style.offerGap;
    }
    // The height is measured from the slot's top, including the bottom padding.
    layout.height = rowTop + rowHeight + m_style.facePad - m_slot.rect.top();
    return layout;
}

QList<QRectF> SlotView::offerRects() const
{
    if (look(m_slot) != Look::ErrorFace)
        return {};
    return faceLayout().offers;
}

double SlotView::appearance(double seconds, bool reduceMotion)
{
    // Example: half of appearSeconds gives an opacity factor of 0.5; after appearSeconds it stays
    // at 1.
    return reduceMotion ? 1 : std::clamp(seconds / appearSeconds, 0.0, 1.0);
}

double SlotView::lookAge() const
{
    return m_lookSince.msecsTo(m_session.clock().now()) / 1000.0;
}

void SlotView::paint(QPainter& painter, const Paint& paint) const
{
    // The theme from the last paint is stored so faceLayout and face, used between paints, measure
    // with the same theme.
    m_theme = paint.theme;
    painter.save();
    painter.setOpacity(painter.opacity() * appearance(lookAge(), paint.reduceMotion));
    paintLook(painter, paint);
    painter.restore();
}

void SlotView::paintLook(QPainter& painter, const Paint& paint) const
{
    switch (look(m_slot)) {
    case Look::WaitingBack:
        m_back.paint(painter, paint);
        if (m_slot.showsError)
            paintStatus(painter, paint);
        return;
    case Look::StillBack: {
        // The blank back is drawn frozen at the stillMoment time, so a still slot shows no motion.
        Paint still = paint;
        still.seconds = m_style.stillMoment;
        still.reduceMotion = false;
        m_blank.paint(painter, still);
        return;
    }
    case Look::ErrorFace:
        paintError(painter, paint);
        return;
    case Look::StreamingFace:
        painter.save();
        // The face paints relative to its own origin, so the painter is moved to the slot's
        // top-left corner first.
        painter.translate(m_slot.rect.topLeft());
        face(paint.theme).paint(painter);
        painter.restore();
        if (m_slot.showsError)
            paintStatus(painter, paint);
        return;
    }
}

void SlotView::paintStatus(QPainter& painter, const Paint& paint) const
{
    const DeckTheme& theme = paint.theme;
    const QRectF line = lineRect();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme.card);
    painter.drawPath(SmoothRect::path(line, 7));

    // A small spinner: a three-quarter ring turning once a second.
    const QRectF spinner(line.left() + m_style.statusPadX, line.center().y() - m_style.spinner / 2,
        m_style.spinner, m_style.spinner);
    QPen ring(theme.muted, 1.6);
    ring.setCapStyle(Qt::RoundCap);
    painter.setPen(ring);
    painter.setBrush(Qt::NoBrush);
    // Qt arcs use 1/16-degree units. Example: at 2.25 s the turn is 0.25 × 5760 = 1440, or 90°, so
    // the arc starts at 3 o'clock and sweeps 270° clockwise.
    const int turn = paint.reduceMotion ? 0 : int(std::fmod(paint.seconds, 1.0) * 360 * 16);
    painter.drawArc(spinner.adjusted(1, 1, -1, -1), 90 * 16 - turn, -270 * 16);

    const QRectF cancel = cancelRect();
    const qreal textLeft = spinner.right() + m_style.statusGap;
    const qint64 seconds = SlotWaitStatus::elapsedSeconds(m_slot.createdAt, m_session.clock().now());
    // The static text is re-laid out only when the whole-second count changes, not on every frame.
    if (seconds != m_shownSeconds) {
        m_shownSeconds = seconds;
        m_shownStatus.setText(SlotWaitStatus::statusText(seconds));
        m_shownStatus.prepare(QTransform(), m_style.status);
    }
    painter.setFont(m_style.status);
    painter.setPen(theme.muted);
    // The status text gets the space up to 4 units before Cancel and is clipped when it is wider
    // than that.
    const qreal room = std::max<qreal>(0, cancel.left() - 4 - textLeft);
    painter.save();
    if (m_shownStatus.size().width() > room)
        painter.setClipRect(QRectF(textLeft, line.top(), room, line.height()), Qt::IntersectClip);
    const qreal height = QFontMetricsF(m_style.status).height();
    painter.drawStaticText(QPointF(textLeft, line.center().y() - height / 2), m_shownStatus);
    painter.restore();
    QFont cancelLook = m_style.cancel;
    // Cancel is underlined while hovered and drawn at 60% opacity while pressed.
    cancelLook.setUnderline(hoverOf(Cancel) > 0);
    painter.setFont(cancelLook);
    painter.setPen(theme.isDark ? Brand::copperHi : Brand::copperDeep);
    painter.setOpacity(painter.opacity() * (pressOf(Cancel) > 0 ? 0.6 : 1.0));
    painter.drawText(cancel, Qt::AlignCenter | Qt::TextSingleLine, SlotWaitStatus::cancelTitle());
    painter.restore();
}

void SlotView::paintError(QPainter& painter, const Paint& paint) const
{
    const DeckTheme& theme = paint.theme;
    const FaceLayout layout = faceLayout();
    const QRectF face = worldRect();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = SmoothRect::path(face, theme.radius);
    painter.setPen(Qt::NoPen);
    painter.setBrush(PaperLayers::faded(theme.card, 0.6));
    painter.drawPath(shape);
    QPen dashes(PaperLayers::faded(theme.ink, 0.2), 1);
    dashes.setDashPattern({ 3, 4 });
    painter.setPen(dashes);
    painter.setBrush(Qt::NoBrush);
    // The outline is inset by half a unit so the 1-unit dashed line lies fully inside the face's
    // shape.
    painter.drawPath(SmoothRect::path(face.adjusted(0.5, 0.5, -0.5, -0.5), theme.radius));

    painter.setFont(theme.title.fontAtSize(17));
    painter.setPen(theme.ink);
    painter.drawText(layout.headline, Qt::TextWordWrap, m_slot.error->headline());
    painter.setFont(theme.bodyFont.fontAtSize(13));
    painter.setPen(theme.body);
    painter.drawText(layout.detail, Qt::TextWordWrap, m_slot.error->detail());
    const QList<SlotError::Offer> shown = offers();
    // The index is checked against both lists, so a button is painted only when it has both an
    // offer and a rect.
    for (qsizetype i = 0; i < shown.size() && i < layout.offers.size(); ++i)
        TextAction::paint(painter, layout.offers[i], shown[i].title, theme, shown[i].emphasized,
            hoverOf(FirstOffer + int(i)), pressOf(FirstOffer + int(i)));
    painter.restore();
}

std::optional<int> SlotView::regionAt(QPointF world) const
{
    if (!worldRect().contains(world))
        return std::nullopt;
    // The cancel target is widened by 4 on each side, and it is checked before the buttons and the
    // body.
    if (cancelRect().adjusted(-4, 0, 4, 0).contains(world))
        return Cancel;
    const QList<QRectF> rects = offerRects();
    for (qsizetype i = 0; i < rects.size(); ++i) {
        if (rects[i].contains(world))
            return FirstOffer + int(i);
    }
    return Body;
}

void SlotView::setPointer(std::optional<int> hovered, std::optional<int> pressed)
{
    m_hovered = hovered;
    m_pressed = pressed;
}

void SlotView::click(int region)
{
    // Cancel counts only while the wait line is showing; otherwise cancelRect is empty.
    if (region == Cancel && !cancelRect().isEmpty()) {
        // Any slot of the opening deal cancels the whole deal.
        if (SlotWaitStatus::isDeal(m_slot)) {
            if (m_operations.cancelDeal)
                m_operations.cancelDeal();
        } else if (m_operations.cancelSlot) {
            m_operations.cancelSlot(m_slot.id);
        }
        return;
    }
    const QList<SlotError::Offer> shown = offers();
    // Regions below FirstOffer give a negative index and are ignored, so a click on the body does
    // nothing here.
    const int index = region - FirstOffer;
    if (index >= 0 && index < shown.size())
        run(shown[index].action);
}

void SlotView::run(SlotError::Action action) const
{
    const auto call = [this](const std::function<void(const QUuid&)>& operation) {
        if (operation)
            operation(m_slot.id);
    };
    switch (action) {
    case SlotError::Action::OpenSettings:
        if (m_operations.openModelSettings)
            m_operations.openModelSettings();
        return;
    case SlotError::Action::TryAgain:
        call(m_operations.retry);
        return;
    case SlotError::Action::Dismiss:
        call(m_operations.dismiss);
        return;
    }
}

QString SlotView::accessibleName() const
{
    switch (look(m_slot)) {
    case Look::ErrorFace:
        return m_slot.error->headline() + QStringLiteral(". ") + m_slot.error->detail();
    case Look::StillBack:
        // A still slot is announced like a blank card back.
        return CardBack { DeckTheme(), QString(), std::nullopt }.accessibleName();
    case Look::StreamingFace:
        return CanvasCard::accessibilityText(FaceData(m_slot, *m_slot.preview));
    case Look::WaitingBack:
        break;
    }
    const QString back = CardBack { DeckTheme(), m_slot.label, note(m_slot) }.accessibleName();
    // A waiting slot's name adds the elapsed-time status when the slot's showsError flag is set.
    return m_slot.showsError ? back + QStringLiteral(", ") + statusText() : back;
}

} // namespace qh
