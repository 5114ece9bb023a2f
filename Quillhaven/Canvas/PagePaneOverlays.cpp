/*
 * Keeps live page-preview panes over the build cards on the table that show a page, and a small
 * cache of stills for pages without a pane. On every canvas frame, paintFrame measures which
 * painted cards' page areas are in view and which are covered. It chooses up to m_limit of them,
 * paints the stored stills for the rest, and queues place() for the next event-loop turn. place()
 * then creates, updates, moves, hides or retires the pane widgets to match. While the scale keeps
 * changing, panes stay hidden and none are made until the rest timer fires with the camera no
 * longer gliding. A retired pane leaves its last picture in the still cache.
 */
#include "Canvas/PagePaneOverlays.h"

#include "BuildMode/DevServers.h"
#include "Canvas/CanvasWidget.h"
#include "Design/Paint/MarkPath.h"
#include "Faces/CanvasCard.h"
#include "Faces/FaceLayout.h"
#include "Pages/PaneHeader.h"
#include "Pages/PanePageArea.h"
#include "Pages/ServerNeeded.h"
#include "Session/CameraMath.h"
#include "Session/CommandCatalogue.h"
#include "Session/ProjectSession.h"
#include "Session/SessionHost.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <algorithm>

namespace qh {

namespace {

// The stills kept, across every card and version.
constexpr qsizetype overlayKeptStills = 32;

// Only these fields decide whether place() calls setSetup on an existing pane. A change confined
// to fields not compared here, such as height or zoom, leaves the pane as it is.
bool samePaneSetup(const PagePreviewPane::Setup& a, const PagePreviewPane::Setup& b)
{
    return a.cardID == b.cardID && a.url == b.url && a.folder == b.folder && a.running == b.running
        && a.engaged == b.engaged && a.version == b.version && a.theme.id == b.theme.id
        && a.theme.isDark == b.theme.isDark && a.backdrop == b.backdrop;
}

} // namespace

PagePaneOverlays::PagePaneOverlays(CanvasWidget& canvas, Services services)
    : QObject(&canvas)
    , m_canvas(canvas)
    , m_services(std::move(services))
{
    // The timer fires restMs after the last scale change. It keeps restarting while the canvas
    // glides, and only then clears m_zooming and repaints so the panes come back.
    m_rest.setSingleShot(true);
    m_rest.setInterval(restMs);
    connect(&m_rest, &QTimer::timeout, this, [this] {
        if (m_canvas.isGliding()) {
            m_rest.start();
            return;
        }
        m_zooming = false;
        m_canvas.update();
    });
}

PagePaneOverlays* PagePaneOverlays::install(CanvasWidget& canvas, Services services)
{
    // Deletes any earlier instance among the canvas's direct children, so only one set of overlays
    // owns the frame hook.
    delete canvas.findChild<PagePaneOverlays*>(QString(), Qt::FindDirectChildrenOnly);
    services.pane.clock = &canvas.session().clock();
    QPointer<CanvasWidget> table(&canvas);
    // Reports reduced motion once the canvas is gone.
    services.pane.reduceMotion = [table] { return !table || table->session().reduceMotion(); };
    canvas.setPageVersions(services.version);
    // Runs commands on the table's session. The QPointer guard turns a call made after the canvas
    // is destroyed into nothing.
    services.act = [table](CommandID command, const QString& text, const QUuid& cardID) {
        if (table)
            CommandCatalogue::run(
                command, table->session(), CommandInput { .cards = { cardID }, .text = text });
    };
    auto* panes = new PagePaneOverlays(canvas, std::move(services));
    QPointer<PagePaneOverlays> held(panes);
    // The hook holds a QPointer, so a frame painted after the overlays are deleted draws nothing
    // extra.
    canvas.setFrameHook([held](QPainter& painter) {
        if (held)
            held->paintFrame(painter);
    });
    if (DevServers* servers = panes->m_services.servers.data())
        connect(servers, &DevServers::stateChanged, panes, [held] {
            if (!held)
                return;
            for (PagePreviewPane* pane : std::as_const(held->m_panes))
                pane->serverChanged();
        });
    return panes;
}

std::function<QWidget*(const BuildFace&, const QUuid&, const DeckTheme&, QWidget*)>
PagePaneOverlays::openedPaneMaker() const
{
    // The maker captures its own copy of the services and never reads this object when it is later
    // called.
    const Services services = m_services;
    return [services](const BuildFace& build, const QUuid& cardID, const DeckTheme& theme,
               QWidget* parent) -> QWidget* {
        if (!build.showsPage())
            return nullptr;
        PagePreviewPane::Setup setup;
        setup.cardID = cardID;
        setup.url = QUrl(*build.page);
        setup.folder = build.folder;
        setup.theme = theme;
        setup.engaged = true;
        setup.running = build.isActive();
        setup.height = 400;
        setup.zoom = 0.8;
        setup.devices = true;
        // A stopped build keeps its own version. When it has none, the services' version lookup
        // supplies one if that function is set.
        if (!setup.running)
            setup.version = build.version || !services.version ? build.version : services.version(cardID);
        if (services.act)
            setup.onAction = [act = services.act, cardID](
                                 CommandID command, const QString& text) { act(command, text, cardID); };
        auto* pane = new PagePreviewPane(services.pane, setup, parent);
        if (services.serverPanel)
            pane->area()->setServerPanel(services.serverPanel(setup));
        // The opened card's page follows the folder's dev server as the table's do.
        if (services.servers)
            QObject::connect(
                services.servers.data(), &DevServers::stateChanged, pane, &PagePreviewPane::serverChanged);
        // The minimum height makes the opened card's layout reserve room for the whole pane.
        pane->setMinimumHeight(int(PagePreviewPane::heightFor(setup)));
        return pane;
    };
}

PagePaneOverlays::~PagePaneOverlays()
{
    // Panes are parented to the canvas, not to this object, so they must be deleted here.
    for (PagePreviewPane* pane : std::as_const(m_panes))
        delete pane;
}

QList<QUuid> PagePaneOverlays::choose(const QList<Candidate>& candidates, int limit)
{
    // Drops covered or off-screen candidates. The stable sort then puts a focused one first and
    // orders the rest by larger visible area, with ties keeping input order. For A(500), focused
    // B(100) and C(900) with a limit of 2, the result is B then C.
    QList<const Candidate*> open;
    for (const Candidate& candidate : candidates)
        if (!candidate.covered && candidate.shown > 0)
            open.append(&candidate);
    std::stable_sort(open.begin(), open.end(), [](const Candidate* a, const Candidate* b) {
        if (a->focused != b->focused)
            return a->focused;
        return a->shown > b->shown;
    });
    QList<QUuid> chosen;
    for (const Candidate* candidate : std::as_const(open)) {
        if (chosen.size() >= limit)
            break;
        chosen.append(candidate->id);
    }
    return chosen;
}

QString PagePaneOverlays::stillKey(const QUuid& id, const QString& version)
{
    return id.toString(QUuid::WithoutBraces) + u'|' + version;
}

QImage PagePaneOverlays::stillOf(const QUuid& id, const QString& version) const
{
    return m_stills.value(stillKey(id, version));
}

void PagePaneOverlays::keepStill(const QUuid& id, const QString& version, const QImage& image)
{
    if (image.isNull())
        return;
    const QString key = stillKey(id, version);
    // Moving the key to the end keeps m_stillOrder oldest-first, so re-keeping a still refreshes
    // it. Past 32 stills the oldest are evicted.
    m_stillOrder.removeOne(key);
    m_stillOrder.append(key);
    m_stills.insert(key, image);
    while (m_stillOrder.size() > overlayKeptStills)
        m_stills.remove(m_stillOrder.takeFirst());
}

void PagePaneOverlays::folderChanged(const QString& folder)
{
    for (PagePreviewPane* pane : std::as_const(m_panes))
        pane->folderChanged(folder);
}

void PagePaneOverlays::paintFrame(QPainter& painter)
{
    // Stills are painted under the placements made this frame. place() is queued rather than
    // called, so widgets are never moved during painting, and m_placing merges several frames into
    // one call.
    const Camera& camera = m_canvas.shownCamera();
    noteScale(camera.scale);
    const InView inView = pagesInView(camera);
    QHash<QUuid, Placed> placed = placeFor(inView);
    paintStills(painter, inView, placed, camera.scale);
    m_placed = std::move(placed);
    if (!m_placing) {
        m_placing = true;
        QTimer::singleShot(0, this, &PagePaneOverlays::place);
    }
}

void PagePaneOverlays::noteScale(double scale)
{
    // The first frame, with m_lastScale still negative, does not count as a zoom. Every later
    // scale change marks zooming and restarts the rest timer.
    if (m_lastScale >= 0 && !qFuzzyCompare(scale, m_lastScale)) {
        m_zooming = true;
        m_rest.start();
    }
    m_lastScale = scale;
}

PagePaneOverlays::InView PagePaneOverlays::pagesInView(const Camera& camera) const
{
    InView found;
    // Neither the overview map nor reduced detail gets panes or stills.
    if (m_canvas.showsOverview() || m_canvas.detail() != LOD::Full)
        return found;
    const QSizeF viewport(m_canvas.size());
    const ProjectSession& session = m_canvas.session();
    const std::optional<QUuid>& focus = session.view().focusID();
    const QHash<QUuid, QSizeF>& offsets = session.view().dragOffsets();
    const QList<QUuid>& painted = m_canvas.paintedCards();
    QList<QRectF> frames;
    frames.reserve(painted.size());
    QList<QPointF> corners;
    corners.reserve(painted.size());
    // frames and corners stay index-aligned with painted, using null entries for cards that are
    // missing. Drag offsets are added so a dragged card's page moves with it.
    for (const QUuid& id : painted) {
        const Card* card = session.project().cards.find(id);
        const CanvasCard* view = m_canvas.world().viewOf(id);
        if (!card || !view) {
            frames.append(QRectF());
            corners.append(QPointF());
            continue;
        }
        const QSizeF offset = offsets.value(id, QSizeF(0, 0));
        const QPointF topLeft = card->frame().topLeft() + QPointF(offset.width(), offset.height());
        corners.append(topLeft);
        const QPointF screen = CameraMath::screenPoint(camera, viewport, topLeft);
        frames.append(QRectF(screen, QSizeF(card->width, view->height()) * camera.scale));
    }
    const QRectF seen(QPointF(0, 0), viewport);
    // painted is in paint order, so later cards lie on top. A page counts as covered when any
    // later card's screen frame intersects it.
    for (qsizetype k = 0; k < painted.size(); ++k) {
        const CanvasCard* view = m_canvas.world().viewOf(painted.at(k));
        if (!view || frames.at(k).isNull())
            continue;
        const FaceData& data = view->inputs().data;
        const auto& page = view->layout().parts().page;
        if (!data.build || !data.build->showsPage() || !page)
            continue;
        const QRectF world = page->rect.translated(corners.at(k));
        const QRectF screen(
            CameraMath::screenPoint(camera, viewport, world.topLeft()), world.size() * camera.scale);
        const QRectF shown = screen.intersected(seen);
        Candidate candidate;
        candidate.id = painted.at(k);
        candidate.screen = screen;
        // The visible area is in screen pixels. A 400×300 page with 100 pixels past the right edge
        // shows 300×300 = 90000.
        candidate.shown = shown.isEmpty() ? 0 : shown.width() * shown.height();
        candidate.focused = focus && *focus == candidate.id;
        for (qsizetype above = k + 1; above < painted.size() && !candidate.covered; ++above)
            candidate.covered = frames.at(above).intersects(screen);
        found.candidates.append(candidate);
        found.setups.insert(candidate.id, tableSetup(candidate, *data.build, view->cardTheme()));
    }
    return found;
}

PagePreviewPane::Setup PagePaneOverlays::tableSetup(
    const Candidate& candidate, const BuildFace& build, const DeckTheme& theme) const
{
    PagePreviewPane::Setup setup;
    setup.cardID = candidate.id;
    setup.url = QUrl(*build.page);
    setup.folder = build.folder;
    setup.theme = theme;
    setup.engaged = candidate.focused;
    setup.running = build.isActive();
    // On the table the page fills the face's page slot minus the pane header.
    setup.height = FaceLayout::pageHeight - PaneHeader::height;
    setup.zoom = 0.5;
    setup.expandable = true;
    setup.devices = false;
    if (!setup.running)
        setup.version = build.version;
    const QUuid card = candidate.id;
    std::function<void(CommandID, const QString&, const QUuid&)> act = m_services.act;
    if (act)
        setup.onAction = [act, card](CommandID command, const QString& text) { act(command, text, card); };
    // The card's paper under a faint wash of its ink.
    QColor backdrop = setup.theme.card;
    const QColor tint = MarkPath::faded(setup.theme.ink, setup.theme.isDark ? 0.06 : 0.04);
    // Blends the tint over the card colour one channel at a time: card·(1−a) + ink·a. With an
    // alpha of 0.04, a white channel under black ink becomes 0.96.
    const double a = tint.alphaF();
    backdrop = QColor::fromRgbF(backdrop.redF() * (1 - a) + tint.redF() * a,
        backdrop.greenF() * (1 - a) + tint.greenF() * a, backdrop.blueF() * (1 - a) + tint.blueF() * a);
    setup.backdrop = backdrop;
    return setup;
}

QHash<QUuid, PagePaneOverlays::Placed> PagePaneOverlays::placeFor(const InView& inView) const
{
    QHash<QUuid, Placed> placed;
    // Existing panes still in view get an entry with shown false, so place() hides rather than
    // retires them. Panes that left the view get no entry and are retired.
    if (m_zooming) {
        // Panes wait, hidden, for the camera to rest; nothing new is made meanwhile.
        for (auto it = m_panes.cbegin(); it != m_panes.cend(); ++it)
            if (inView.setups.contains(it.key()))
                placed.insert(it.key(), Placed { {}, inView.setups.value(it.key()), false });
        return placed;
    }
    const QList<QUuid> chosen = choose(inView.candidates, m_limit);
    for (const Candidate& candidate : inView.candidates)
        if (chosen.contains(candidate.id))
            placed.insert(candidate.id, Placed { candidate.screen, inView.setups.value(candidate.id), true });
    return placed;
}

void PagePaneOverlays::paintStills(
    QPainter& painter, const InView& inView, const QHash<QUuid, Placed>& placed, double scale) const
{
    // The pages without a live pane show their last picture below the face's header.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const Candidate& candidate : inView.candidates) {
        const auto live = placed.constFind(candidate.id);
        // Skips pages that have a visible live pane, are covered, or are off-screen.
        const bool shownLive = live != placed.cend() && live->shown && m_panes.contains(candidate.id);
        if (shownLive || candidate.covered || candidate.shown <= 0)
            continue;
        const PagePreviewPane::Setup& setup = inView.setups[candidate.id];
        // A local file with a version looks up the still for that version; other pages use the
        // card's unversioned key.
        const bool fileVersion = setup.url.isLocalFile() && setup.version;
        const QImage still = stillOf(candidate.id, fileVersion ? *setup.version : QString());
        if (still.isNull())
            continue;
        // The picture sits below the scaled pane header, clipped to corners of radius 7 scaled,
        // over white. It is scaled to cover the area, centred horizontally and aligned to the top,
        // and any overflow is clipped.
        const QRectF area = candidate.screen.adjusted(0, PaneHeader::height * scale, 0, 0);
        QPainterPath shape;
        shape.addRoundedRect(area, 7 * scale, 7 * scale);
        painter.save();
        painter.setClipPath(shape);
        painter.fillPath(shape, Qt::white);
        const QSizeF size = QSizeF(still.size()).scaled(area.size(), Qt::KeepAspectRatioByExpanding);
        painter.drawImage(QRectF(QPointF(area.center().x() - size.width() / 2, area.top()), size), still);
        painter.restore();
    }
    painter.restore();
}

void PagePaneOverlays::place()
{
    m_placing = false;
    const double scale = m_canvas.shownCamera().scale;
    bool removed = false;
    // A pane with no placement saves its still first, then is hidden and scheduled for deletion.
    for (auto it = m_panes.begin(); it != m_panes.end();) {
        if (m_placed.contains(it.key())) {
            ++it;
            continue;
        }
        PagePreviewPane* pane = it.value();
        const PagePreviewPane::Setup& setup = pane->setup();
        keepStill(it.key(), setup.url.isLocalFile() && setup.version ? *setup.version : QString(),
            pane->area()->still());
        pane->hide();
        pane->deleteLater();
        it = m_panes.erase(it);
        removed = true;
    }
    bool made = removed;
    for (auto it = m_placed.cbegin(); it != m_placed.cend(); ++it) {
        PagePreviewPane* pane = m_panes.value(it.key());
        if (!pane) {
            // A new pane is made only for a shown placement. Its stillTaken signal feeds the
            // cache, using the unversioned key while the pane reports showsNow.
            if (!it->shown)
                continue;
            pane = new PagePreviewPane(m_services.pane, it->setup, &m_canvas);
            if (m_services.serverPanel)
                pane->area()->setServerPanel(m_services.serverPanel(it->setup));
            const QUuid id = it.key();
            connect(pane->area(), &PanePageArea::stillTaken, this, [this, pane, id] {
                const PagePreviewPane::Setup& setup = pane->setup();
                keepStill(id,
                    setup.url.isLocalFile() && setup.version && !pane->showsNow() ? *setup.version
                                                                                  : QString(),
                    pane->area()->still());
            });
            m_panes.insert(id, pane);
            made = true;
        } else if (!samePaneSetup(pane->setup(), it->setup)) {
            pane->setSetup(it->setup);
        }
        if (!it->shown) {
            pane->hide();
            continue;
        }
        // The scale is set before the geometry, and the geometry is the screen rectangle aligned
        // to whole pixels.
        pane->setScale(scale);
        pane->setGeometry(it->screen.toAlignedRect());
        pane->show();
    }
    // A pane that went or came changes which pictures the table paints.
    if (made || m_panes.size() != m_placed.size())
        m_canvas.update();
}

} // namespace qh
