#pragma once

#include "Design/Paint/PaintCache.h"
#include "Design/Theme/DeckTheme.h"
#include "Dock/DockServices.h"
#include "Model/Project.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace qh {

class MoreActions;
class PaperPopover;
class ProjectSession;

// The one-line capsule above the dock that says what can be done now: gesture hints
// while nothing is focused, the actions of a selection, or those of the focused card (an
// ordinary card, a build run or an agent's question). It fits the window by choosing the
// first of three whole renderings (every action, the essential ones, the minimal ones)
// whose natural width fits; nothing is ever squeezed or cut, and nothing inside animates.
// The key texts are labels only: the strip binds no keys.
class ContextStrip final : public QWidget {
    Q_OBJECT

public:
    // One action offered for the focused card: a hint in the strip, a row under More.
    struct CardAction {
        QString title;
        std::optional<QString> key;
        bool on = false; // its mark is set: drawn highlighted
        bool essential = false; // stays in the essential rendering
        bool minimal = false; // with essential: stays in the minimal one too
        std::function<void()> run; // none: a label that only teaches its key
    };

    // The renderings, in the order they are tried.
    enum class Density {
        Full,
        Essential,
        Minimal,
    };

    enum class State {
        Idle,
        Selection,
        Card,
    };

    // One item of a rendering.
    struct Item {
        enum class Kind {
            Label,
            Dot,
            Hint,
            More,
            Pending,
        };
        Kind kind = Kind::Label;
        QString title;
        std::optional<QString> key;
        bool on = false;
        bool primary = false;
        bool enabled = true;
        std::function<void()> run;
    };

    // What an action list needs beyond the card.
    struct CardFacts {
        bool hasChildren = false;
        bool showsMore = false; // the face has more to show, or is shown whole
    };

    ContextStrip(
        ProjectSession& session, const DeckTheme& theme, DockServices services, QWidget* parent = nullptr);
    ~ContextStrip() override;

    void setTheme(const DeckTheme& theme);
    // Chooses the rendering again for the width the strip may take.
    void setAvailableWidth(qreal width);
    // Reads the session again.
    void refresh();

    Density density() const { return m_density; }
    const QList<Item>& items() const { return m_items; }
    QSize sizeHint() const override;
    bool moreOpen() const;
    MoreActions* moreActions() const;

    // ---- Decisions

    static State stateOf(
        const QSet<QUuid>& selection, const std::optional<QUuid>& focus, const Project& deck);
    static QList<Item> idleItems(Density density);
    static QList<Item> selectionItems(
        const QList<QUuid>& ids, bool synthesizing, Density density, QPointer<ProjectSession> session);
    static QList<Item> cardItems(const Card& card, const QList<CardAction>& actions, Density density);
    static QList<CardAction> cardActions(const Card& card, const CardFacts& facts,
        QPointer<ProjectSession> session, const DockServices& services);
    static QList<CardAction> buildActions(const Card& card, const BuildRun& run, const CardFacts& facts,
        QPointer<ProjectSession> session, const DockServices& services);
    static QList<CardAction> askActions(
        const Card& card, const AgentAsk& ask, QPointer<ProjectSession> session);
    // "1–" and the smaller of the door count and 6.
    static QString doorRange(const Card& card);
    // The renderings' natural widths decide: the first that fits, else the minimal one.
    static Density choose(const QList<qreal>& naturalWidths, qreal available);
    // The natural size of a rendering's capsule.
    static QSizeF naturalSize(const QList<Item>& items);

    static constexpr qreal sidePadding = 16;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // Paints the strip again at the next frame: what it shows changed.
    void redraw();
    void paintStrip(QPainter& painter) const;
    QList<Item> itemsAt(Density density) const;
    QList<QRectF> itemRects(const QList<Item>& items) const;
    int itemAt(QPointF point) const;
    void toggleMore();
    const QList<CardAction>& focusedActions() const { return m_actions; }

    QPointer<ProjectSession> m_session;
    DeckTheme m_theme;
    DockServices m_services;
    qreal m_available = 10000;
    Density m_density = Density::Full;
    QList<Item> m_items;
    QList<CardAction> m_actions;
    // Which cards have children, counted once per deck revision.
    qint64 m_parentsRevision = -1;
    QSet<QUuid> m_parents;
    int m_hover = -1;
    PaintCache m_picture;
    int m_pressed = -1;
    QPointer<PaperPopover> m_more;
    // What the renderings were made from.
    struct Looked {
        qint64 revision = -1;
        std::optional<QUuid> focus;
        QSet<QUuid> selection;
        bool synthesizing = false;
        qreal available = 0;

        bool operator==(const Looked&) const = default;
    };
    std::optional<Looked> m_looked;
};

} // namespace qh
