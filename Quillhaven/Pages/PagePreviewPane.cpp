#include "Pages/PagePreviewPane.h"

#include "AgentTools/StepText.h"
#include "BuildMode/DevServerPlan.h"
#include "Design/Brand/Brand.h"
#include "Design/Paint/MarkPath.h"
#include "Design/Theme/InstalledFaces.h"
#include "Faces/WorkingDot.h"
#include "Pages/AskBar.h"
#include "Pages/CanvasWebView.h"
#include "Pages/IssueBar.h"
#include "Pages/PageWebView.h"
#include "Pages/PaneButton.h"
#include "Pages/PaneSymbol.h"
#include "Support/TaskRunner.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolTip>

#include <cmath>

namespace qh {

namespace {

constexpr qreal paneTopPadding = 11;
constexpr qreal paneHeaderRow = 16;
constexpr qreal paneSpacing = 6;
constexpr qreal paneDeviceRow = 24;
constexpr qreal paneCorner = 7;
// A picture of the page is taken this long after it loaded, once it has drawn.
constexpr int paneStillDelayMs = 700;
// The working dot's ring moves at about 30 frames a second.
constexpr int paneTickMs = 33;

QColor paneBlack(double opacity)
{
    QColor colour = Qt::black;
    colour.setAlphaF(opacity);
    return colour;
}

QFont paneHeadingFont(qreal scale)
{
    QFont font = Brand::text(9.5 * scale, FontWeight::Bold, false);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.1 * scale);
    return font;
}

QFont paneDeviceFont(qreal scale)
{
    return Brand::text(11 * scale, FontWeight::Semibold, false);
}

QFont paneCommandFont(qreal scale)
{
    return InstalledFaces::shared().systemFont(
        10.5 * scale, FontWeight::Regular, FontDesign::Monospaced, false);
}

} // namespace

PagePreviewPane::PagePreviewPane(Services services, Setup setup, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_setup(std::move(setup))
    , m_issueBar(new IssueBar(this))
    , m_askBar(new AskBar(this))
    , m_tick(new QTimer(this))
{
    setMouseTracking(true);
    m_tick->setInterval(paneTickMs);
    connect(m_tick, &QTimer::timeout, this, [this] {
        if (!animating()) {
            m_tick->stop();
            return;
        }
        // Only the status mark moves.
        const qreal s = m_scale;
        update(QRectF(headerInset(), paneTopPadding * s, 12 * s, paneHeaderRow * s)
                   .toAlignedRect()
                   .adjusted(-1, -1, 1, 1));
    });
    m_started = QDateTime::currentMSecsSinceEpoch();
    m_issueBar->hide();
    m_askBar->hide();
    if (m_services.server)
        m_shownServer = m_services.server(m_setup.folder);
    connect(m_issueBar, &IssueBar::fixPressed, this, [this] { act(CommandID::FixPage); });
    connect(m_issueBar, &IssueBar::heightChanged, this, &PagePreviewPane::placeChildren);
    connect(m_askBar, &AskBar::heightChanged, this, &PagePreviewPane::placeChildren);
    connect(m_askBar, &AskBar::sendPressed, this, &PagePreviewPane::send);
    connect(m_askBar, &AskBar::cancelPressed, this, [this] {
        if (m_services.previews)
            m_services.previews->stopPointing(m_setup.cardID);
    });
    connect(m_askBar, &AskBar::escapePressed, this, [this] {
        if (m_services.previews)
            m_services.previews->stopPointing(m_setup.cardID);
        m_askBar->setRequest(QString());
    });
    if (PagePreviews* previews = m_services.previews) {
        connect(previews, &PagePreviews::issuesChanged, this, &PagePreviewPane::follow);
        connect(previews, &PagePreviews::pointingChanged, this, &PagePreviewPane::follow);
        connect(previews, &PagePreviews::pickedChanged, this, &PagePreviewPane::follow);
        connect(previews, &PagePreviews::reachChanged, this, &PagePreviewPane::follow);
    }
    makeButtons();
    follow();
}

PagePreviewPane::~PagePreviewPane() = default;

double PagePreviewPane::heightFor(const Setup& setup)
{
    return paneTopPadding + paneHeaderRow + paneSpacing + (setup.devices ? paneDeviceRow + paneSpacing : 0)
        + setup.height;
}

QString PagePreviewPane::label(const QUrl& address)
{
    if (address.isLocalFile())
        return StepText::name(address.toLocalFile());
    QString name = address.host().isEmpty() ? address.toString() : address.host();
    if (address.port() != -1)
        name += u':' + QString::number(address.port());
    return name;
}

QString PagePreviewPane::heading(const QString& label, bool running, bool versionShown)
{
    const QString prefix = running ? QStringLiteral("LIVE \u00B7 ")
        : versionShown             ? QStringLiteral("THEN \u00B7 ")
                                   : QString();
    return prefix + label.toUpper();
}

QString PagePreviewPane::heading() const
{
    return heading(label(), m_setup.running, versionShown());
}

QUrl PagePreviewPane::address() const
{
    if (DevServerPlan::isLocal(m_setup.url) && m_services.server)
        if (const std::optional<QUrl> server = m_services.server(m_setup.folder))
            return *server;
    return m_setup.url;
}

bool PagePreviewPane::versionShown() const
{
    return m_setup.url.isLocalFile() && m_setup.version && !m_showNow;
}

bool PagePreviewPane::missing() const
{
    return m_missing.value_or(false) && m_setup.url.isLocalFile() && !versionShown();
}

bool PagePreviewPane::pointing() const
{
    return m_services.previews && m_services.previews->pointing().contains(m_setup.cardID);
}

PagePreviewPane::Bar PagePreviewPane::bar() const
{
    if (!m_setup.live || missing())
        return Bar::None;
    if (pointing())
        return Bar::Ask;
    if (!m_services.previews || m_setup.running)
        return Bar::None;
    const auto reach = m_services.previews->reach().constFind(m_setup.cardID);
    if (reach != m_services.previews->reach().cend() && *reach == PagePreviews::Reach::Unreachable)
        return Bar::None;
    return m_services.previews->issues().value(m_setup.cardID).isEmpty() ? Bar::None : Bar::Issues;
}

bool PagePreviewPane::serverSlotShown() const
{
    if (!m_setup.live || missing() || !m_services.previews)
        return false;
    const auto reach = m_services.previews->reach().constFind(m_setup.cardID);
    return reach != m_services.previews->reach().cend() && *reach == PagePreviews::Reach::Unreachable
        && DevServerPlan::isLocal(address());
}

void PagePreviewPane::setSetup(Setup setup)
{
    const bool page = setup.url != m_setup.url || setup.folder != m_setup.folder;
    m_setup = std::move(setup);
    if (page)
        forgetMissing();
    makeButtons();
    follow();
}

void PagePreviewPane::setScale(qreal scale)
{
    if (qFuzzyCompare(m_scale, scale))
        return;
    m_scale = scale;
    for (PaneButton* button : { m_version, m_scope, m_reload, m_expand, m_hide })
        if (button)
            button->setScale(scale);
    m_issueBar->setScale(scale);
    m_askBar->setScale(scale);
    follow();
}

void PagePreviewPane::makeButtons()
{
    const auto make = [this](PaneButton*& button, bool wanted, const QString& symbol, const QString& help,
                          std::function<void()> action) {
        if (!wanted) {
            delete button;
            button = nullptr;
            return;
        }
        if (!button) {
            button = new PaneButton(symbol, help, m_setup.theme, this);
            button->setScale(m_scale);
            connect(button, &QAbstractButton::clicked, this, std::move(action));
            button->show();
        }
        button->setTheme(m_setup.theme);
    };
    const bool interactive = this->interactive();
    make(m_version, m_setup.url.isLocalFile() && m_setup.version, QStringLiteral("clock.arrow.circlepath"),
        {}, [this] {
            m_showNow = !m_showNow;
            follow();
        });
    make(m_scope, interactive, QStringLiteral("scope"), {}, [this] {
        if (!m_services.previews)
            return;
        if (pointing())
            m_services.previews->stopPointing(m_setup.cardID);
        else
            m_services.previews->startPointing(m_setup.cardID);
    });
    make(m_reload, interactive, QStringLiteral("arrow.clockwise"), QStringLiteral("Reload the page"),
        [this] { reload(); });
    make(m_expand, interactive && m_setup.expandable, QStringLiteral("arrow.up.left.and.arrow.down.right"),
        QStringLiteral("Open the card to see it larger"), [this] { act(CommandID::Open); });
    make(m_hide, interactive, QStringLiteral("xmark"), QStringLiteral("Hide the preview"), [this] {
        if (m_services.previews)
            m_services.previews->stopPointing(m_setup.cardID);
        act(CommandID::ToggleBuildPreview);
    });
}

void PagePreviewPane::act(CommandID command, const QString& text)
{
    if (m_setup.onAction)
        m_setup.onAction(BuildAction { command, text });
}

void PagePreviewPane::reload()
{
    ++m_reloads;
    forgetMissing();
    follow();
}

void PagePreviewPane::folderChanged(const QString& folder)
{
    if (folder == m_setup.folder && !versionShown())
        reload();
}

void PagePreviewPane::serverChanged()
{
    const std::optional<QUrl> server = m_services.server ? m_services.server(m_setup.folder) : std::nullopt;
    // The status mark and the device bar's server end follow the state in any case.
    update();
    if (server == m_shownServer)
        return;
    m_shownServer = server;
    reload();
}

void PagePreviewPane::setDevice(PageDevice::Kind device)
{
    if (m_device == device)
        return;
    m_device = device;
    placeChildren();
    update();
}

void PagePreviewPane::setServerPanel(QWidget* panel)
{
    if (m_serverPanel == panel)
        return;
    delete m_serverPanel.data();
    m_serverPanel = panel;
    if (panel)
        panel->setParent(this);
    follow();
}

void PagePreviewPane::checkMissing()
{
    if (m_missing || m_missingPending || !m_setup.url.isLocalFile() || !m_services.runner)
        return;
    m_missingPending = true;
    const QString path = m_setup.url.toLocalFile();
    const int asked = m_missingAsked;
    QPointer<PagePreviewPane> self(this);
    m_services.runner->run([self, path, asked] {
        const bool gone = !QFileInfo::exists(path);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, gone, asked] {
                if (!self)
                    return;
                self->m_missingPending = false;
                // An answer about an earlier page or reload asks again.
                if (self->m_missingAsked == asked)
                    self->m_missing = gone;
                self->follow();
            },
            Qt::QueuedConnection);
    });
}

void PagePreviewPane::forgetMissing()
{
    m_missing.reset();
    ++m_missingAsked;
}

void PagePreviewPane::follow()
{
    checkMissing();
    const bool pointing = this->pointing();
    if (m_scope) {
        m_scope->setOn(pointing);
        m_scope->setHelp(pointing ? QStringLiteral("Stop pointing")
                                  : QStringLiteral("Point at something on the page and say what to change"));
    }
    if (m_version) {
        m_version->setOn(!m_showNow);
        m_version->setHelp(m_showNow ? QStringLiteral("Show the page as this run left it")
                                     : QStringLiteral("Show the page as it is now"));
    }
    const bool livePage = m_setup.live && !missing();
    if (livePage && !m_page && m_services.runner) {
        m_page = new PageWebView(*m_services.runner, m_services.snapshots, this);
        m_page->setServerStarting(m_services.serverStarting);
        const QUuid card = m_setup.cardID;
        connect(m_page, &PageWebView::reached, this, [this, card](PageWebView::Reach reach) {
            PagePreviews* previews = m_services.previews;
            if (reach == PageWebView::Reach::Loaded)
                QTimer::singleShot(paneStillDelayMs, this, &PagePreviewPane::takeStill);
            if (!previews)
                return;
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
                issue.kind = PagePreviews::Issue::kindNamed(kind).value_or(PagePreviews::Issue::Kind::Error);
                issue.message = message;
                if (!source.isEmpty())
                    issue.source = source;
                m_services.previews->report(issue, card);
            });
        connect(m_page, &PageWebView::picked, this,
            [this, card](
                const QString& selector, const QString& tag, const QString& text, const QString& html) {
                if (m_services.previews)
                    m_services.previews->pick(PagePreviews::Element { selector, tag, text, html }, card);
            });
        m_page->show();
    }
    if (m_page) {
        m_page->setVisible(livePage);
        if (livePage) {
            m_page->setEngaged(m_setup.engaged || pointing);
            m_page->setPointing(pointing);
            m_page->showPage(
                address(), m_setup.folder, versionShown() ? m_setup.version : std::nullopt, m_reloads);
        }
    }
    const Bar shown = bar();
    if (PagePreviews* previews = m_services.previews) {
        m_issueBar->setIssues(previews->issues().value(m_setup.cardID));
        const auto picked = previews->picked().constFind(m_setup.cardID);
        m_askBar->setPicked(picked == previews->picked().cend()
                ? std::nullopt
                : std::optional<PagePreviews::Element>(*picked));
    }
    m_issueBar->setFixOffered(!m_setup.running && interactive());
    m_issueBar->setVisible(shown == Bar::Issues);
    m_askBar->setVisible(shown == Bar::Ask);
    if (m_serverPanel)
        m_serverPanel->setVisible(serverSlotShown());
    placeChildren();
    update();
}

void PagePreviewPane::send()
{
    const QString request = m_askBar->request().trimmed();
    if (request.isEmpty() || !m_services.previews || !m_services.previews->picked().contains(m_setup.cardID))
        return;
    act(CommandID::AskAboutPage, request);
    m_askBar->setRequest(QString());
}

void PagePreviewPane::takeStill()
{
    if (!m_page || !m_page->isVisible() || m_page->width() <= 0 || m_page->height() <= 0)
        return;
    m_still = m_page->view().grab().toImage();
    Q_EMIT stillTaken();
}

qreal PagePreviewPane::headerInset() const
{
    return m_setup.backdrop ? 12 * m_scale : 0;
}

QRectF PagePreviewPane::pageArea() const
{
    const qreal s = m_scale;
    const qreal top
        = (paneTopPadding + paneHeaderRow + paneSpacing + (m_setup.devices ? paneDeviceRow + paneSpacing : 0))
        * s;
    return QRectF(0, top, width(), std::max(0.0, height() - top));
}

QRect PagePreviewPane::pageRect() const
{
    const QRectF area = pageArea().adjusted(1, 1, -1, -1);
    const PageDevice::Frame frame = PageDevice::frame(m_device, area.width(), m_setup.zoom * m_scale);
    const qreal width = std::min(area.width(), frame.width);
    return QRectF(area.center().x() - width / 2, area.top(), width, area.height()).toAlignedRect();
}

QRectF PagePreviewPane::deviceArea(PageDevice::Kind device) const
{
    if (!m_setup.devices)
        return {};
    const qreal s = m_scale;
    const QFontMetricsF metrics(paneDeviceFont(s));
    qreal x = headerInset();
    const qreal top = (paneTopPadding + paneHeaderRow + paneSpacing) * s;
    for (PageDevice::Kind kind : PageDevice::all()) {
        const qreal w = (8 + 10 * 1.05 + 4 + 8) * s + metrics.horizontalAdvance(PageDevice::name(kind));
        if (kind == device)
            return QRectF(x, top, w, paneDeviceRow * s);
        x += w + 4 * s;
    }
    return {};
}

bool PagePreviewPane::serverBarShown() const
{
    return m_setup.devices && m_services.server && m_services.server(m_setup.folder)
        && DevServerPlan::isLocal(m_setup.url);
}

QString PagePreviewPane::serverCommand() const
{
    if (m_services.serverCommand)
        if (const std::optional<QString> command = m_services.serverCommand(m_setup.folder))
            return *command;
    return QStringLiteral("Dev server");
}

QRectF PagePreviewPane::stopArea() const
{
    if (!serverBarShown())
        return {};
    const qreal s = m_scale;
    const qreal w = QFontMetricsF(paneDeviceFont(s)).horizontalAdvance(QStringLiteral("Stop")) + 12 * s;
    const qreal top = (paneTopPadding + paneHeaderRow + paneSpacing) * s;
    return QRectF(width() - headerInset() - w, top, w, paneDeviceRow * s);
}

bool PagePreviewPane::animating() const
{
    const bool serverMark
        = m_services.server && m_services.server(m_setup.folder) && DevServerPlan::isLocal(m_setup.url);
    return m_setup.running && !serverMark && m_services.reduceMotion && !m_services.reduceMotion()
        && isVisible();
}

void PagePreviewPane::hideEvent(QHideEvent* event)
{
    m_tick->stop();
    QWidget::hideEvent(event);
}

void PagePreviewPane::placeChildren()
{
    const qreal s = m_scale;
    qreal right = width() - headerInset();
    const qreal top = paneTopPadding * s;
    for (PaneButton* button : { m_hide, m_expand, m_reload, m_scope, m_version }) {
        if (!button)
            continue;
        const QSize size = button->sizeHint();
        right -= size.width();
        button->setGeometry(QRect(QPoint(int(std::round(right)), int(std::round(top))), size));
        right -= 5 * s;
    }
    const QRectF area = pageArea();
    if (m_page) {
        const PageDevice::Frame frame = PageDevice::frame(m_device, area.width() - 2, m_setup.zoom * m_scale);
        m_page->setGeometry(pageRect());
        m_page->setZoom(std::clamp(frame.zoom, 0.25, 5.0));
    }
    if (m_serverPanel)
        m_serverPanel->setGeometry(area.toAlignedRect());
    const int w = int(area.width());
    if (m_issueBar->isVisible()) {
        const int h = std::min(m_issueBar->heightFor(w), int(area.height()));
        m_issueBar->setGeometry(int(area.left()), int(area.bottom()) - h, w, h);
        m_issueBar->raise();
    }
    if (m_askBar->isVisible()) {
        const int h = std::min(m_askBar->heightFor(w), int(area.height()));
        m_askBar->setGeometry(int(area.left()), int(area.bottom()) - h, w, h);
        m_askBar->raise();
    }
}

void PagePreviewPane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeChildren();
}

void PagePreviewPane::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (m_setup.backdrop) {
        QPainterPath whole;
        whole.addRoundedRect(QRectF(rect()), 10 * m_scale, 10 * m_scale);
        painter.fillPath(whole, *m_setup.backdrop);
    }
    paintHeader(painter);
    if (m_setup.devices)
        paintDeviceBar(painter);
    paintPageArea(painter);
}

void PagePreviewPane::paintHeader(QPainter& painter)
{
    // The status mark, the name, and room for the buttons.
    const qreal s = m_scale;
    const DeckTheme& theme = m_setup.theme;
    const QRectF header(headerInset(), paneTopPadding * s, width() - 2 * headerInset(), paneHeaderRow * s);
    const qreal x = header.left() + paintStatusMark(painter, header) + 5 * s;
    qreal buttonsLeft = header.right();
    for (PaneButton* button : { m_version, m_scope, m_reload, m_expand, m_hide })
        if (button)
            buttonsLeft = std::min(buttonsLeft, qreal(button->geometry().left()));
    const QFont font = paneHeadingFont(s);
    painter.setFont(font);
    painter.setPen(theme.muted);
    const QRectF name(x, header.top(), std::max(0.0, buttonsLeft - 4 * s - x), header.height());
    painter.drawText(name, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetricsF(font).elidedText(heading(), Qt::ElideMiddle, name.width()));
}

qreal PagePreviewPane::paintStatusMark(QPainter& painter, const QRectF& header)
{
    // A dev server answering, the run working, or a version or the folder as now.
    const qreal s = m_scale;
    const DeckTheme& theme = m_setup.theme;
    const qreal x = header.left();
    const std::optional<QUrl> server = m_services.server ? m_services.server(m_setup.folder) : std::nullopt;
    if (server && DevServerPlan::isLocal(m_setup.url)) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.gain());
        painter.drawEllipse(QPointF(x + 3 * s, header.center().y()), 3 * s, 3 * s);
        return 6 * s;
    }
    if (m_setup.running) {
        const qreal seconds = double(QDateTime::currentMSecsSinceEpoch() - m_started) / 1000.0;
        const qreal frame = WorkingDot::size * 0.7 * s;
        painter.save();
        painter.translate(x + 4.5 * s - frame / 2, header.center().y() - frame / 2);
        painter.scale(0.7 * s, 0.7 * s);
        const bool moving = animating();
        WorkingDot::paint(painter, QRectF(0, 0, WorkingDot::size, WorkingDot::size), Brand::copper,
            WorkingDot::ring(seconds, !moving));
        painter.restore();
        if (moving && !m_tick->isActive())
            m_tick->start();
        return 9 * s;
    }
    const QString symbol = versionShown() ? QStringLiteral("clock.arrow.circlepath") : QStringLiteral("eye");
    PaneSymbol::paint(
        painter, symbol, QRectF(x, header.top(), 9 * s * 1.05, header.height()), 9 * s, theme.muted, 1.4);
    return 9 * s * 1.05;
}

void PagePreviewPane::paintDeviceBar(QPainter& painter)
{
    const qreal s = m_scale;
    const DeckTheme& theme = m_setup.theme;
    for (PageDevice::Kind kind : PageDevice::all()) {
        const QRectF area = deviceArea(kind);
        const bool chosen = kind == m_device;
        if (chosen) {
            QPainterPath capsule;
            capsule.addRoundedRect(area, area.height() / 2, area.height() / 2);
            painter.fillPath(capsule, MarkPath::faded(theme.ink, 0.09));
        }
        const QColor ink = chosen ? theme.ink : theme.muted;
        const qreal symbol = 10 * s * 1.05;
        PaneSymbol::paint(painter, PageDevice::symbol(kind),
            QRectF(area.left() + 8 * s, area.top(), symbol, area.height()), 10 * s, ink, 1.4);
        painter.setPen(ink);
        painter.setFont(paneDeviceFont(s));
        painter.drawText(
            QRectF(area.left() + 8 * s + symbol + 4 * s, area.top(), area.width(), area.height()),
            Qt::AlignLeft | Qt::AlignVCenter, PageDevice::name(kind));
    }
    // The running dev server: its command, and "Stop".
    if (serverBarShown()) {
        const QRectF stop = stopArea();
        painter.setFont(paneDeviceFont(s));
        painter.setPen(theme.isDark ? Brand::copperHi : Brand::copperDeep);
        painter.drawText(stop, Qt::AlignCenter, QStringLiteral("Stop"));
        const qreal left = deviceArea(PageDevice::all().last()).right() + 6 * s;
        const QRectF command(left, stop.top(), std::max(0.0, stop.left() - 4 * s - left), stop.height());
        const QFont font = paneCommandFont(s);
        painter.setFont(font);
        painter.setPen(theme.muted);
        painter.drawText(command, Qt::AlignRight | Qt::AlignVCenter,
            QFontMetricsF(font).elidedText(serverCommand(), Qt::ElideMiddle, command.width()));
    }
}

void PagePreviewPane::paintPageArea(QPainter& painter)
{
    const qreal s = m_scale;
    const DeckTheme& theme = m_setup.theme;
    const QRectF area = pageArea();
    if (area.height() <= 0)
        return;
    QPainterPath shape;
    shape.addRoundedRect(area, paneCorner * s, paneCorner * s);
    painter.fillPath(shape,
        m_device == PageDevice::Kind::Fit ? QColor(Qt::white)
                                          : MarkPath::faded(theme.ink, theme.isDark ? 0.18 : 0.08));
    const bool pointing = this->pointing();
    if (missing()) {
        const qreal symbol = 15 * s;
        const QFont noteFont = Brand::text(11 * s, FontWeight::Medium, false);
        const QFontMetricsF metrics(noteFont);
        const qreal textHeight = metrics.height();
        const qreal total = symbol * 1.05 + 4 * s + textHeight;
        const qreal top = area.center().y() - total / 2;
        PaneSymbol::paint(painter, QStringLiteral("doc.questionmark"),
            QRectF(area.left(), top, area.width(), symbol * 1.05), symbol, paneBlack(0.45), 1.2);
        painter.setPen(paneBlack(0.45));
        painter.setFont(noteFont);
        const QRectF text(
            area.left() + 10 * s, top + symbol * 1.05 + 4 * s, area.width() - 20 * s, textHeight);
        painter.drawText(
            text, Qt::AlignCenter, metrics.elidedText(missingText(label()), Qt::ElideMiddle, text.width()));
    } else if (!m_setup.live || (serverSlotShown() && !m_serverPanel)) {
        if (m_setup.live)
            painter.fillPath(shape, Qt::white);
        painter.setPen(paneBlack(0.35));
        const QFont stillFont = Brand::text(11 * s, FontWeight::Medium, false);
        painter.setFont(stillFont);
        painter.drawText(area, Qt::AlignCenter,
            QFontMetricsF(stillFont).elidedText(label(), Qt::ElideMiddle, area.width()));
    }
    painter.setBrush(Qt::NoBrush);
    if (m_setup.engaged || pointing)
        painter.setPen(QPen(MarkPath::faded(Brand::copper, 0.75), 1.2 * s));
    else
        painter.setPen(QPen(MarkPath::faded(theme.ink, 0.12), 0.8 * s));
    const qreal inset = painter.pen().widthF() / 2;
    painter.drawRoundedRect(area.adjusted(inset, inset, -inset, -inset), paneCorner * s, paneCorner * s);
}

void PagePreviewPane::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && stopArea().contains(event->position())) {
        if (m_services.stopServer)
            m_services.stopServer(m_setup.folder);
        return;
    }
    if (event->button() == Qt::LeftButton && m_setup.devices)
        for (PageDevice::Kind kind : PageDevice::all())
            if (deviceArea(kind).contains(event->position())) {
                setDevice(kind);
                return;
            }
    // Anything else is the card's: the table behind the pane takes it.
    event->ignore();
}

void PagePreviewPane::mouseReleaseEvent(QMouseEvent* event)
{
    event->ignore();
}

void PagePreviewPane::mouseMoveEvent(QMouseEvent* event)
{
    event->ignore();
}

void PagePreviewPane::wheelEvent(QWheelEvent* event)
{
    event->ignore();
}

bool PagePreviewPane::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QPointF at = help->pos();
        QString text;
        if (pageArea().contains(at) && !m_setup.engaged && !pointing())
            text = QStringLiteral("Click the card to use the page");
        else if (m_setup.devices) {
            for (PageDevice::Kind kind : PageDevice::all())
                if (deviceArea(kind).contains(at))
                    text = PageDevice::help(kind);
        }
        if (text.isEmpty() && at.y() < (paneTopPadding + paneHeaderRow) * m_scale && versionShown())
            text = QStringLiteral("The page as this run left it. Later runs have changed it since.");
        if (text.isEmpty() && serverRunningMark(at))
            text = QStringLiteral("Quillhaven is running this project's dev server");
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this);
        return true;
    }
    return QWidget::event(event);
}

bool PagePreviewPane::serverRunningMark(QPointF at) const
{
    const bool running
        = m_services.server && m_services.server(m_setup.folder) && DevServerPlan::isLocal(m_setup.url);
    return running
        && QRectF(headerInset(), paneTopPadding * m_scale, 8 * m_scale, paneHeaderRow * m_scale).contains(at);
}

} // namespace qh
