/*
 * A pane widget that stacks a header, an optional device bar and the page area, and keeps all
 * three in step with its setup. `follow()` is the single place where the setup, the services, the
 * card's shared preview state, the reload count and the now/then choice are turned into what the
 * header, the bar and the page area show; every change ends up calling it. `placeParts()` then
 * lays the parts out at the current scale. Each service callback may be empty, and each use checks
 * for that first.
 */
#include "Pages/PagePreviewPane.h"

#include "BuildMode/DevServerPlan.h"
#include "BuildSide/PagePreviews.h"
#include "Pages/PaneDeviceBar.h"
#include "Pages/PaneHeader.h"
#include "Pages/PanePageArea.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace qh {

PagePreviewPane::PagePreviewPane(Services services, Setup setup, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_setup(std::move(setup))
    , m_header(new PaneHeader(m_services.clock, m_services.reduceMotion, this))
    , m_area(new PanePageArea(m_services, this))
{
    setMouseTracking(true);
    // Records the server address in use at the start, so `serverChanged` reloads only when that
    // address really changes.
    if (m_services.server)
        m_shownServer = m_services.server(m_setup.folder);
    connect(m_header, &PaneHeader::versionToggled, this, [this] {
        // `versionShown()` reads this flag, so toggling it switches the pane between the saved
        // version and the current file.
        m_showNow = !m_showNow;
        follow();
    });
    connect(m_header, &PaneHeader::scopePressed, this, &PagePreviewPane::togglePointing);
    connect(m_header, &PaneHeader::reloadPressed, this, &PagePreviewPane::reload);
    connect(m_header, &PaneHeader::expandPressed, this, [this] { act(CommandID::Open); });
    connect(m_header, &PaneHeader::hidePressed, this, [this] {
        // Pointing is stopped before the preview is hidden, so the card is not left pointing with
        // no pane showing it.
        if (m_services.previews)
            m_services.previews->stopPointing(m_setup.cardID);
        act(CommandID::ToggleBuildPreview);
    });
    connect(m_area, &PanePageArea::fixPressed, this, [this] { act(CommandID::FixPage); });
    connect(m_area, &PanePageArea::asked, this,
        [this](const QString& request) { act(CommandID::AskAboutPage, request); });
    if (PagePreviews* previews = m_services.previews) {
        // Every card's page state lives in one place; a pane follows its own card's.
        const auto mine = [this](const QUuid& card) {
            if (card == m_setup.cardID)
                follow();
        };
        connect(previews, &PagePreviews::issuesChanged, this, mine);
        connect(previews, &PagePreviews::pointingChanged, this, mine);
        connect(previews, &PagePreviews::pickedChanged, this, mine);
        connect(previews, &PagePreviews::reachChanged, this, mine);
    }
    follow();
}

PagePreviewPane::~PagePreviewPane() = default;

double PagePreviewPane::heightFor(const Setup& setup)
{
    // The header, the device bar when devices are on, and then the page area's own height.
    return PaneHeader::height + (setup.devices ? PaneDeviceBar::height : 0) + setup.height;
}

QUrl PagePreviewPane::address() const
{
    // A local address is swapped for the running dev server's address; with no server running, the
    // set URL is used as it is.
    if (DevServerPlan::isLocal(m_setup.url) && m_services.server)
        if (const std::optional<QUrl> server = m_services.server(m_setup.folder))
            return *server;
    return m_setup.url;
}

bool PagePreviewPane::serverRuns() const
{
    return m_services.server && m_services.server(m_setup.folder) && DevServerPlan::isLocal(m_setup.url);
}

bool PagePreviewPane::versionShown() const
{
    // Only a local file that has a saved version can show it, and only while the user hasn't
    // toggled to now.
    return m_setup.url.isLocalFile() && m_setup.version && !m_showNow;
}

bool PagePreviewPane::pointing() const
{
    return m_services.previews && m_services.previews->pointing().contains(m_setup.cardID);
}

void PagePreviewPane::togglePointing()
{
    if (!m_services.previews)
        return;
    if (pointing())
        m_services.previews->stopPointing(m_setup.cardID);
    else
        m_services.previews->startPointing(m_setup.cardID);
}

void PagePreviewPane::setSetup(Setup setup)
{
    m_setup = std::move(setup);
    follow();
}

void PagePreviewPane::setScale(qreal scale)
{
    // Skipping an equal scale avoids laying the parts out again and repainting for nothing.
    if (qFuzzyCompare(m_scale, scale))
        return;
    m_scale = scale;
    m_header->setScale(scale);
    if (m_deviceBar)
        m_deviceBar->setScale(scale);
    m_area->setScale(scale);
    placeParts();
    update();
}

void PagePreviewPane::act(CommandID command, const QString& text)
{
    if (m_setup.onAction)
        m_setup.onAction(command, text);
}

void PagePreviewPane::reload()
{
    // The reload is signalled only by the count going up, and that count is handed to the page
    // area in `follow`.
    ++m_reloads;
    follow();
}

void PagePreviewPane::folderChanged(const QString& folder)
{
    // While a saved version is shown, a change in the folder doesn't reload the pane.
    if (folder == m_setup.folder && !versionShown())
        reload();
}

void PagePreviewPane::serverChanged()
{
    const std::optional<QUrl> server = m_services.server ? m_services.server(m_setup.folder) : std::nullopt;
    // The status mark and the device bar's server end follow the state in any case.
    follow();
    // A reload happens only when the server address changes, for example from none to a running
    // server's URL.
    if (server == m_shownServer)
        return;
    m_shownServer = server;
    reload();
}

void PagePreviewPane::setDevice(PageDevice::Kind device)
{
    // `PaneDeviceBar::chosen` leads here, so a repeat choice changes nothing.
    if (m_device == device)
        return;
    m_device = device;
    if (m_deviceBar)
        m_deviceBar->setDevice(device);
    m_area->setDevice(device);
}

void PagePreviewPane::follow()
{
    const bool pointing = this->pointing();
    const bool versionShown = this->versionShown();
    const bool serverMark = serverRuns();
    const bool interactive = bool(m_setup.onAction);

    PaneHeader::Shown header;
    header.theme = m_setup.theme;
    header.heading = PaneHeader::heading(PaneHeader::label(address()), m_setup.running, versionShown);
    // Order matters: a running server's mark wins over work in progress, which wins over a shown
    // version.
    header.mark = serverMark ? PaneHeader::Mark::Server
        : m_setup.running    ? PaneHeader::Mark::Working
        : versionShown       ? PaneHeader::Mark::Then
                             : PaneHeader::Mark::Now;
    header.inset = m_setup.backdrop.has_value();
    header.versionShown = versionShown;
    header.versionToggle = m_setup.url.isLocalFile() && m_setup.version;
    header.showsNow = m_showNow;
    header.interactive = interactive;
    header.expandable = m_setup.expandable;
    header.pointing = pointing;
    m_header->follow(header);

    followDeviceBar(serverMark);

    PanePageArea::Shown page;
    page.cardID = m_setup.cardID;
    page.url = m_setup.url;
    page.address = address();
    page.folder = m_setup.folder;
    // The page area gets the version only while it is shown, so toggling to now drops it.
    page.version = versionShown ? m_setup.version : std::nullopt;
    page.theme = m_setup.theme;
    page.live = m_setup.live;
    page.engaged = m_setup.engaged;
    page.pointing = pointing;
    page.running = m_setup.running;
    // Fixing is offered only to an interactive pane that isn't running.
    page.fixOffered = !m_setup.running && interactive;
    page.zoom = m_setup.zoom;
    page.reloads = m_reloads;
    m_area->follow(page);

    placeParts();
    update();
}

void PagePreviewPane::followDeviceBar(bool serverMark)
{
    // The bar exists only while devices are on. It is built lazily and given the current scale and
    // device, so a rebuilt bar starts out matching the pane.
    if (!m_setup.devices) {
        delete m_deviceBar;
        m_deviceBar = nullptr;
        return;
    }
    if (!m_deviceBar) {
        m_deviceBar = new PaneDeviceBar(this);
        m_deviceBar->setScale(m_scale);
        m_deviceBar->setDevice(m_device);
        connect(m_deviceBar, &PaneDeviceBar::chosen, this, &PagePreviewPane::setDevice);
        connect(m_deviceBar, &PaneDeviceBar::stopPressed, this, [this] {
            if (m_services.stopServer)
                m_services.stopServer(m_setup.folder);
        });
        m_deviceBar->show();
    }
    m_deviceBar->setTheme(m_setup.theme);
    m_deviceBar->setInset(m_setup.backdrop.has_value());
    std::optional<QString> command;
    if (serverMark)
        command = (m_services.serverCommand ? m_services.serverCommand(m_setup.folder) : std::nullopt)
                      .value_or(QStringLiteral("Dev server"));
    m_deviceBar->setServer(command);
}

void PagePreviewPane::placeParts()
{
    // Each part lies from the pixel row its place starts in down to the next part's; the
    // fraction of a pixel left over is the part's own to paint from.
    const qreal s = m_scale;
    // Worked case: if `barTop` comes to 40.5, the bar's row is 40 and it paints from 0.5 inside
    // itself, so no gap opens between fractional edges.
    const qreal barTop = PaneHeader::height * s;
    const qreal areaTop = barTop + (m_deviceBar ? PaneDeviceBar::height * s : 0);
    const int barRow = int(std::floor(barTop));
    const int areaRow = int(std::floor(areaTop));
    // With no bar, the header reaches down to the page area's row.
    m_header->setGeometry(0, 0, width(), m_deviceBar ? barRow : areaRow);
    if (m_deviceBar) {
        m_deviceBar->setGeometry(0, barRow, width(), areaRow - barRow);
        m_deviceBar->setTop(barTop - barRow);
    }
    // The `max` keeps the area at zero height, never negative, in a pane shorter than its header
    // and bar.
    m_area->setGeometry(0, areaRow, width(), std::max(0, height() - areaRow));
    m_area->setTop(areaTop - areaRow);
}

void PagePreviewPane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeParts();
}

void PagePreviewPane::paintEvent(QPaintEvent*)
{
    // Only a pane with a backdrop paints anything itself: a rounded rectangle whose radius scales
    // with the pane.
    if (!m_setup.backdrop)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath whole;
    whole.addRoundedRect(QRectF(rect()), 10 * m_scale, 10 * m_scale);
    painter.fillPath(whole, *m_setup.backdrop);
}

} // namespace qh
