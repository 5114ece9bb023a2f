#pragma once

#include "Canvas/CardBackItem.h"
#include "Canvas/WorldItem.h"
#include "Composer/SlotError.h"
#include "Design/Brand/Brand.h"
#include "Session/PendingSlot.h"

#include <QDateTime>
#include <QStaticText>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace qh {

class AppModel;
class CanvasCard;
class OpenDeck;
class WaitLineTimer;

// A slot being dealt, painted on the table until its card takes its place: a breathing
// card back (with the group's waiting line on the slot that carries it), a still back
// at 60 % on a failed slot whose group speaks elsewhere, or the error face with the
// fixes that apply. Its buttons ("Cancel", the fixes) are regions the table routes
// clicks to; they act only through the session's slot operations. The waiting line is
// redrawn by the table's one WaitLineTimer as its count of seconds turns, not with the
// back's breathing frames; with Reduce Motion on nothing else of a slot moves.
class SlotView final : public WorldItem {
public:
    enum class Look {
        // The group's failed slot: the error face with its fixes.
        ErrorFace,
        // A failed slot of a group whose status another slot carries: a still, blank back.
        StillBack,
        // A breathing back with the slot's label and note; on the group's status slot
        // the waiting line sits over its lower corner.
        WaitingBack,
        // A waiting slot whose card has a title as the reply streams: the card's face as
        // far as it has come, with the waiting line on the group's status slot.
        StreamingFace,
    };

    // The regions a click can land on.
    enum Region { Body = 0, Cancel = 1, FirstOffer = 2 };

    // What the buttons do: the session's slot operations and the model settings.
    struct Operations {
        std::function<void()> cancelDeal; // every slot of the opening deal
        std::function<void(const QUuid&)> cancelSlot;
        std::function<void(const QUuid&)> retry;
        std::function<void(const QUuid&)> dismiss;
        std::function<void()> openModelSettings;
    };

    // Without `lines` the waiting line is redrawn only when the table draws anyway.
    SlotView(PendingSlot slot, const DeckTheme& theme, const OpenDeck& session, const AppModel& app,
        Operations operations, std::shared_ptr<WaitLineTimer> lines = {});
    ~SlotView() override;
    SlotView(const SlotView&) = delete;
    SlotView& operator=(const SlotView&) = delete;

    // The session's own slot operations, while the session lives.
    static Operations sessionOperations(OpenDeck& session, std::function<void()> openModelSettings);
    // The table's slot item maker for a session: each slot becomes a SlotView acting
    // through the session's operations, and their waiting lines share one timer.
    static std::function<std::unique_ptr<WorldItem>(const PendingSlot&)> maker(OpenDeck& session,
        const AppModel& app, const DeckTheme& theme, std::function<void()> openModelSettings);

    static Look look(const PendingSlot& slot);
    // "Thinking harder", then "Reading the link" or else "Reading the web", joined by
    // " · "; none when neither part applies.
    static std::optional<QString> note(const PendingSlot& slot);

    // Each look fades in over this long when it comes: the slot's first, and the error
    // face or still back when the step fails. How opaque a look is `seconds` after it
    // came; at once under Reduce Motion.
    static constexpr double appearSeconds = 0.2;
    static double appearance(double seconds, bool reduceMotion);

    // The back takes this share of the slot's height; a still back is drawn faded.
    static constexpr qreal backHeight = 0.82;
    static constexpr qreal stillOpacity = 0.6;

    // How the slot's face and its status line are laid out and lettered.
    struct Style {
        // Room inside the error face, and between its offers.
        qreal facePad = 20;
        qreal offerGap = 16;
        // The status line: inset in the back, room at its sides, the spinner and the gap
        // after it.
        qreal statusInset = 12;
        qreal statusPadX = 9;
        QFont status = Brand::text(11, FontWeight::Medium, false);
        qreal spinner = 12;
        qreal statusGap = 7;
        QFont cancel = Brand::text(11, FontWeight::Semibold, false);
        // Where a breathing back is fully opaque: a still back is drawn at that moment.
        double stillMoment = 1.1;
    };

    const PendingSlot& slot() const { return m_slot; }
    // The fixes the error face offers now (none while waiting).
    QList<SlotError::Offer> offers() const;
    // Where "Cancel" and each offer lie, in world points.
    QRectF cancelRect() const;
    QList<QRectF> offerRects() const;
    // The waiting line's words now, and where the line lies in world points (empty when
    // the slot shows none).
    QString statusText() const;
    QRectF statusRect() const;

    QUuid id() const override { return m_slot.id; }
    QRectF worldRect() const override;
    void paint(QPainter& painter, const Paint& paint) const override;
    // A waiting back breathes and its spinner turns, and a look fades in as it comes,
    // unless motion is reduced.
    bool isAnimating() const override;
    std::optional<int> regionAt(QPointF world) const override;
    void click(int region) override;
    void setPointer(std::optional<int> hovered, std::optional<int> pressed) override;
    // How lit and how pressed a region is, 0 or 1, as the table last said.
    qreal hoverOf(int region) const { return m_hovered == region ? 1 : 0; }
    qreal pressOf(int region) const { return m_pressed == region ? 1 : 0; }
    QString accessibleName() const override;
    void updateSlot(const PendingSlot& slot) override;

private:
    // The error face's parts, laid out for the slot's width, from the face's top-left.
    struct FaceLayout {
        QRectF headline;
        QRectF detail;
        QList<QRectF> offers;
        qreal height = 0;
    };
    FaceLayout faceLayout() const;
    QRectF backRect() const;
    QRectF lineRect() const;
    bool showsLine() const;
    // Has the shared timer redraw the line while the slot shows one.
    void followLine();
    void paintLook(QPainter& painter, const Paint& paint) const;
    void paintStatus(QPainter& painter, const Paint& paint) const;
    // Seconds since the present look came.
    double lookAge() const;
    void paintError(QPainter& painter, const Paint& paint) const;
    // The streaming card's face for the slot's preview in the theme, made or renewed.
    const CanvasCard& face(const DeckTheme& theme) const;
    void run(SlotError::Action action) const;

    PendingSlot m_slot;
    std::optional<int> m_hovered;
    std::optional<int> m_pressed;
    const OpenDeck& m_session;
    const AppModel& m_app;
    Operations m_operations;
    // The theme the face is measured in; follows the table's.
    mutable DeckTheme m_theme;
    CardBackItem m_back;
    CardBackItem m_blank;
    mutable std::unique_ptr<CanvasCard> m_face;
    std::shared_ptr<WaitLineTimer> m_lines;
    QDateTime m_lookSince;
    // The line's words, made and laid out once per second shown.
    mutable qint64 m_shownSeconds = -1;
    mutable QStaticText m_shownStatus;
    Style m_style;
};

} // namespace qh
