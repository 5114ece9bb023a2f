/*
 * Lays out the dock's button row (zoom, readout, drafting, dealing, sources, Make sense and a
 * Thinking tools menu) and paints the plate behind it. Each button's action holds its own copy of
 * the session pointer and checks it before calling into the session's navigator, deals, sources,
 * thinking, landings or replayer. refresh() reads the session again to update the zoom readout,
 * which buttons are enabled and the Make sense tip. keptIDs() caches kept cards per project
 * revision and also sets m_hasRoot, so it must run before m_hasRoot is read. The tools menu is
 * rebuilt each time it opens, and the build popover is tracked through a guarded pointer while it
 * is open.
 */
#include "Dock/ControlDock.h"

#include "App/Preferences.h"
#include "Controls/PaperPopover.h"
#include "Design/Brand/Brand.h"
#include "Design/Paint/SmoothRect.h"
#include "Dock/DockButton.h"
#include "Model/Project.h"
#include "Session/DealingState.h"
#include "Session/DeckDealing.h"
#include "Session/OpenDeck.h"
#include "Session/SessionLandings.h"
#include "Session/SessionNavigator.h"
#include "Session/SessionReplay.h"
#include "Session/SessionThinking.h"
#include "Session/SessionViewState.h"
#include "Session/SourceImport.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>

#include <cmath>

namespace qh {

namespace {

// Gives the menu label for a bridge frequency; a value outside the three named ones yields an
// empty string.
QString dockFrequencyName(BridgeScout::Frequency frequency)
{
    switch (frequency) {
    case BridgeScout::Frequency::Off:
        return QStringLiteral("Off");
    case BridgeScout::Frequency::Rare:
        return QStringLiteral("Rare");
    case BridgeScout::Frequency::Occasional:
        return QStringLiteral("Occasional");
    }
    return {};
}

} // namespace

// Buttons and dividers appear in the order they are added here, and button() finds them later by
// their tip titles.
ControlDock::ControlDock(OpenDeck& session, Preferences& prefs, const DeckTheme& theme,
    const ControlDockStyle& style, DockTip::Binding tip, DockServices services, QWidget* parent)
    : QWidget(parent)
    , m_session(&session)
    , m_prefs(prefs)
    , m_theme(theme)
    , m_style(style)
    , m_tip(std::move(tip))
    , m_services(std::move(services))
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(this);
    row->setSpacing(2);
    row->setContentsMargins(6, 5, 6, 5);
    // With a fixed size constraint, the dock is always exactly as large as its buttons and
    // dividers.
    row->setSizeConstraint(QLayout::SetFixedSize);
    // The actions capture this copy of the session pointer rather than the dock, and each one does
    // nothing once the pointer tests false.
    const OpenDeckPointer s = m_session;
    addButton(QStringLiteral("minus"), { QStringLiteral("Zoom out"), QStringLiteral("Ctrl+−") }, [s] {
        if (s)
            s->navigator().zoomStep(false);
    });
    m_readout = addButton({}, { QStringLiteral("Actual size"), QStringLiteral("Ctrl+0") }, [s] {
        if (s)
            s->navigator().zoomToActual();
    });
    // Until refresh() at the end of the constructor reads the camera, the readout shows 100%.
    m_readout->setLabel(QStringLiteral("100%"), m_style.readout, 44);
    m_readout->setPointing(false);
    addButton(QStringLiteral("plus"), { QStringLiteral("Zoom in"), QStringLiteral("Ctrl+=") }, [s] {
        if (s)
            s->navigator().zoomStep(true);
    });
    addButton(QStringLiteral("arrow.up.left.and.arrow.down.right"),
        { QStringLiteral("See everything"), QStringLiteral("Ctrl+9") }, [s] {
            if (s)
                s->navigator().fitAll();
        });
    addDivider();
    addButton(QStringLiteral("square.and.pencil"),
        { QStringLiteral("Write your own card"), QStringLiteral("Shift+N  or double-click the table") }, [s] {
            if (!s)
                return;
            // The draft starts at the world point under the centre of the viewport. For example,
            // an 800×600 viewport maps (400, 300) through the navigator.
            const QSizeF viewport = s->view().viewport();
            s->deals().beginDraft(
                s->navigator().worldPoint(QPointF(0.5 * viewport.width(), 0.5 * viewport.height())));
        });
    m_another = addButton(QStringLiteral("rectangle.stack.badge.plus"),
        { QStringLiteral("Deal another direction"), QStringLiteral("from your starting thought") }, [s] {
            if (s)
                s->deals().dealAnotherDirection();
        });
    addButton(QStringLiteral("doc.badge.plus"),
        { QStringLiteral("Add a source"), QStringLiteral("Ctrl+Shift+O  ·  or drop a PDF, file or link") },
        [s] {
            if (s)
                s->sources().presentAddSource();
        });
    addDivider();
    // The action captures this because it needs the kept-card cache. It recomputes the ids and
    // repeats refresh()'s enable test at click time, so a stale enabled state can never synthesize
    // fewer than two cards or start while synthesis is running.
    m_makeSense = addButton(
        QStringLiteral("square.stack.3d.up"), { QStringLiteral("Make sense"), QString() }, [this] {
            if (!m_session)
                return;
            const QList<QUuid> ids = makeSenseIDs(m_session->view().selection(), keptIDs());
            if (makeSenseEnabled(ids, m_session->dealing().synthesizing()))
                m_session->deals().synthesize(ids);
        });
    m_tools = addButton(QStringLiteral("ellipsis.circle"), {}, {});
    m_tools->setTip(std::nullopt);
    m_tools->setAccessibleName(
        QStringLiteral("Thinking tools: paths, memory, goals, build, export, and help"));
    // The label width is the text's advance rounded up plus 39 fixed pixels. For example, an
    // advance of 80.2 gives 81 + 39 = 120.
    m_tools->setLabel(QStringLiteral("Thinking tools"), m_style.tools,
        9 + 16 + 5
            + int(std::ceil(QFontMetricsF(m_style.tools).horizontalAdvance(QStringLiteral("Thinking tools"))))
            + 9);
    m_menu = new QMenu(this);
    connect(m_menu, &QMenu::aboutToShow, this, &ControlDock::fillToolsMenu);
    connect(m_tools, &QAbstractButton::clicked, this, [this] {
        // The menu is filled before sizeHint() so its height matches the current rows. It then
        // pops up with its bottom 4 px above the button's top, and aboutToShow fills it once more.
        fillToolsMenu();
        const QSize size = m_menu->sizeHint();
        m_menu->popup(m_tools->mapToGlobal(QPoint(0, -size.height() - 4)));
    });
    refresh();
}

ControlDock::~ControlDock()
{
    // data() is null once a closed popover has deleted itself, so this deletes only a popover that
    // is still open.
    delete m_build.data();
}

bool ControlDock::buildOpen() const
{
    return m_build != nullptr;
}

DockButton* ControlDock::addButton(const QString& icon, const DockTip& tip, std::function<void()> action)
{
    auto* button = new DockButton(icon, tip, m_theme, false, m_tip, this);
    // An empty action connects nothing, as with the tools button, which gets its own click
    // handler.
    if (action)
        connect(button, &QAbstractButton::clicked, this, std::move(action));
    layout()->addWidget(button);
    m_buttons << button;
    return button;
}

void ControlDock::addDivider()
{
    auto* divider = new QWidget(this);
    divider->setFixedSize(m_style.divider);
    divider->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout()->addWidget(divider);
    m_dividers << divider;
}

// Returns the first button whose tip title matches, or null; buttons whose tip was cleared are
// never found.
DockButton* ControlDock::button(const QString& tipTitle) const
{
    for (DockButton* button : m_buttons) {
        if (button->tip() && button->tip()->title == tipTitle)
            return button;
    }
    return nullptr;
}

void ControlDock::setTheme(const DeckTheme& theme)
{
    m_theme = theme;
    for (DockButton* button : m_buttons)
        button->setTheme(theme);
    // Clearing the plate cache makes the next paint redraw the plate in the new colours.
    m_plate.clear();
    update();
}

const QList<QUuid>& ControlDock::keptIDs()
{
    // The list is rebuilt only when the project revision changes; with no session, the last list
    // is returned as it was.
    if (m_session && m_keptRevision != m_session->projectRevision()) {
        m_kept.clear();
        for (const Card& card : m_session->project().keptCards())
            m_kept << card.id;
        m_keptRevision = m_session->projectRevision();
        m_hasRoot = m_session->project().root().has_value();
    }
    return m_kept;
}

void ControlDock::refresh()
{
    if (!m_session)
        return;
    const OpenDeck& s = *m_session;
    const double scale = s.view().camera().scale;
    m_readout->setLabel(readoutText(scale), m_style.readout, 44);
    m_readout->setAccessibleName(readoutAccessibleName(scale));
    const QSet<QUuid>& selection = s.view().selection();
    const QList<QUuid>& kept = keptIDs();
    m_another->setEnabled(m_hasRoot);
    const DockTip sense { QStringLiteral("Make sense"), makeSenseDetail(selection.size(), kept.size()) };
    // The tip is replaced only when its words change. If the tip on screen belongs to this button,
    // it is updated in place.
    if (m_makeSense->tip() != sense) {
        // The tip on show follows the new words when it was this button's.
        const bool showing = m_tip.get && m_tip.get() == m_makeSense->tip();
        m_makeSense->setTip(sense);
        if (showing && m_tip.set)
            m_tip.set(sense);
    }
    m_makeSense->setEnabled(makeSenseEnabled(makeSenseIDs(selection, kept), s.dealing().synthesizing()));
}

// ---- Decisions

std::optional<qint64> ControlDock::readoutPercent(double scale)
{
    // NaN, infinities and magnitudes above 1e15 give no percent, which keeps llround within the
    // range of qint64. Otherwise the value rounds half away from zero: a scale of 1.234 gives 123
    // and 0.005 gives 1.
    const double percent = scale * 100;
    if (!std::isfinite(percent) || std::abs(percent) > 1e15)
        return std::nullopt;
    return std::llround(percent);
}

QString ControlDock::readoutText(double scale)
{
    const auto percent = readoutPercent(scale);
    return percent ? QString::number(*percent) + u'%' : QStringLiteral("–%");
}

QString ControlDock::readoutAccessibleName(double scale)
{
    const auto percent = readoutPercent(scale);
    return QStringLiteral("Zoom: ") + (percent ? QString::number(*percent) : QStringLiteral("unknown"))
        + QStringLiteral(" percent. Reset to actual size");
}

// Two or more selected cards win, in the set's iteration order. A single selected card is ignored,
// and the kept cards are used instead.
QList<QUuid> ControlDock::makeSenseIDs(const QSet<QUuid>& selection, const QList<QUuid>& kept)
{
    if (selection.size() >= 2)
        return QList<QUuid>(selection.begin(), selection.end());
    return kept;
}

QString ControlDock::makeSenseHint(qsizetype selected, qsizetype kept)
{
    // For example, 1 selected and 3 kept gives "your 3 kept cards"; 0 selected and 1 kept asks the
    // user to keep or select two cards.
    if (selected >= 2)
        return QStringLiteral("the ") + QString::number(selected) + QStringLiteral(" selected cards");
    if (kept < 2)
        return QStringLiteral("keep or select two cards first (K, Shift+click)");
    return QStringLiteral("your ") + QString::number(kept) + QStringLiteral(" kept cards");
}

QString ControlDock::makeSenseDetail(qsizetype selected, qsizetype kept)
{
    return QStringLiteral("Ctrl+Shift+M  ·  ") + makeSenseHint(selected, kept);
}

bool ControlDock::makeSenseEnabled(const QList<QUuid>& ids, bool synthesizing)
{
    return ids.size() >= 2 && !synthesizing;
}

// ---- The menu

void ControlDock::fillToolsMenu()
{
    // The menu is rebuilt from scratch on every open, so checkmarks, submenu titles and enabled
    // rows reflect the preferences and session at that moment.
    m_menu->clear();
    const OpenDeckPointer s = m_session;
    const auto add = [this](const QString& title, std::function<void()> run, bool enabled = true) {
        QAction* action = m_menu->addAction(title);
        // A row without a callback stays disabled, whatever enabled says.
        action->setEnabled(enabled && bool(run));
        if (run)
            connect(action, &QAction::triggered, this, std::move(run));
        return action;
    };
    const auto toggle = [this](QMenu* menu, const QString& title, bool on, std::function<void(bool)> set) {
        QAction* action = menu->addAction(title);
        action->setCheckable(true);
        // The check is set before toggled is connected, so the starting state never calls the
        // setter.
        action->setChecked(on);
        connect(action, &QAction::toggled, this, std::move(set));
        return action;
    };

    // Each row opens the thinking panel on its page.
    m_menu->addSection(QStringLiteral("Paths and memory"));
    const struct {
        const char* title;
        HarnessPanel page;
    } pages[] = {
        { "Context used…", HarnessPanel::Context },
        { "Save or revisit a waypoint…", HarnessPanel::Waypoints },
        { "Compare paths…", HarnessPanel::Compare },
        { "Work toward a goal…", HarnessPanel::Goal },
        { "Thinking from other decks…", HarnessPanel::Memory },
        { "Review affected answers…", HarnessPanel::Review },
    };
    for (const auto& row : pages) {
        const HarnessPanel page = row.page;
        // Every row is disabled without a session. The Review row is also disabled while no card
        // needs review.
        const bool enabled
            = s && (page != HarnessPanel::Review || !s->thinking().cardsNeedingReview().isEmpty());
        add(
            QString::fromUtf8(row.title),
            [s, page] {
                if (s)
                    s->thinking().showHarness(page);
            },
            enabled);
    }

    m_menu->addSection(QStringLiteral("Thinking"));
    toggle(m_menu, QStringLiteral("Think harder on every door"), m_prefs.deepByDefault(),
        [this](bool on) { m_prefs.setDeepByDefault(on); });
    QMenu* web = m_menu->addMenu(QStringLiteral("Web search: ") + webSearchModeName(m_prefs.webSearch()));
    // An action group is exclusive by default. Checking one mode unchecks the previous one, whose
    // toggled(false) is ignored by the on test.
    auto* webGroup = new QActionGroup(web);
    for (WebSearchMode mode : allWebSearchModes()) {
        QAction* row
            = toggle(web, webSearchModeName(mode), mode == m_prefs.webSearch(), [this, mode](bool on) {
                  if (on)
                      m_prefs.setWebSearch(mode);
              });
        webGroup->addAction(row);
    }
    QMenu* bridges
        = m_menu->addMenu(QStringLiteral("Bridges: ") + dockFrequencyName(m_prefs.bridgeFrequency()));
    auto* bridgeGroup = new QActionGroup(bridges);
    for (auto frequency :
        { BridgeScout::Frequency::Off, BridgeScout::Frequency::Rare, BridgeScout::Frequency::Occasional }) {
        QAction* row = toggle(bridges, dockFrequencyName(frequency), frequency == m_prefs.bridgeFrequency(),
            [this, frequency](bool on) {
                if (on)
                    m_prefs.setBridgeFrequency(frequency);
            });
        bridgeGroup->addAction(row);
    }
    bridges->addSeparator();
    connect(bridges->addAction(QStringLiteral("Look for a bridge now")), &QAction::triggered, this, [s] {
        if (s)
            s->deals().scoutBridges(true);
    });
    toggle(m_menu, QStringLiteral("Suggest thoughts from other decks"), m_prefs.echoes(),
        [this](bool on) { m_prefs.setEchoes(on); });

    m_menu->addSection(QStringLiteral("Make something"));
    // Build is disabled when no build panel service is provided.
    add(QStringLiteral("Build…"),
        m_services.buildPanel ? std::function<void()>([this] { openBuild(); }) : nullptr);
    const bool canLand = s && !s->landings().landingCandidates().isEmpty();
    add(
        QStringLiteral("Land this as a document…"),
        [s] {
            if (s)
                s->landings().land(s->landings().landingCandidates(), std::nullopt);
        },
        canLand);

    m_menu->addSection(QStringLiteral("Share and replay"));
    QMenu* exports = m_menu->addMenu(QStringLiteral("Export"));
    // Export rows come from the services in their given order; an option without a callback
    // appears disabled.
    for (const DockServices::Export& option : m_services.exports) {
        QAction* row = exports->addAction(option.title);
        row->setEnabled(bool(option.run));
        if (option.run)
            connect(row, &QAction::triggered, this, option.run);
    }
    add(QStringLiteral("Replay exploration"), [s] {
        if (s)
            s->replayer().startReplay();
    });

    m_menu->addSection(QStringLiteral("Help"));
    toggle(m_menu, QStringLiteral("Show action hints"), m_prefs.showHints(),
        [this](bool on) { m_prefs.setShowHints(on); });
    // An empty shortcuts callback leaves this row disabled.
    add(QStringLiteral("All shortcuts…"), m_services.showShortcuts);
}

void ControlDock::openBuild()
{
    // Only one build popover exists at a time; a second request while one is open does nothing.
    if (m_build || !m_services.buildPanel)
        return;
    auto* popover = new PaperPopover(m_theme, this);
    popover->setAttribute(Qt::WA_DeleteOnClose);
    // The panel receives a closer that holds a guarded pointer, so calling it after the popover
    // has closed and deleted itself does nothing.
    QWidget* panel = m_services.buildPanel([popover = QPointer<PaperPopover>(popover)] {
        if (popover)
            popover->close();
    });
    // If the factory makes no panel, the empty popover is deleted and m_build stays null.
    if (!panel) {
        delete popover;
        return;
    }
    popover->setContent(panel);
    m_build = popover;
    popover->popup(m_tools, Qt::TopEdge);
}

void ControlDock::paintEvent(QPaintEvent*)
{
    // The plate and its rules stay as they are while the buttons over them change.
    QList<QRect> dividers;
    for (QWidget* divider : m_dividers)
        dividers << divider->geometry();
    // The cached plate is redrawn only when a divider's geometry changes or setTheme() has cleared
    // it.
    if (dividers != m_plateDividers) {
        m_plateDividers = dividers;
        m_plate.clear();
    }
    QPainter painter(this);
    m_plate.draw(painter, size(), devicePixelRatioF(), [this](QPainter& p) {
        // The half-pixel inset puts the 1 px outline on pixel centres so it is drawn crisply.
        const QRectF plate = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const QPainterPath shape = SmoothRect::path(plate, 16);
        p.fillPath(shape, m_theme.isDark ? m_theme.card : QColor(247, 241, 231));
        QLinearGradient sheen(plate.topLeft(), QPointF(plate.left(), plate.center().y()));
        // The sheen fades from the top edge to the vertical centre, starting at alpha 7 in dark
        // themes (0.03 × 255) and 127 in light ones.
        sheen.setColorAt(0, QColor(255, 255, 255, int(255 * (m_theme.isDark ? 0.03 : 0.5))));
        sheen.setColorAt(1, QColor(255, 255, 255, 0));
        p.fillPath(shape, sheen);
        p.setPen(QPen(m_theme.cardStroke, 1));
        p.drawPath(shape);
        // Each divider is drawn as a 1 px rule at its widget's horizontal centre, over its full
        // height.
        for (const QRect& at : m_plateDividers)
            p.fillRect(QRectF(at.center().x(), at.top(), 1, at.height()), m_theme.rule);
    });
}

} // namespace qh
