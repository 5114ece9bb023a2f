/*
 * Builds the layer over the canvas: a top bar with brand, project button, dealer chip, offline
 * note and controls; a centred column with a save-problem bar and a notice; the canvas key; and an
 * optional dock. Session, panel, search, app and preference signals reach the follow methods,
 * which set button states, show or hide parts, or open and close popovers whose close handlers
 * write the session's flags back. Each part is watched, so a move, resize, show or hide rebuilds a
 * mask from the parts; the layer takes input only inside it, and partsMoved is emitted after each
 * rebuild. ColumnMotion animates column parts in and out, and layoutColumn places them at each
 * step.
 */
#include "Chrome/ChromeLayer.h"

#include "App/AppModel.h"
#include "App/Preferences.h"
#include "Chrome/CanvasLegend.h"
#include "Chrome/ChromeButton.h"
#include "Chrome/ColumnMotion.h"
#include "Chrome/DealerChip.h"
#include "Chrome/DealerPicker.h"
#include "Chrome/GroundRules.h"
#include "Chrome/LookPopover.h"
#include "Chrome/NoticeView.h"
#include "Chrome/ProjectsPopover.h"
#include "Chrome/SaveProblemBar.h"
#include "Chrome/SearchControl.h"
#include "Controls/FadeSlide.h"
#include "Controls/PaperPopover.h"
#include "Controls/ThemedLogo.h"
#include "Design/Brand/Brand.h"
#include "Design/Brand/Chrome.h"
#include "Design/Brand/Wordmark.h"
#include "Design/Paint/PaintCache.h"
#include "Dock/DockLayer.h"
#include "Session/ProjectSession.h"
#include "Session/SessionNavigator.h"
#include "Session/SessionOverlays.h"
#include "Store/ProjectStore.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>

namespace qh {

namespace {

// The logo, the wordmark and the slash before the deck's name.
class ChromeBrand : public QWidget {
public:
    ChromeBrand(const DeckTheme& theme, QWidget* parent)
        : QWidget(parent)
        , m_theme(theme)
    {
        setAccessibleName(Wordmark::accessibleName());
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    void setTheme(const DeckTheme& theme)
    {
        m_theme = theme;
        m_picture.clear();
        update();
    }

    // Width: a 22 logo, spacing, the wordmark, spacing and the slash plus 2; height is the bar's.
    // paintBrand walks the same sequence, so the two must stay in step.
    QSize sizeHint() const override
    {
        const qreal word = wordmark().sizeHint().width();
        const qreal slash = QFontMetricsF(slashFont()).horizontalAdvance(QStringLiteral("/")) + 2;
        return { int(std::ceil(22 + spacing + word + spacing + slash)), ChromeLayer::barHeight };
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        m_picture.draw(painter, size(), devicePixelRatioF(), [this](QPainter& p) { paintBrand(p); });
    }

private:
    void paintBrand(QPainter& painter) const
    {
        // The 22-square logo is centred vertically, the wordmark follows after the spacing, and
        // the slash comes one further at half the muted alpha.
        const qreal mid = height() / 2.0;
        themedLogo(m_theme, m_theme.chromeInk).paint(painter, QRectF(0, mid - 11, 22, 22));
        const Wordmark word = wordmark();
        const QSizeF wordSize = word.sizeHint();
        qreal x = 22 + spacing;
        word.paint(painter, QRectF(QPointF(x, mid - wordSize.height() / 2), wordSize));
        x += wordSize.width() + spacing + 1;
        QColor muted = m_theme.chromeMuted;
        muted.setAlphaF(muted.alphaF() * 0.5);
        painter.setPen(muted);
        painter.setFont(slashFont());
        painter.drawText(
            QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("/"));
    }

    Wordmark wordmark() const { return Wordmark { m_theme.chromeInk, 15, Brand::copper }; }
    static QFont slashFont() { return Brand::text(13, FontWeight::Light, false); }
    static constexpr qreal spacing = 9;

    DeckTheme m_theme;
    PaintCache m_picture;
};

} // namespace

ChromeLayer::ChromeLayer(AppModel& app, ProjectSession& session, const DeckTheme& theme,
    const ChromeServices& services, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_session(&session)
    , m_theme(theme)
    , m_column(new ColumnMotion(columnSpring(), this))
{
    // Each animation step re-places every column part.
    connect(m_column, &ColumnMotion::stepped, this, &ChromeLayer::layoutColumn);
    // A part that has finished leaving is dropped from the list, hidden and deleted later, and the
    // mask shrinks to match.
    connect(m_column, &ColumnMotion::gone, this, [this](QWidget* part) {
        m_columnParts.removeAll(QPointer<QWidget>(part));
        part->hide();
        part->deleteLater();
        updateMask();
    });
    buildBar(services);
    Preferences& prefs = app.prefs();
    // The key's folded state lives in the preferences; the preference's change signal runs follow
    // so the key resizes when the setting changes.
    m_legend = new CanvasLegend(
        theme, [&prefs] { return prefs.canvasKeyMinimized(); },
        [&prefs](bool minimized) { prefs.setCanvasKeyMinimized(minimized); }, this);
    // The key sits at a fixed corner and is not in the bar's layout.
    m_legend->move(legendCorner);
    watch(m_legend);
    connect(&prefs, &Preferences::canvasKeyMinimizedChanged, m_legend, &CanvasLegend::follow);
    if (services.dock) {
        // The dock factory may return nothing, and then the layer has no dock.
        if (QWidget* dock = services.dock(session, theme)) {
            m_dock = dock;
            dock->setParent(this);
            // The fourth layer: over the bar, under the legend and the problem column.
            dock->stackUnder(m_legend);
            watch(dock);
            // The band's changes alter what the dock covers, so the mask is rebuilt.
            if (DockLayer* band = dockLayer())
                connect(band, &DockLayer::bandChanged, this, &ChromeLayer::updateMask);
        }
    }
    connect(&session, &ProjectSession::projectChanged, this, &ChromeLayer::follow);
    connect(&session.panels(), &PanelState::deckOpenChanged, this, &ChromeLayer::follow);
    connect(&session.panels(), &PanelState::openCardIDChanged, this, &ChromeLayer::follow);
    // A look change reaches both follow, for the button's active state, and followLook, for the
    // popover itself.
    connect(&session.panels(), &PanelState::showLookChanged, this, &ChromeLayer::follow);
    connect(&session.panels(), &PanelState::showLookChanged, this, &ChromeLayer::followLook);
    connect(&session.panels(), &PanelState::showDealersChanged, this, &ChromeLayer::followDealers);
    connect(&session.search(), &DeckSearch::openChanged, this, &ChromeLayer::follow);
    connect(&session, &ProjectSession::noticeChanged, this, &ChromeLayer::followNotice);
    connect(&session, &ProjectSession::saveErrorChanged, this, &ChromeLayer::followSaveError);
    connect(&app, &AppModel::onlineChanged, this, &ChromeLayer::follow);
    connect(&app.prefs(), &Preferences::providerKindChanged, this, &ChromeLayer::follow);
    // First sync of the bar, the save bar and the notice with the current session.
    follow();
    followSaveError();
    followNotice();
}

void ChromeLayer::buildBar(const ChromeServices& services)
{
    ProjectSession& session = *m_session;
    m_bar = new QWidget(this);
    auto* row = new QHBoxLayout(m_bar);
    // The bar's left and right margins; projectButtonLeft counts on the leading one.
    row->setContentsMargins(leading, 0, trailing, 0);
    row->setSpacing(0);

    auto* brand = new ChromeBrand(m_theme, m_bar);
    m_brand = brand;
    row->addWidget(brand);
    row->addSpacing(9);
    m_projectButton = new ChromeButton(m_theme, m_bar);
    m_projectButton->setPadding(7, 4);
    m_projectButton->setChevron(true);
    m_projectButton->setToolTip(QStringLiteral("Your projects"));
    // The project button opens or closes the projects popover.
    connect(m_projectButton, &QAbstractButton::clicked, this, [this] { setShowProjects(!showProjects()); });
    row->addWidget(m_projectButton);
    row->addSpacing(9);
    m_dealerChip = new DealerChip(m_app, session, m_theme, m_bar);
    row->addWidget(m_dealerChip);
    row->addStretch(1);

    // follow shows this note only while offline with the OpenRouter provider.
    m_offline = new QLabel(QStringLiteral("Offline \u2014 your decks are all here"), m_bar);
    m_offline->setFont(Chrome::small());
    QPalette palette = m_offline->palette();
    palette.setColor(QPalette::WindowText, m_theme.chromeMuted);
    m_offline->setPalette(palette);
    m_offline->setContentsMargins(0, 0, 18, 0);
    row->addWidget(m_offline);

    auto* controls = new QHBoxLayout;
    controls->setSpacing(4);
    // The building pill is optional: no service, or a null result from it, leaves it out.
    if (services.buildingPill) {
        if (QWidget* pill = services.buildingPill(session, m_theme)) {
            pill->setParent(m_bar);
            controls->addWidget(pill);
            watch(pill);
        }
    }
    m_deckButton = new ChromeButton(m_theme, m_bar);
    m_deckButton->setLabel(QStringLiteral("My Deck"), Chrome::label());
    connect(m_deckButton, &QAbstractButton::clicked, this, [this] {
        if (m_session)
            m_session->animate(Motion::easeOut(0.2), [this] { m_session->overlays().toggleDeck(); });
    });
    controls->addWidget(m_deckButton);
    m_searchButton = new ChromeButton(m_theme, m_bar);
    // Symbol buttons are 28×26 with no padding, since setSymbol zeroes it.
    m_searchButton->setSymbol(QStringLiteral("magnifyingglass"), 12.5, QSizeF(28, 26));
    m_searchButton->setAccessibleName(QStringLiteral("Search"));
    connect(m_searchButton, &QAbstractButton::clicked, this, [this] {
        if (!m_session)
            return;
        m_session->animate(Motion::spring(0.3, 0.85), [this] {
            if (m_session->search().isOpen())
                m_session->overlays().closeSearch();
            else
                m_session->overlays().openSearch();
        });
    });
    controls->addWidget(m_searchButton);
    m_searchControl = new SearchControl(m_app, session, m_theme, m_bar);
    controls->addWidget(m_searchControl);
    m_lookButton = new ChromeButton(m_theme, m_bar);
    m_lookButton->setSymbol(QStringLiteral("slider.horizontal.3"), 13, QSizeF(28, 26));
    m_lookButton->setAccessibleName(QStringLiteral("Settings"));
    connect(m_lookButton, &QAbstractButton::clicked, this, [this] {
        if (m_session)
            m_session->overlays().setShowLook(!m_session->panels().showLook());
    });
    controls->addWidget(m_lookButton);
    row->addLayout(controls);

    // Every direct part of the bar is watched so its geometry and visibility changes rebuild the
    // mask.
    for (QWidget* part : { static_cast<QWidget*>(brand), static_cast<QWidget*>(m_projectButton),
             static_cast<QWidget*>(m_dealerChip), static_cast<QWidget*>(m_offline),
             static_cast<QWidget*>(m_deckButton), static_cast<QWidget*>(m_searchButton),
             static_cast<QWidget*>(m_searchControl), static_cast<QWidget*>(m_lookButton) })
        watch(part);
}

void ChromeLayer::watch(QWidget* part)
{
    part->installEventFilter(this);
}

int ChromeLayer::projectButtonLeft()
{
    // Measures a throwaway brand with a default theme and adds the leading margin and the 9 gap,
    // the same sum the bar's layout makes.
    return leading + ChromeBrand(DeckTheme(), nullptr).sizeHint().width() + 9;
}

QString ChromeLayer::projectTitle(const ProjectSession& session)
{
    // A visible composer on an empty project shows "New project" instead of an empty name.
    if (session.composerVisible() && session.project().isEmpty())
        return QStringLiteral("New project");
    return session.project().name;
}

void ChromeLayer::follow()
{
    if (!m_session)
        return;
    const ProjectSession& session = *m_session;
    m_projectButton->setLabel(projectTitle(session), Brand::text(13, FontWeight::Medium, false));
    const qsizetype kept = session.project().keptCards().size();
    // No count shows when no cards are kept; 0 becomes nullopt.
    m_deckButton->setCount(kept > 0 ? std::optional<int>(int(kept)) : std::nullopt);
    m_deckButton->setActive(session.panels().deckOpen());
    m_searchButton->setActive(session.search().isOpen());
    m_lookButton->setActive(session.panels().showLook());
    m_offline->setVisible(
        !m_app.isOnline() && m_app.prefs().providerKind() == ProviderConfig::Kind::OpenRouter);
    // The key tells of the table; an opened card covers the table, and the key would lie
    // over the card's first lines.
    m_legend->setVisible(!session.panels().openCardID());
    updateMask();
}

// Moving the column needs the session, motion not reduced and a visible layer; the same id told
// again takes its place without moving.
void ChromeLayer::followNotice()
{
    // The column springs when the notice's identity changes; the same notice told again
    // takes its place at once.
    const std::optional<QUuid> before = m_notice ? std::optional<QUuid>(m_notice->notice().id) : std::nullopt;
    const std::optional<QUuid> after
        = m_session && m_session->notice() ? std::optional<QUuid>(m_session->notice()->id) : std::nullopt;
    const bool animated = columnAnimates() && before != after;
    // The member is cleared before sendAway so placeColumn below no longer places the old notice.
    if (m_notice) {
        NoticeView* old = m_notice;
        m_notice = nullptr;
        old->retire();
        sendAway(old, animated);
    }
    if (m_session && m_session->notice()) {
        QPointer<ProjectSession> session = m_session;
        // The dismiss callback holds a QPointer, so a session deleted meanwhile is skipped.
        m_notice = new NoticeView(
            *m_session->notice(), m_theme,
            [session] {
                if (session)
                    session->setNotice(std::nullopt);
            },
            this);
        watch(m_notice);
        // A new part joins the column list; placeColumn then moves it into place.
        m_columnParts.append(m_notice.data());
        m_notice->show();
    }
    placeColumn(animated);
}

void ChromeLayer::followLook()
{
    const bool wanted = m_session && m_session->panels().showLook();
    // Nothing to do when the popover already matches the wanted state.
    if (wanted == (m_look != nullptr))
        return;
    if (!wanted) {
        // The member is cleared before close, so the closed handler finds m_look changed and does
        // not write the flag back again.
        QPointer<PaperPopover> popover = m_look;
        m_look = nullptr;
        popover->close();
        popover->deleteLater();
        return;
    }
    auto* popover = new PaperPopover(m_theme, this);
    // A closed signal from a popover that is no longer current is ignored by the guard.
    popover->setContent(new LookPopover(m_app, m_theme));
    // Any way the popover closes writes the session's flag back.
    connect(popover, &PaperPopover::closed, this, [this, popover] {
        if (m_look != popover)
            return;
        m_look = nullptr;
        popover->deleteLater();
        if (m_session)
            m_session->overlays().setShowLook(false);
    });
    m_look = popover;
    // The popover opens anchored to the bottom edge of the look button.
    popover->popup(m_lookButton, Qt::BottomEdge);
}

void ChromeLayer::followDealers()
{
    const bool wanted = m_session && m_session->panels().showDealers();
    if (wanted == (m_dealers != nullptr))
        return;
    if (!wanted) {
        QPointer<PaperPopover> popover = m_dealers;
        m_dealers = nullptr;
        popover->close();
        popover->deleteLater();
        return;
    }
    auto* popover = new PaperPopover(m_theme, this);
    QPointer<ProjectSession> session = m_session;
    // The picker's done callback clears the session's flag, which calls followDealers again
    // through showDealersChanged and closes the popover.
    popover->setContent(new DealerPicker(m_app, *m_session, m_theme, [session] {
        if (session)
            session->overlays().setShowDealers(false);
    }));
    connect(popover, &PaperPopover::closed, this, [this, popover] {
        if (m_dealers != popover)
            return;
        m_dealers = nullptr;
        popover->deleteLater();
        if (m_session)
            m_session->overlays().setShowDealers(false);
    });
    m_dealers = popover;
    popover->popup(m_dealerChip, Qt::BottomEdge);
}

void ChromeLayer::followSaveError()
{
    // The save bar moves when the message text changes, under the same conditions as the notice.
    const std::optional<QString> before
        = m_saveBar ? std::optional<QString>(m_saveBar->state().message) : std::nullopt;
    const std::optional<QString> now = m_session ? m_session->saveError() : std::optional<QString>();
    const bool animated = columnAnimates() && before != now;
    if (m_saveBar) {
        QWidget* old = m_saveBar;
        m_saveBar = nullptr;
        sendAway(old, animated);
    }
    if (m_session && m_session->saveError()) {
        SaveProblemBar::State state;
        state.message = *m_session->saveError();
        state.blocked = m_session->saveBlockedByDesign();
        // The incomplete flag is set only when the app has a store.
        state.incomplete = m_app.store() && m_session->loadedIncomplete();
        QPointer<ProjectSession> session = m_session;
        AppModel* app = &m_app;
        m_saveBar = new SaveProblemBar(
            state, m_theme,
            [session, app](SaveProblemBar::Action action) {
                if (!session)
                    return;
                if (action == SaveProblemBar::Action::TryAgain) {
                    // The save records its own outcome in the session's error.
                    session->saveNowThen([](bool) {});
                } else if (action == SaveProblemBar::Action::DuplicateDeck) {
                    const QUuid id = session->project().id;
                    // Queued with the app as context, so the duplicate runs after the current
                    // event returns, and not at all if the app is gone.
                    QTimer::singleShot(0, app, [app, id] { app->duplicate(id); });
                }
            },
            this);
        watch(m_saveBar);
        m_columnParts.append(m_saveBar.data());
        m_saveBar->show();
    }
    placeColumn(animated);
}

bool ChromeLayer::columnAnimates() const
{
    return m_session && !m_session->reduceMotion() && isVisible();
}

bool ChromeLayer::columnMoving() const
{
    return m_column->isMoving();
}

void ChromeLayer::sendAway(QWidget* part, bool animated)
{
    // A leaving part takes no mouse input and no longer rebuilds the mask through the filter; it
    // heads for top 0 with its shown flag off.
    part->setAttribute(Qt::WA_TransparentForMouseEvents);
    part->removeEventFilter(this);
    m_column->moveTo(part, 0, false, animated);
}

void ChromeLayer::placeColumn(bool animated)
{
    // The save problem bar at the column's top, the notice 8 under it, or at the top alone.
    int top = columnTop;
    // The notice's top becomes columnTop + bar height + 8 when a save bar is shown, or columnTop
    // alone.
    if (m_saveBar) {
        m_column->moveTo(m_saveBar, top, true, animated);
        top += m_saveBar->sizeHint().height() + 8;
    }
    if (m_notice)
        m_column->moveTo(m_notice, top, true, animated);
    // Places parts at once at their current step; with no animation that is their final place.
    layoutColumn();
}

void ChromeLayer::layoutColumn()
{
    // Entries of deleted parts are null QPointers and are skipped.
    for (const QPointer<QWidget>& part : std::as_const(m_columnParts)) {
        if (!part)
            continue;
        const ColumnMotion::Place place = m_column->place(part);
        const QSize size = part->sizeHint();
        // Each part is centred horizontally at its hint size.
        part->setGeometry(
            (width() - size.width()) / 2, int(std::lround(place.top)), size.width(), size.height());
        // A part fades while it comes or goes.
        FadeSlide::paintAt(part, place.shown);
    }
    updateMask();
}

QList<ChromeLayer::RaisedPart> ChromeLayer::raisedParts() const
{
    QList<RaisedPart> parts;
    // The key's shadow is fixed at 0.12; column parts scale by the theme's shadow strength and by
    // shown, so a fading part's shadow fades with it.
    if (m_legend && m_legend->isVisible())
        parts << RaisedPart { QRectF(m_legend->geometry()), CanvasLegend::radius, 0.12, 8, 3 };
    for (const QPointer<QWidget>& part : m_columnParts) {
        if (!part || !part->isVisible())
            continue;
        const qreal shown = m_column->place(part).shown;
        if (qobject_cast<SaveProblemBar*>(part))
            parts << RaisedPart { QRectF(part->geometry()), SaveProblemBar::radius,
                m_theme.shadowStrength * 0.12 * shown, 14, 5 };
        else
            parts << RaisedPart { QRectF(part->geometry()), NoticeView::radius,
                m_theme.shadowStrength * 0.08 * shown, 12, 4 };
    }
    if (const DockLayer* band = dockLayer()) {
        // The dock's shadows come in band coordinates and are shifted by the band's top-left into
        // the layer's.
        const QPointF at = band->geometry().topLeft();
        for (const DockLayer::Shadow& shadow : band->shadows())
            parts << RaisedPart { shadow.rect.translated(at), shadow.radius, shadow.opacity, shadow.blur,
                shadow.drop };
    }
    return parts;
}

DockLayer* ChromeLayer::dockLayer() const
{
    return qobject_cast<DockLayer*>(m_dock.data());
}

ProjectsPopover* ChromeLayer::projectsPopover() const
{
    // Follows popover → ProjectsPopover, and groundRules goes on to its foot as GroundRules; a
    // break anywhere gives null.
    return m_projects ? qobject_cast<ProjectsPopover*>(m_projects->content()) : nullptr;
}

GroundRules* ChromeLayer::groundRules() const
{
    ProjectsPopover* projects = projectsPopover();
    return projects ? qobject_cast<GroundRules*>(projects->foot()) : nullptr;
}

void ChromeLayer::setShowProjects(bool shown)
{
    // No change or no session returns at once.
    if (shown == showProjects() || !m_session)
        return;
    if (!shown) {
        // Closing first saves a draft of the open deck into it before any switch.
        QPointer<PaperPopover> popover = m_projects;
        m_projects = nullptr;
        popover->close();
        popover->deleteLater();
        m_projectButton->setActive(false);
        return;
    }
    auto* popover = new PaperPopover(m_theme, this);
    // Closing does not delete this popover; both paths delete it with deleteLater.
    popover->setAttribute(Qt::WA_DeleteOnClose, false);
    QPointer<ChromeLayer> self = this;
    // The done callback holds a QPointer to the layer and is skipped once the layer is gone.
    auto* projects = new ProjectsPopover(m_app, m_session->project().id, m_theme, [self] {
        if (self)
            self->setShowProjects(false);
    });
    // Ground rules appear in the popover's foot only when the project has a root.
    if (m_session->project().root())
        projects->setFoot(new GroundRules(m_app, *m_session, m_theme));
    popover->setContent(projects);
    connect(popover, &PaperPopover::closed, this, [this, popover] {
        // Only the current popover clears the member, so a replaced one closing late changes
        // nothing.
        if (m_projects == popover) {
            m_projects = nullptr;
            popover->deleteLater();
        }
    });
    m_projects = popover;
    popover->popup(m_projectButton, Qt::BottomEdge);
}

void ChromeLayer::setTheme(const DeckTheme& theme)
{
    m_theme = theme;
    // m_brand is always the ChromeBrand made in buildBar, so the cast holds.
    static_cast<ChromeBrand*>(m_brand)->setTheme(theme);
    for (ChromeButton* button : { m_projectButton, m_deckButton, m_searchButton, m_lookButton })
        button->setTheme(theme);
    QPalette palette = m_offline->palette();
    palette.setColor(QPalette::WindowText, theme.chromeMuted);
    m_offline->setPalette(palette);
    if (m_notice)
        m_notice->setTheme(theme);
    m_legend->setTheme(theme);
    if (m_projects) {
        m_projects->setTheme(theme);
        if (GroundRules* rules = groundRules())
            rules->setTheme(theme);
    }
    if (m_look)
        m_look->setTheme(theme);
    if (m_dealers)
        m_dealers->setTheme(theme);
    m_dealerChip->setTheme(theme);
    m_searchControl->setTheme(theme);
    if (DockLayer* band = dockLayer())
        band->setTheme(theme);
}

void ChromeLayer::resizeEvent(QResizeEvent*)
{
    // The bar spans the top at bar height and the dock covers the whole layer; the column is
    // re-placed without animation.
    m_bar->setGeometry(0, 0, width(), barHeight);
    if (m_dock)
        m_dock->setGeometry(rect());
    placeColumn(false);
}

bool ChromeLayer::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    // Any watched part's geometry or visibility change rebuilds the mask; the key's also reports
    // its box to the navigator.
    case QEvent::Show:
    case QEvent::Hide:
        updateMask();
        if (watched == m_legend)
            reportKey();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void ChromeLayer::reportKey()
{
    if (!m_session || !m_legend)
        return;
    // The navigator receives the key's bottom-right extent in layer coordinates, with 1 added
    // since QRect's right and bottom are inclusive; a key at (16, 60) sized 200×150 gives 216×210.
    // A hidden key gives an empty size.
    const QRect box(m_legend->mapTo(this, QPoint(0, 0)), m_legend->size());
    m_session->navigator().reserveKey(
        m_legend->isHidden() ? QSizeF() : QSizeF(box.right() + 1, box.bottom() + 1));
}

void ChromeLayer::updateMask()
{
    QRegion region;
    // Each shown part adds its own mask moved into place, or its whole box when it has none.
    const auto add = [&](QWidget* part) {
        if (!part || part->isHidden())
            return;
        const QRect box(part->mapTo(this, QPoint(0, 0)), part->size());
        const QRegion own = part->mask();
        region += own.isEmpty() ? QRegion(box) : own.translated(box.topLeft());
    };
    // Only the bar's direct children are added; their nested widgets lie inside their boxes.
    for (QWidget* part : m_bar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        add(part);
    add(m_notice);
    add(m_saveBar);
    add(m_legend);
    add(m_dock);
    // An empty mask would mean no mask at all: keep one pixel outside the view.
    setMask(region.isEmpty() ? QRegion(-1, -1, 1, 1) : region);
    // Emitted on every rebuild, including each column animation step.
    Q_EMIT partsMoved();
}

} // namespace qh
