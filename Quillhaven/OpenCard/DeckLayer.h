#pragma once

#include "Design/Motion/Spring.h"
#include "Design/Theme/DeckTheme.h"
#include "Faces/FaceLayout.h"
#include "Model/Project.h"
#include "Session/Motion.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QWidget>

class QVariantAnimation;

namespace qh {

class FadeScaleEffect;
class ProjectSession;
class PressSpring;
class TextAction;

// My Deck: the kept cards as tilted deck cards in a grid of 300-wide columns, the landed
// documents newest first, and an empty state; it makes sense of the kept cards, lands
// them, and sends a chosen card back to the table. The grid is painted in this one
// widget, only the rows in view, each card's face laid out once per change of the deck.
class DeckLayer final : public QWidget {
public:
    static constexpr qreal panelWidest = 1080;
    static constexpr qreal columnGap = 28;
    static constexpr qreal rowGap = 28;
    static constexpr qreal sidePadding = 40;

    DeckLayer(ProjectSession& session, const DeckTheme& theme, QWidget* parent = nullptr);

    // "Nothing kept yet", "1 card you chose to keep", "3 cards you chose to keep".
    static QString countLine(qsizetype kept);
    // How many 300-wide columns fit a panel width, at least one.
    static int columns(qreal panelWidth);
    static QList<Landing> landedNewestFirst(const Project& project);

    // Closes My Deck with the short ease-out.
    void close();
    // Comes in from a little larger and transparent, or goes out the same way and hides,
    // along the motion of the change that opened or closed My Deck.
    void fadeIn(const Motion& motion);
    void fadeOut(const Motion& motion);
    // The cards are rising into place, or one is turning upright or back.
    bool isMoving() const;
    qreal scrollOffset() const { return m_scroll; }
    void scrollTo(qreal offset);
    qreal contentHeight() const;
    // Where each kept card stands, in layer points, for those laid out so far.
    QList<QPair<QUuid, QRectF>> cardRects() const;
    // Where each landed document's row stands, newest first, and how far the last
    // pressed one is pressed in.
    QList<QPair<QUuid, QRectF>> landedRects() const;
    double landedPress() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Cell {
        QUuid id;
        int index = 0;
        QRectF rect; // in content points (before scrolling)
    };
    void follow();
    void arrange();
    qreal cardHeight(const Card& card) const;
    const FaceLayout& faceOf(const Card& card) const;
    QRectF panel() const;
    int cellAt(QPointF point) const;
    QList<QUuid> keptIDs() const;
    void reveal(const QUuid& id);
    void tick();
    void setHovered(int cell);
    double hoverOf(int index) const;
    double entranceSeconds() const;
    void runFade(const Motion& motion, bool in);

    QPointer<ProjectSession> m_session;
    DeckTheme m_theme;
    QList<Card> m_kept;
    QList<Cell> m_cells;
    qreal m_gridTop = 0;
    qreal m_gridBottom = 0;
    QList<QPair<Landing, QRectF>> m_landed;
    qreal m_scroll = 0;
    int m_hovered = -1;
    mutable QHash<QUuid, FaceLayout> m_faces;
    TextAction* m_makeSense = nullptr;
    TextAction* m_land = nullptr;
    // The landed row under the press (-1: none), and the row the press spring draws,
    // which stays the released one while it springs back.
    int m_pressedLanding = -1;
    qsizetype m_landingPressShown = -1;
    PressSpring* m_landingPress = nullptr;

    // Motion: the seconds since My Deck came on screen drive the staggered entrance; each
    // card under or just left by the pointer has its own hover spring.
    QVariantAnimation* m_frames = nullptr;
    QElapsedTimer m_clock;
    qint64 m_lastTick = 0;
    double m_seconds = 0;
    bool m_entered = false;
    QHash<int, Spring::State> m_hover;
    Spring m_hoverSpring;
    FadeScaleEffect* m_fade = nullptr;
    QVariantAnimation* m_fadeMotion = nullptr;
};

} // namespace qh
