#pragma once

#include "Design/Theme/DeckTheme.h"
#include "Design/Theme/OpenStyle.h"
#include "Faces/CardPaper.h"
#include "Model/Card.h"
#include "OpenCard/OpenedCard.h"
#include "Session/PanelState.h"
#include "Support/SessionClock.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <memory>

class QScrollArea;
class QVariantAnimation;

namespace qh {

class OpenCardBack;
class OpenCardFront;

// One card opened large over the table. It flies out of the card's place on the table
// into a rectangle that the opening style picks, over a backdrop that dims the window
// (lift, focus) or only catches clicks (inline); it turns about its upright axis between
// its front (reading, doors) and back (editing, notes, stances, provenance, actions);
// closing saves an edit in progress, flies it home and clears the open card 0.22 s later.
// In flight or turning the card is painted from pictures of its faces; at rest its live
// faces show. The host makes a fresh overlay for each opened card and renews its card
// value whenever the deck changes; the edit buffers are filled once, as it appears.
class OpenCardOverlay final : public QWidget, public OpenedCard {
    Q_OBJECT

public:
    using OpenSide = PanelState::OpenSide;

    static constexpr qreal frontStartHeight = 400;
    static constexpr qreal backStartHeight = 480;

    OpenCardOverlay(ProjectSession& session, const Card& card, const DeckTheme& theme, OpenStyle style,
        QWidget* parent = nullptr);
    ~OpenCardOverlay() override;

    // Flies the card out (or shows it at once under Reduce Motion), picturing its faces as
    // they are now: whatever they read (the live builds, the offers, the site icons) is
    // theirs before this, so that the card flies out as it lands.
    void appear();

    // Where the opened card goes for a source rectangle on screen in a viewport. A card
    // lifted or opened in place from low down rises, to no higher than its usual top, as
    // far as its `face` (the taller side's measured height) needs to show whole.
    static QRectF targetRect(OpenStyle style, const QRectF& source, const QSizeF& viewport, qreal face = 0);
    // The backdrop's opacity (over canvasDeep, or black for inline).
    static double backdropOpacity(OpenStyle style, bool shown);
    // Opening a card on its front asks once for its elaboration: not the starting card,
    // not a build card, not a card with an agent's question or an elaboration already.
    static bool elaboratesOnOpen(const Card& card, OpenSide side);
    // The rotation about the upright axis with the eye at `eye` from the card's plane.
    static QTransform flipTransform(double degrees, const QPointF& centre, qreal eye);

    ProjectSession* session() const override { return m_session; }
    OpenDeck* deck() const override;
    const Card& card() const override { return m_card; }
    const DeckTheme& theme() const override { return m_theme; }
    OpenStyle style() const { return m_style; }
    void setCard(const Card& card);

    using Offers = OpenCardOffers;
    const Offers& offers() const override { return m_offers; }
    void setOffers(const Offers& offers);

    // Saves an edit in progress, flies home, then clears the open card.
    void close() override;
    void turn(OpenSide side) override;
    void submitStartingThought(const QString& text) override;

    bool isShown() const { return m_shownTarget; }
    double flip() const { return m_flipTarget; }
    double flipDrawn() const { return m_flip; } // the angle along the turn's spring now
    bool isMoving() const;
    OpenSide sideInView() const { return m_flipTarget > 90 ? OpenSide::Back : OpenSide::Front; }
    // Where the card stands now. At rest its height is that of the side in view; while it
    // turns the height follows the turn's spring from one side's height to the other's.
    QRectF cardRect() const;

    // The overlay's edit buffers, shared by its faces.
    OpenCardEdits& edits() override { return m_edits; }
    const OpenCardEdits& edits() const { return m_edits; }
    void setEditing(bool on) override;

    OpenCardFront* front() const { return m_front; }
    OpenCardBack* back() const { return m_back; }

Q_SIGNALS:
    void editingChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

private:
    // Takes the session's request to put the cursor in the notes, when it is for this card.
    void takeNotesRequest();
    QRectF sourceRect() const;
    QRectF target() const;
    qreal measuredHeight(bool front) const;
    // The height a side takes: its measured height, no taller than the target.
    qreal sideHeight(bool front) const;
    // In motion: the pictured heights mixed by how far the turn has come.
    qreal movingHeight() const;
    // Sets where both faces stand, and with them the paper at rest; nothing else does.
    void placeFaces();
    // Pictures both sides for the motion that starts; a turn pictures them on paper as
    // tall as the taller side, so that either can be drawn at any height between.
    void startMotion(bool turning);
    void settle();
    QPixmap facePicture(bool front, const QSize& size) const;
    CardPaper paper() const;
    qreal pictureMargin() const;
    QPixmap cardPicture(bool front) const;
    void paintCard(QPainter& painter, const QRectF& frame, bool front) const;

    QPointer<ProjectSession> m_session;
    Card m_card;
    DeckTheme m_theme;
    OpenStyle m_style;
    Offers m_offers;
    OpenCardEdits m_edits;

    bool m_shownTarget = false;
    double m_shown = 0; // 0 at the canvas place, 1 at the target
    double m_flipTarget = 0;
    double m_flip = 0; // degrees as drawn
    QVariantAnimation* m_flight = nullptr;
    QVariantAnimation* m_turn = nullptr;
    QVariantAnimation* m_home = nullptr;
    QSizeF m_pictureFrame; // the paper's size when the sides were pictured
    qreal m_picturedFront = 0; // each side's height then
    qreal m_picturedBack = 0;
    QPixmap m_frontPicture;
    QPixmap m_backPicture;

    QScrollArea* m_frontScroll = nullptr;
    QScrollArea* m_backScroll = nullptr;
    OpenCardFront* m_front = nullptr;
    OpenCardBack* m_back = nullptr;

    std::unique_ptr<SessionClock::Wait> m_turnWait;
    std::unique_ptr<SessionClock::Wait> m_focusWait;
    // Opened to write notes, which don't hold the cursor yet: typing goes to them.
    void awaitNotes(bool on);
    bool m_notesAwaited = false;
    std::unique_ptr<SessionClock::Wait> m_closeWait;
};

} // namespace qh
