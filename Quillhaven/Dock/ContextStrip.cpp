/*
 * Shows a row of hints under the deck that follows the session: idle tips when nothing is focused,
 * commands for a selection of two or more cards, or the focused card's actions. `refresh` builds
 * the row at Full, Essential and Minimal density, measures each, and keeps the first that fits the
 * available width. The focused card's actions are worked out once per refresh and shared by the
 * card rendering and the More popover, which lists all of them. Painting goes through a cached
 * picture that `redraw` empties. A click runs an item only when the press and the release land on
 * that same item.
 */
#include "Dock/ContextStrip.h"

#include "Controls/PaperPopover.h"
#include "Design/Brand/Brand.h"
#include "Design/Paint/SmoothRect.h"
#include "Design/Paint/SoftShadow.h"
#include "Dock/Hint.h"
#include "Dock/MoreActions.h"
#include "Faces/FaceData.h"
#include "Session/CommandCatalogue.h"
#include "Session/ProjectSession.h"
#include "Session/SessionEdits.h"
#include "Session/SessionNavigator.h"

#include <QFontMetricsF>
#include <QHash>
#include <QMouseEvent>
#include <QPainter>

namespace qh {

namespace {

using StripItem = ContextStrip::Item;
using StripKind = ContextStrip::Item::Kind;

// Gap between items, then the capsule's inner padding, sideways and up and down; `naturalSize` and
// `itemRects` both lay out with these.
constexpr qreal stripSpacing = 4;
constexpr qreal stripPadX = 8;
constexpr qreal stripPadY = 6;
constexpr qreal labelPad = 4;
constexpr qreal dotSide = 3;
constexpr qreal dotPad = 2;
constexpr qreal pendingSide = 8;
constexpr qreal morePadX = 9;
constexpr qreal morePadY = 5;
constexpr qreal moreSpacing = 4;
constexpr qreal moreChevron = 7;

QFont stripLabelFont()
{
    return Brand::text(11.5, FontWeight::Medium, false);
}

QFont stripMoreFont()
{
    return Brand::text(12, FontWeight::Semibold, false);
}

StripItem stripLabelItem(const QString& text)
{
    StripItem item;
    item.kind = StripKind::Label;
    item.title = text;
    return item;
}

StripItem stripDotItem()
{
    StripItem item;
    item.kind = StripKind::Dot;
    return item;
}

// By default a hint is secondary, enabled and not lit; it is clickable only when `run` is set.
StripItem stripHintItem(const QString& title, std::optional<QString> key, std::function<void()> run,
    bool primary = false, bool enabled = true, bool on = false)
{
    StripItem item;
    item.kind = StripKind::Hint;
    item.title = title;
    item.key = std::move(key);
    item.run = std::move(run);
    item.primary = primary;
    item.enabled = enabled;
    item.on = on;
    return item;
}

Hint stripHintOf(const StripItem& item)
{
    // Whether the item has a closure is passed on, so a hint without one draws as one that can't
    // be clicked.
    return Hint { item.title, item.key, item.on, item.primary, bool(item.run), item.enabled, false };
}

QSizeF stripMeasuredSize(const StripItem& item)
{
    // Worked sizes: a dot is 3 + 2·2 = 7 wide and 3 tall; a pending mark is 8 by 8; a label is its
    // text's advance rounded up plus 4 on each side, for example 52.3 becomes 53 + 8 = 61.
    switch (item.kind) {
    case StripKind::Label: {
        const QFontMetricsF metrics(stripLabelFont());
        return QSizeF(std::ceil(metrics.horizontalAdvance(item.title)) + 2 * labelPad, metrics.height());
    }
    case StripKind::Dot:
        return QSizeF(dotSide + 2 * dotPad, dotSide);
    case StripKind::Hint:
        return stripHintOf(item).size();
    case StripKind::More: {
        // The same words in the same letters at every focus move: measured once.
        thread_local const QSizeF more = [] {
            const QFontMetricsF metrics(stripMoreFont());
            return QSizeF(std::ceil(metrics.horizontalAdvance(QStringLiteral("More"))) + moreSpacing
                    + moreChevron + 2 * morePadX,
                std::ceil(metrics.height()) + 2 * morePadY);
        }();
        return more;
    }
    case StripKind::Pending:
        return QSizeF(pendingSide, pendingSide);
    }
    return {};
}

// An item's size depends on its kind, its title and its key alone; the same few come back
// at every focus move, each laying out three renderings, so each is measured once.
QSizeF stripItemSize(const StripItem& item)
{
    // Dots, pending marks and More have fixed sizes, so only labels and hints go through the
    // cache.
    if (item.kind != StripKind::Label && item.kind != StripKind::Hint)
        return stripMeasuredSize(item);
    thread_local QHash<QString, QSizeF> measured;
    QString key = item.title;
    // The separator after the title keeps a label apart from a hint with the same words, and keeps
    // a hint's title from running into its key.
    key += item.kind == StripKind::Label ? u'\x1e' : u'\x1f';
    if (item.key)
        key += *item.key;
    if (const auto found = measured.constFind(key); found != measured.constEnd())
        return *found;
    // Titles carry counts and names: start again rather than grow without end.
    if (measured.size() >= 2048)
        measured.clear();
    const QSizeF size = stripMeasuredSize(item);
    measured.insert(key, size);
    return size;
}

// Runs a command of the list on those cards while the session lives.
std::function<void()> stripRun(QPointer<ProjectSession> session, CommandID command, QList<QUuid> cards)
{
    // The session is checked when the closure runs, not when it is built, so a closure kept past
    // the session does nothing.
    return [session, command, cards] {
        if (session)
            CommandCatalogue::run(command, *session, cards);
    };
}

// The strip's hint for a command of the list on one card: its title and key as the list
// words them, lit while its mark is set.
ContextStrip::CardAction stripAction(
    CommandID id, const Card& card, bool essential, bool minimal, QPointer<ProjectSession> session)
{
    const Command& command = CommandCatalogue::of(id);
    const QString key = command.keyText();
    // An empty key text becomes no key, so the hint shows no key cap.
    return ContextStrip::CardAction { command.title(CommandPlace::Strip, card),
        key.isEmpty() ? std::nullopt : std::optional<QString>(key), command.checked(card), essential, minimal,
        stripRun(session, id, { card.id }) };
}

// The selection's hint for a command of the list on the selected cards.
StripItem stripSelectionItem(CommandID id, const QList<QUuid>& ids, bool withKey,
    QPointer<ProjectSession> session, bool primary = false, bool busy = false)
{
    const Command& command = CommandCatalogue::of(id);
    // A busy command gets its busy title and is disabled.
    return stripHintItem(command.title(CommandPlace::Selection, busy),
        withKey ? std::optional<QString>(command.keyText()) : std::nullopt, stripRun(session, id, ids),
        primary, !busy);
}

} // namespace

ContextStrip::ContextStrip(
    ProjectSession& session, const DeckTheme& theme, DockServices services, QWidget* parent)
    : QWidget(parent)
    , m_session(&session)
    , m_theme(theme)
    , m_services(std::move(services))
{
    setMouseTracking(true);
    // The capsule is painted with rounded ends, so the corners outside it must stay clear.
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(QStringLiteral("Actions"));
    refresh();
}

ContextStrip::~ContextStrip()
{
    // Only an open popover is deleted; a closed one has deleted itself, which empties the pointer.
    delete m_more.data();
}

bool ContextStrip::moreOpen() const
{
    // The popover deletes itself on close, so an empty pointer means it is closed.
    return m_more != nullptr;
}

MoreActions* ContextStrip::moreActions() const
{
    return m_more ? qobject_cast<MoreActions*>(m_more->content()) : nullptr;
}

void ContextStrip::setTheme(const DeckTheme& theme)
{
    m_theme = theme;
    // The theme changes only colours, not sizes, so repainting is enough.
    redraw();
}

void ContextStrip::setAvailableWidth(qreal width)
{
    m_available = width;
    // The width is part of what `refresh` compares, so a new width always lays the row out again.
    refresh();
}

// ---- Decisions

ContextStrip::State ContextStrip::stateOf(
    const QSet<QUuid>& selection, const std::optional<QUuid>& focus, const Project& deck)
{
    // A selection of two or more outranks the focus. A focus whose card is no longer in the deck
    // counts as idle.
    if (selection.size() >= 2)
        return State::Selection;
    if (focus && deck.cards.find(*focus))
        return State::Card;
    return State::Idle;
}

QList<StripItem> ContextStrip::idleItems(Density density)
{
    QList<StripItem> items { stripLabelItem(QStringLiteral("Click a card to focus it")), stripDotItem(),
        stripLabelItem(QStringLiteral("Drag to move around")), stripDotItem(),
        stripLabelItem(QStringLiteral("Pinch or Ctrl+scroll to zoom")) };
    // Full and Essential show all five tips; Minimal keeps the first three.
    if (density != ContextStrip::Density::Minimal)
        items << stripDotItem() << stripLabelItem(QStringLiteral("Double-click to write a card"))
              << stripDotItem() << stripLabelItem(QStringLiteral("Shift+drag to select"));
    return items;
}

QList<StripItem> ContextStrip::selectionItems(
    const QList<QUuid>& ids, bool synthesizing, Density density, QPointer<ProjectSession> session)
{
    // Keys by density: MakeSense shows its key only at Full and not while synthesizing; LandThis
    // and Connect show theirs only at Full; Keep and Delete always show theirs.
    const bool full = density == ContextStrip::Density::Full;
    const bool roomy = density != ContextStrip::Density::Minimal;
    QList<StripItem> items { stripLabelItem(QString::number(ids.size()) + QStringLiteral(" selected")) };
    items << stripSelectionItem(
        CommandID::MakeSense, ids, full && !synthesizing, session, true, synthesizing);
    // Minimal drops LandThis, Connect and Keep. Connect appears only for exactly two cards.
    if (roomy) {
        items << stripSelectionItem(CommandID::LandThis, ids, full, session);
        if (ids.size() == 2)
            items << stripSelectionItem(CommandID::Connect, ids, full, session);
        items << stripSelectionItem(CommandID::Keep, ids, true, session);
    }
    items << stripSelectionItem(CommandID::Delete, ids, true, session);
    // Esc is shown only when the row has room. The draft is committed before the selection is
    // cleared.
    items << stripHintItem(QStringLiteral("Clear"),
        roomy ? std::optional<QString>(QStringLiteral("Esc")) : std::nullopt, [session] {
            if (!session)
                return;
            session->edits().commitDraft();
            session->navigator().deselectAll();
        });
    // During a synthesis MakeSense is disabled and a pending mark ends the row.
    if (synthesizing) {
        StripItem pending;
        pending.kind = StripKind::Pending;
        items << pending;
    }
    return items;
}

QList<StripItem> ContextStrip::cardItems(
    const Card& card, const QList<ContextStrip::CardAction>& actions, Density density)
{
    QList<StripItem> items;
    for (const ContextStrip::CardAction& action : actions) {
        // Full shows every action. Essential shows those marked essential. Minimal shows those
        // marked both essential and minimal.
        const bool visible = density == ContextStrip::Density::Full
            || (density == ContextStrip::Density::Essential && action.essential)
            || (density == ContextStrip::Density::Minimal && action.essential && action.minimal);
        if (visible)
            items << stripHintItem(action.title, action.key, action.run, false, true, action.on);
    }
    // Full adds the modifier-click tip, except on build and ask cards, and has no More. The
    // narrower renderings end with More, whose popover lists every action.
    if (density == ContextStrip::Density::Full) {
        if (!card.isBuild() && !card.asks)
            items << stripDotItem()
                  << stripLabelItem(QStringLiteral("Alt+click: think harder  ·  Ctrl+click: search the web"));
    } else {
        StripItem more;
        more.kind = StripKind::More;
        more.title = QStringLiteral("More");
        items << more;
    }
    return items;
}

QString ContextStrip::doorRange(const Card& card)
{
    // The range is capped at six: 3 doors give "1–3", and 9 give "1–6".
    return QStringLiteral("1–") + QString::number(std::min<qsizetype>(card.doors.size(), 6));
}

QList<ContextStrip::CardAction> ContextStrip::cardActions(
    const Card& card, const CardFacts& facts, QPointer<ProjectSession> session, const DockServices& services)
{
    // Build cards and ask cards get their own lists, with build taking precedence. Other cards get
    // the list below, in this order.
    if (card.build)
        return buildActions(card, *card.build, facts, session, services);
    if (card.asks)
        return askActions(card, *card.asks, session);
    // Root cards get no Keep, LookUp, SetAside, GroundRule or Decision.
    const bool notRoot = card.origin != CardOrigin::Root;
    QList<ContextStrip::CardAction> list;
    list << stripAction(CommandID::Open, card, true, true, session);
    if (facts.showsMore || card.expanded.value_or(false))
        list << stripAction(CommandID::ShowWhole, card, true, true, session);
    if (!card.doors.isEmpty())
        list << ContextStrip::CardAction { QStringLiteral("Take a door"), doorRange(card), false, true, false,
            {} };
    if (notRoot)
        list << stripAction(CommandID::Keep, card, true, true, session);
    list << stripAction(CommandID::Reply, card, true, false, session);
    list << stripAction(CommandID::OwnDoor, card, false, false, session);
    if (notRoot) {
        list << stripAction(CommandID::LookUp, card, true, false, session);
        list << stripAction(CommandID::SetAside, card, true, false, session);
        list << stripAction(CommandID::GroundRule, card, false, false, session);
        list << stripAction(CommandID::Decision, card, false, false, session);
    }
    // Branch is offered only to a card that some other card names as its parent.
    if (facts.hasChildren)
        list << stripAction(CommandID::Branch, card, false, false, session);
    list << stripAction(CommandID::BuildThis, card, true, false, session);
    list << stripAction(CommandID::Notes, card, false, false, session);
    list << stripAction(CommandID::FrameBranch, card, false, false, session);
    return list;
}

QList<ContextStrip::CardAction> ContextStrip::buildActions(const Card& card, const BuildRun& run,
    const CardFacts&, QPointer<ProjectSession> session, const DockServices& services)
{
    // While the build runs, only Open, Stop, Keep, Show folder, Reply and Notes are offered.
    const bool active = run.isActive();
    QList<ContextStrip::CardAction> list;
    list << stripAction(CommandID::Open, card, true, true, session);
    if (active)
        list << stripAction(CommandID::StopBuild, card, true, true, session);
    if (!active) {
        if (!card.doors.isEmpty())
            list << ContextStrip::CardAction { QStringLiteral("Next step"), doorRange(card), false, true,
                false, {} };
        list << stripAction(CommandID::OwnDoor, card, true, false, session);
        if (run.preview)
            list << stripAction(CommandID::OpenBuildResult, card, true, true, session);
        // Undo or Redo needs both snapshots and at least one change. `undone` picks Redo.
        if (run.before && run.after && !run.changes.isEmpty())
            list << stripAction(
                run.undone ? CommandID::RedoBuild : CommandID::UndoBuild, card, true, false, session);
        // Retry is offered for every status except Done.
        if (run.status != BuildRun::Status::Done)
            list << stripAction(CommandID::RetryBuild, card, true, false, session);
    }
    list << stripAction(CommandID::Keep, card, true, false, session);
    const QString folder = run.folder;
    // The folder and the service are captured by value, so the closure holds nothing of the
    // session.
    const auto reveal = services.revealFolder;
    list << ContextStrip::CardAction { QStringLiteral("Show folder"), std::nullopt, false, false, false,
        [folder, reveal] {
            // The service looks at the disk on a worker, and shows only an existing
            // directory: a stored or imported deck names the folder, and a file handed
            // to an opener could run.
            if (reveal && !folder.trimmed().isEmpty())
                reveal(folder);
        } };
    list << stripAction(CommandID::Reply, card, false, false, session);
    list << stripAction(CommandID::Notes, card, false, false, session);
    return list;
}

QList<ContextStrip::CardAction> ContextStrip::askActions(
    const Card& card, const AgentAsk& ask, QPointer<ProjectSession> session)
{
    const QUuid id = card.id;
    // A question offers "Pick one" and "Answer in your words". Any other ask offers "Answer" and
    // "Say something else". The door hint is essential and minimal but has no closure.
    const bool question = ask.kind == AgentAsk::Kind::Question;
    QList<ContextStrip::CardAction> list;
    if (!card.doors.isEmpty()) {
        list << ContextStrip::CardAction { question ? QStringLiteral("Pick one") : QStringLiteral("Answer"),
            doorRange(card), false, true, true, {} };
        list << ContextStrip::CardAction { question ? QStringLiteral("Answer in your words")
                                                    : QStringLiteral("Say something else"),
            CommandCatalogue::of(CommandID::OwnDoor).key, false, true, false,
            stripRun(session, CommandID::OwnDoor, { id }) };
    }
    list << stripAction(CommandID::Keep, card, true, false, session);
    const QUuid runID = ask.runID;
    // Reveals the run card, commits any draft, then makes that card the only one selected.
    list << ContextStrip::CardAction { QStringLiteral("Show its run"), std::nullopt, false, true, false,
        [session, runID] {
            if (!session)
                return;
            session->navigator().reveal(runID, true);
            session->edits().commitDraft();
            session->navigator().selectOnly(runID);
        } };
    return list;
}

ContextStrip::Density ContextStrip::choose(const QList<qreal>& naturalWidths, qreal available)
{
    // The widths come in the order Full, Essential, Minimal, and an index is cast straight to
    // `Density`, so that order must match the enum. For widths {620, 480, 300}, a width of 500
    // gives Essential, and 200 gives Minimal even though that overflows.
    for (qsizetype i = 0; i < naturalWidths.size(); ++i) {
        if (naturalWidths[i] <= available)
            return Density(i);
    }
    return ContextStrip::Density::Minimal;
}

QSizeF ContextStrip::naturalSize(const QList<StripItem>& items)
{
    qreal width = 0;
    qreal height = 0;
    for (const StripItem& item : items) {
        const QSizeF size = stripItemSize(item);
        width += size.width();
        height = std::max(height, size.height());
    }
    // Example: items 40 and 60 wide and 20 tall give 40 + 60 + 4 + 16 = 120 by 20 + 12 = 32. No
    // items give 16 by 12.
    if (!items.isEmpty())
        width += stripSpacing * (items.size() - 1);
    return QSizeF(width + 2 * stripPadX, height + 2 * stripPadY);
}

// ---- The widget

QList<StripItem> ContextStrip::itemsAt(Density density) const
{
    // With the session gone, the strip falls back to the idle tips.
    if (!m_session)
        return idleItems(density);
    const ProjectSession& s = *m_session;
    const Project& deck = s.project();
    switch (stateOf(s.view().selection(), s.view().focusID(), deck)) {
    case State::Idle:
        return idleItems(density);
    case State::Selection: {
        const QSet<QUuid>& selection = s.view().selection();
        // The selection set turns into a list in the set's own order, which is also the order the
        // commands get the cards.
        return selectionItems(
            QList<QUuid>(selection.begin(), selection.end()), s.dealing().synthesizing(), density, m_session);
    }
    case State::Card:
        // This uses the `m_actions` that `refresh` computed, so `refresh` must set them before
        // calling this.
        return cardItems(*deck.cards.find(*s.view().focusID()), m_actions, density);
    }
    return {};
}

void ContextStrip::refresh()
{
    // The renderings follow the deck, the selection, the focus, a running synthesis and
    // the width; when none of them moved there is nothing to lay out again.
    if (m_session) {
        const ProjectSession& s = *m_session;
        Looked looked { s.projectRevision(), s.view().focusID(), s.view().selection(),
            s.dealing().synthesizing(), m_available };
        // Without a session nothing is compared, and the row is always rebuilt.
        if (m_looked == looked)
            return;
        m_looked = std::move(looked);
    }
    // Outside the Card state the actions stay empty, and an open More popover is given the empty
    // list below.
    m_actions.clear();
    if (m_session) {
        const ProjectSession& s = *m_session;
        const Project& deck = s.project();
        if (stateOf(s.view().selection(), s.view().focusID(), deck) == State::Card) {
            // The set of parent ids is rebuilt only when the deck's revision moved. It holds every
            // card id that another card names as its parent.
            if (m_parentsRevision != s.projectRevision()) {
                m_parents.clear();
                for (auto it = deck.cards.begin(); it != deck.cards.end(); ++it) {
                    if (it->parentID)
                        m_parents.insert(*it->parentID);
                }
                m_parentsRevision = s.projectRevision();
            }
            const Card& card = *deck.cards.find(*s.view().focusID());
            const FaceData face(card);
            // The card has more to show when its face has more, already shows more, or is
            // expanded.
            const CardFacts facts { m_parents.contains(card.id), face.hasMore || face.more || face.expanded };
            m_actions = cardActions(card, facts, m_session, m_services);
        }
    }
    QList<QList<StripItem>> renderings { itemsAt(ContextStrip::Density::Full),
        itemsAt(ContextStrip::Density::Essential), itemsAt(ContextStrip::Density::Minimal) };
    QList<qreal> widths;
    for (const auto& rendering : renderings)
        widths << naturalSize(rendering).width();
    // The chosen density leaves `sidePadding` free on each side of the available width.
    m_density = choose(widths, m_available - 2 * sidePadding);
    m_items = renderings[int(m_density)];
    // Hover and press indices pointed into the old list, so both are reset.
    m_hover = -1;
    m_pressed = -1;
    if (MoreActions* more = moreActions())
        more->setActions(m_actions);
    const QSize size = naturalSize(m_items).toSize();
    // The widget is resized only when the size changed, and then the layout is told of the new
    // hint.
    if (size != this->size()) {
        resize(size);
        updateGeometry();
    }
    redraw();
}

QSize ContextStrip::sizeHint() const
{
    return naturalSize(m_items).toSize();
}

QList<QRectF> ContextStrip::itemRects(const QList<StripItem>& items) const
{
    QList<QRectF> rects;
    // Items run left to right from the left padding, each centred on the widget's height.
    qreal x = stripPadX;
    const qreal mid = height() / 2.0;
    for (const StripItem& item : items) {
        const QSizeF size = stripItemSize(item);
        rects << QRectF(QPointF(x, mid - size.height() / 2), size);
        x += size.width() + stripSpacing;
    }
    return rects;
}

int ContextStrip::itemAt(QPointF point) const
{
    const QList<QRectF> rects = itemRects(m_items);
    for (qsizetype i = 0; i < rects.size(); ++i) {
        const StripItem& item = m_items[i];
        // Only enabled hints with a closure, and More, answer the mouse. Anywhere else gives -1.
        const bool clickable
            = (item.kind == StripKind::Hint && item.run && item.enabled) || item.kind == StripKind::More;
        if (clickable && rects[i].contains(point))
            return int(i);
    }
    return -1;
}

void ContextStrip::redraw()
{
    // Empties the cached picture so the next paint renders the strip again through `paintStrip`.
    m_picture.clear();
    update();
}

void ContextStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_picture.draw(painter, size(), devicePixelRatioF(), [this](QPainter& p) { paintStrip(p); });
}

void ContextStrip::paintStrip(QPainter& painter) const
{
    // The half-pixel inset puts the 1-pixel outline on pixel centres. A radius of half the height
    // gives round ends.
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = SmoothRect::path(capsule, capsule.height() / 2);
    // Dark themes fill with the card colour; light ones use a fixed cream.
    painter.fillPath(shape, m_theme.isDark ? m_theme.card : QColor(247, 241, 231));
    painter.setPen(QPen(m_theme.cardStroke, 1));
    painter.drawPath(shape);
    const QList<QRectF> rects = itemRects(m_items);
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const StripItem& item = m_items[i];
        const QRectF r = rects[i];
        switch (item.kind) {
        case StripKind::Label:
            painter.setFont(stripLabelFont());
            painter.setPen(m_theme.muted);
            painter.drawText(r, Qt::AlignCenter, item.title);
            break;
        case StripKind::Dot: {
            QColor dot = m_theme.muted;
            dot.setAlphaF(dot.alphaF() * 0.5);
            painter.setPen(Qt::NoPen);
            painter.setBrush(dot);
            painter.drawEllipse(
                QRectF(r.center() - QPointF(dotSide / 2, dotSide / 2), QSizeF(dotSide, dotSide)));
            break;
        }
        case StripKind::Hint: {
            Hint hint = stripHintOf(item);
            hint.hover = i == m_hover;
            hint.paint(painter, r, m_theme);
            break;
        }
        case StripKind::More: {
            QColor ink = m_theme.ink;
            ink.setAlphaF(0.75);
            // The wash shows while the pointer is over More and while its popover is open.
            if (i == m_hover || m_more) {
                QColor wash = m_theme.ink;
                wash.setAlphaF(0.06);
                painter.fillPath(SmoothRect::path(r, r.height() / 2), wash);
            }
            painter.setFont(stripMoreFont());
            painter.setPen(ink);
            // The text keeps clear of the padding, the gap and the chevron on the right.
            const QRectF text = r.adjusted(morePadX, 0, -(morePadX + moreSpacing + moreChevron), 0);
            painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("More"));
            const QPointF c(r.right() - morePadX - moreChevron / 2, r.center().y());
            painter.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(Qt::NoBrush);
            // An upward caret, 6 wide, centred in the chevron's slot, for a popover that opens
            // above.
            painter.drawPolyline(
                QPolygonF { c + QPointF(-3, 1.8), c + QPointF(0, -1.5), c + QPointF(3, 1.8) });
            break;
        }
        case StripKind::Pending: {
            QColor dot = m_theme.muted;
            painter.setPen(Qt::NoPen);
            painter.setBrush(dot);
            painter.drawEllipse(r.center(), 3, 3);
            break;
        }
        }
    }
}

void ContextStrip::mouseMoveEvent(QMouseEvent* event)
{
    const int hit = itemAt(event->position());
    // The row is repainted only when the item under the pointer changes.
    if (hit != m_hover) {
        m_hover = hit;
        setCursor(hit >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
        redraw();
    }
}

void ContextStrip::leaveEvent(QEvent*)
{
    m_hover = -1;
    unsetCursor();
    redraw();
}

void ContextStrip::mousePressEvent(QMouseEvent* event)
{
    // Only a left press is recorded; any other button clears the press.
    m_pressed = event->button() == Qt::LeftButton ? itemAt(event->position()) : -1;
}

void ContextStrip::mouseReleaseEvent(QMouseEvent* event)
{
    const int hit = itemAt(event->position());
    const int pressed = std::exchange(m_pressed, -1);
    // A release away from the pressed item, or one with no press recorded, does nothing.
    if (hit < 0 || hit != pressed)
        return;
    // The item is copied, so its closure stays alive even if running it leads to `m_items` being
    // replaced.
    const StripItem item = m_items[hit];
    if (item.kind == StripKind::More)
        toggleMore();
    else if (item.run)
        item.run();
}

void ContextStrip::toggleMore()
{
    if (m_more) {
        // Closing deletes the popover, which empties `m_more`.
        m_more->close();
        return;
    }
    auto* popover = new PaperPopover(m_theme, this);
    popover->setAttribute(Qt::WA_DeleteOnClose);
    auto* content
        = new MoreActions(m_actions, m_theme, MoreActionsStyle::standard(), [popover] { popover->close(); });
    popover->setContent(content);
    m_more = popover;
    // Redrawn on close and on deletion, so the More wash goes away with the popover.
    connect(popover, &PaperPopover::closed, this, &ContextStrip::redraw);
    connect(popover, &QObject::destroyed, this, &ContextStrip::redraw);
    // The popover hangs above the More control.
    const QList<QRectF> rects = itemRects(m_items);
    // Without a More item, the popover anchors to the whole strip.
    QRect anchor = rect();
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items[i].kind == StripKind::More)
            anchor = rects[i].toAlignedRect();
    }
    // A child that lets the mouse through marks the More control's rectangle for the popover to
    // hang from. It is deleted along with the popover.
    auto* place = new QWidget(this);
    place->setGeometry(anchor);
    place->setAttribute(Qt::WA_TransparentForMouseEvents);
    place->show();
    connect(popover, &QObject::destroyed, place, &QObject::deleteLater);
    popover->popup(place, Qt::TopEdge);
    redraw();
}

} // namespace qh
