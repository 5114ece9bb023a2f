/*
 * Runs the page area below the header: a web view of the page, an issues or ask bar along its
 * bottom, an optional server panel, and painted notes when no page shows. follow stores the Shown
 * snapshot, drops a pending file check when the URL, folder or reload count changed, and calls
 * refresh. refresh makes the web view on first need, passes state to it and the bars, then places
 * everything. The view's load, issue and pick signals feed PagePreviews for its card, and each
 * load schedules a picture of the page after a short delay.
 */
#include "Pages/PanePageArea.h"

#include "BuildMode/DevServerPlan.h"
#include "BuildSide/PagePreviews.h"
#include "Design/Brand/Brand.h"
#include "Design/Paint/MarkPath.h"
#include "Pages/AskBar.h"
#include "Pages/CanvasWebView.h"
#include "Pages/IssueBar.h"
#include "Pages/PageWebView.h"
#include "Pages/PaneHeader.h"
#include "Pages/PaneSymbol.h"
#include "Pages/PaneTip.h"
#include "Support/SessionClock.h"
#include "Support/TaskRunner.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace qh {

namespace {

constexpr qreal areaCorner = 7;
// A picture of the page is taken this long after it loaded, once it has drawn.
constexpr std::chrono::milliseconds areaStillDelay(700);

QColor areaBlack(double opacity)
{
    QColor colour = Qt::black;
    colour.setAlphaF(opacity);
    return colour;
}

} // namespace

PanePageArea::PanePageArea(PaneServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_issueBar(new IssueBar(this))
    , m_askBar(new AskBar(this))
{
    setMouseTracking(true);
    m_issueBar->hide();
    m_askBar->hide();
    connect(m_issueBar, &IssueBar::fixPressed, this, &PanePageArea::fixPressed);
    connect(m_issueBar, &IssueBar::heightChanged, this, &PanePageArea::place);
    connect(m_askBar, &AskBar::heightChanged, this, &PanePageArea::place);
    connect(m_askBar, &AskBar::sendPressed, this, &PanePageArea::send);
    connect(m_askBar, &AskBar::cancelPressed, this, &PanePageArea::stopPointing);
    // Escape also clears the typed request; cancel only stops pointing.
    connect(m_askBar, &AskBar::escapePressed, this, [this] {
        stopPointing();
        m_askBar->setRequest(QString());
    });
}

PanePageArea::~PanePageArea() = default;

void PanePageArea::follow(const Shown& shown)
{
    // A new URL, folder or reload count makes the cached missing-file answer stale.
    const bool again
        = shown.url != m_shown.url || shown.folder != m_shown.folder || shown.reloads != m_shown.reloads;
    m_shown = shown;
    if (again)
        forgetMissing();
    refresh();
}

void PanePageArea::setScale(qreal scale)
{
    m_scale = scale;
    m_issueBar->setScale(scale);
    m_askBar->setScale(scale);
    place();
    update();
}

void PanePageArea::setDevice(PageDevice::Kind device)
{
    m_device = device;
    place();
    update();
}

void PanePageArea::setTop(qreal top)
{
    m_top = top;
    place();
}

bool PanePageArea::missing() const
{
    // An unknown answer counts as present; only a local file with no shown version can be missing.
    return m_missing.value_or(false) && m_shown.url.isLocalFile() && !m_shown.version;
}

PanePageArea::Bar PanePageArea::bar() const
{
    // Checked in order: no bar for a page that isn't live or is missing; Ask whenever pointing,
    // even without previews; none without previews, while running, or when the page can't be
    // reached; then Issues only if the card has any. A card with no reach entry counts as Loading.
    if (!m_shown.live || missing())
        return Bar::None;
    if (m_shown.pointing)
        return Bar::Ask;
    const PagePreviews* previews = m_services.previews;
    if (!previews || m_shown.running)
        return Bar::None;
    if (previews->reach().value(m_shown.cardID, PagePreviews::Reach::Loading)
        == PagePreviews::Reach::Unreachable)
        return Bar::None;
    return previews->issues().value(m_shown.cardID).isEmpty() ? Bar::None : Bar::Issues;
}

bool PanePageArea::serverSlotShown() const
{
    if (!m_shown.live || missing() || !m_services.previews)
        return false;
    // The server slot shows when the card's page is unreachable and its address is local.
    return m_services.previews->reach().value(m_shown.cardID, PagePreviews::Reach::Loading)
        == PagePreviews::Reach::Unreachable
        && DevServerPlan::isLocal(m_shown.address);
}

void PanePageArea::setServerPanel(QWidget* panel)
{
    if (m_serverPanel == panel)
        return;
    // The old panel is deleted and the new one becomes this widget's child.
    delete m_serverPanel.data();
    m_serverPanel = panel;
    if (panel)
        panel->setParent(this);
    refresh();
}

void PanePageArea::refresh()
{
    // checkMissing may start a file check whose reply calls refresh again.
    checkMissing();
    const bool livePage = m_shown.live && !missing();
    // The web view is made on first need, only for a live page and only with a task runner.
    if (livePage && !m_page && m_services.runner)
        makePage();
    if (m_page) {
        m_page->setVisible(livePage);
        if (livePage) {
            // Pointing engages the page even when the card isn't engaged.
            m_page->setEngaged(m_shown.engaged || m_shown.pointing);
            m_page->setPointing(m_shown.pointing);
            m_page->showPage(m_shown.address, m_shown.folder, m_shown.version, m_shown.reloads);
        }
    }
    const Bar shown = bar();
    if (const PagePreviews* previews = m_services.previews) {
        m_issueBar->setIssues(previews->issues().value(m_shown.cardID));
        const auto picked = previews->picked().constFind(m_shown.cardID);
        m_askBar->setPicked(picked == previews->picked().cend()
                ? std::nullopt
                : std::optional<PagePreviews::Element>(*picked));
    }
    m_issueBar->setFixOffered(m_shown.fixOffered);
    // Visibility is set before place, which skips hidden bars.
    m_issueBar->setVisible(shown == Bar::Issues);
    m_askBar->setVisible(shown == Bar::Ask);
    if (m_serverPanel)
        m_serverPanel->setVisible(serverSlotShown());
    place();
    update();
}

void PanePageArea::makePage()
{
    m_page = new PageWebView(*m_services.runner, m_services.snapshots, this);
    m_page->setServerStarting(m_services.serverStarting);
    // The card is captured now, so every report from this view goes to the card it was made for.
    const QUuid card = m_shown.cardID;
    connect(m_page, &PageWebView::reached, this, [this, card](PageWebView::Reach reach) {
        PagePreviews* previews = m_services.previews;
        // Each load schedules a picture after the still delay, keeping the newest handle in
        // m_stillWait.
        if (reach == PageWebView::Reach::Loaded && m_services.clock)
            m_stillWait = m_services.clock->after(areaStillDelay, [this] { takeStill(); });
        if (!previews)
            return;
        // Loading has its own call; any other reach that isn't Loaded is recorded as Unreachable.
        if (reach == PageWebView::Reach::Loading)
            previews->pageLoading(card);
        else
            previews->setReach(reach == PageWebView::Reach::Loaded ? PagePreviews::Reach::Loaded
                                                                   : PagePreviews::Reach::Unreachable,
                card);
    });
    connect(m_page, &PageWebView::issue, this,
        [this, card](const QString& kind, const QString& message, const QString& source) {
            if (!m_services.previews)
                return;
            PagePreviews::Issue issue;
            // An unrecognised kind name is reported as an error.
            issue.kind = PagePreviews::Issue::kindNamed(kind).value_or(PagePreviews::Issue::Kind::Error);
            issue.message = message;
            if (!source.isEmpty())
                issue.source = source;
            m_services.previews->report(issue, card);
        });
    connect(m_page, &PageWebView::picked, this,
        [this, card](const QString& selector, const QString& tag, const QString& text, const QString& html) {
            if (m_services.previews)
                m_services.previews->pick(PagePreviews::Element { selector, tag, text, html }, card);
        });
    m_page->show();
}

void PanePageArea::checkMissing()
{
    // Skipped while an answer is known or pending, for a web address, or without a runner.
    if (m_missing || m_missingCheck || !m_shown.url.isLocalFile() || !m_services.runner)
        return;
    const QString path = m_shown.url.toLocalFile();
    // The existence test goes to the runner. The reply clears the pending handle, stores the
    // answer and refreshes, and that refresh returns here without asking again because the answer
    // is now set.
    m_missingCheck = m_services.runner->runFor(
        this, [path] { return !QFileInfo::exists(path); },
        [this](bool gone) {
            m_missingCheck.reset();
            m_missing = gone;
            refresh();
        });
}

void PanePageArea::forgetMissing()
{
    // An answer about an earlier page or reload is dropped; the next refresh asks again.
    if (m_missingCheck)
        m_missingCheck->cancel();
    m_missingCheck.reset();
    m_missing.reset();
}

void PanePageArea::send()
{
    const QString request = m_askBar->request().trimmed();
    // Nothing is sent for a blank request or when no element is picked for this card; the text is
    // cleared only after asking.
    if (request.isEmpty() || !m_services.previews || !m_services.previews->picked().contains(m_shown.cardID))
        return;
    Q_EMIT asked(request);
    m_askBar->setRequest(QString());
}

void PanePageArea::stopPointing()
{
    if (m_services.previews)
        m_services.previews->stopPointing(m_shown.cardID);
}

void PanePageArea::takeStill()
{
    // No picture is taken of a missing, hidden or zero-sized page.
    if (!m_page || !m_page->isVisible() || m_page->width() <= 0 || m_page->height() <= 0)
        return;
    m_still = m_page->view().grab().toImage();
    Q_EMIT stillTaken();
}

QRectF PanePageArea::area() const
{
    // The area starts at m_top, and its height never goes below 0.
    return QRectF(0, m_top, width(), std::max(0.0, height() - m_top));
}

QRect PanePageArea::pageRect() const
{
    const QRectF area = this->area().adjusted(1, 1, -1, -1);
    // A narrower device frame is centred: in a 598 px area a 390 px frame spans 105 to 495.
    const PageDevice::Frame frame = PageDevice::frame(m_device, area.width(), m_shown.zoom * m_scale);
    const qreal width = std::min(area.width(), frame.width);
    return QRectF(area.center().x() - width / 2, area.top(), width, area.height()).toAlignedRect();
}

void PanePageArea::place()
{
    const QRectF area = this->area();
    if (m_page) {
        // The zoom comes from the same width less the 1 px border that pageRect uses, kept between
        // 0.25 and 5.
        const PageDevice::Frame frame = PageDevice::frame(m_device, area.width() - 2, m_shown.zoom * m_scale);
        m_page->setGeometry(pageRect());
        m_page->setZoom(std::clamp(frame.zoom, 0.25, 5.0));
    }
    if (m_serverPanel)
        m_serverPanel->setGeometry(area.toAlignedRect());
    const int w = int(area.width());
    // Visible bars sit on the area's bottom, no taller than the area, and are raised above the web
    // view.
    for (PaneBand* bar : { static_cast<PaneBand*>(m_issueBar), static_cast<PaneBand*>(m_askBar) }) {
        if (!bar->isVisible())
            continue;
        const int h = std::min(bar->heightFor(w), int(area.height()));
        bar->setGeometry(int(area.left()), int(area.bottom()) - h, w, h);
        bar->raise();
    }
}

void PanePageArea::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void PanePageArea::paintEvent(QPaintEvent*)
{
    const qreal s = m_scale;
    const DeckTheme& theme = m_shown.theme;
    const QRectF area = this->area();
    // Nothing paints when m_top leaves no room.
    if (area.height() <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QPainterPath shape;
    shape.addRoundedRect(area, areaCorner * s, areaCorner * s);
    // Fit shows a white page; other widths tint the margin around the narrower page.
    painter.fillPath(shape,
        m_device == PageDevice::Kind::Fit ? QColor(Qt::white)
                                          : MarkPath::faded(theme.ink, theme.isDark ? 0.18 : 0.08));
    if (missing() || !m_shown.live || (serverSlotShown() && !m_serverPanel)) {
        // Only the unreachable local-server case gets here while live and present; white covers
        // the tint before its note.
        if (!missing() && m_shown.live)
            painter.fillPath(shape, Qt::white);
        paintNote(painter, area);
    }
    painter.setBrush(Qt::NoBrush);
    if (m_shown.engaged || m_shown.pointing)
        painter.setPen(QPen(MarkPath::faded(Brand::copper, 0.75), 1.2 * s));
    else
        painter.setPen(QPen(MarkPath::faded(theme.ink, 0.12), 0.8 * s));
    // Moving in by half the pen width keeps the whole stroke inside the area.
    const qreal inset = painter.pen().widthF() / 2;
    painter.drawRoundedRect(area.adjusted(inset, inset, -inset, -inset), areaCorner * s, areaCorner * s);
}

void PanePageArea::paintNote(QPainter& painter, const QRectF& area)
{
    // Why the page is missing, or only its name.
    const qreal s = m_scale;
    const QString label = PaneHeader::label(m_shown.address);
    const QFont font = Brand::text(11 * s, FontWeight::Medium, false);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    // A page that is present (not live, or its server pending) shows only its name, faintly.
    if (!missing()) {
        painter.setPen(areaBlack(0.35));
        painter.drawText(area, Qt::AlignCenter, metrics.elidedText(label, Qt::ElideMiddle, area.width()));
        return;
    }
    const qreal symbol = 15 * s;
    const qreal textHeight = metrics.height();
    // The symbol, a 4 px gap and one line of text are stacked and centred: at scale 1 that is
    // 15.75 + 4 + the font's height.
    const qreal total = symbol * 1.05 + 4 * s + textHeight;
    const qreal top = area.center().y() - total / 2;
    PaneSymbol::paint(painter, QStringLiteral("doc.questionmark"),
        QRectF(area.left(), top, area.width(), symbol * 1.05), symbol, areaBlack(0.45), 1.2);
    painter.setPen(areaBlack(0.45));
    painter.setFont(font);
    const QRectF text(area.left() + 10 * s, top + symbol * 1.05 + 4 * s, area.width() - 20 * s, textHeight);
    painter.drawText(
        text, Qt::AlignCenter, metrics.elidedText(missingText(label), Qt::ElideMiddle, text.width()));
}

bool PanePageArea::event(QEvent* event)
{
    return PaneTip::answer(*this, event, [this](QPointF at) {
        // The tip invites a click only inside the area, and only while the card is neither engaged
        // nor pointing.
        return area().contains(at) && !m_shown.engaged && !m_shown.pointing
            ? QStringLiteral("Click the card to use the page")
            : QString();
    }) || QWidget::event(event);
}

} // namespace qh
