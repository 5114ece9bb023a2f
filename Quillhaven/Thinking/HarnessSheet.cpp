/*
 * Shows a modal sheet over the deck: a scrim, a rounded card with the sidebar, a header and a
 * scrolling column that holds one page at a time. m_state holds the page chosen and the values the
 * pages edit, so it outlives each page. buildPage() replaces the page whenever the page changes.
 * Session signals are merged into a single refresh per event-loop turn, and refresh() updates the
 * header and error line and then the current page. While harness work runs, a busy line ticks each
 * second beside Cancel. The sheet swallows clicks, closes on Escape and keeps Tab focus inside
 * itself.
 */
#include "Thinking/HarnessSheet.h"

#include "Controls/Hairline.h"
#include "Controls/OverlayScroller.h"
#include "Controls/SoftButton.h"
#include "Controls/SoftText.h"
#include "Design/Brand/Brand.h"
#include "Design/Paint/SmoothRect.h"
#include "Session/ProjectSession.h"
#include "Session/SessionThinking.h"
#include "Thinking/ComparePage.h"
#include "Thinking/ContextPage.h"
#include "Thinking/GoalPage.h"
#include "Thinking/HarnessSidebar.h"
#include "Thinking/MemoryPage.h"
#include "Thinking/PageHelpers.h"
#include "Thinking/PageParts.h"
#include "Thinking/PanelCloseButton.h"
#include "Thinking/ReviewPage.h"
#include "Thinking/WaypointPage.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace qh {

OpenDeck* HarnessSheet::session() const
{
    // May return null; every caller in this file checks the result before use.
    return m_session.data();
}

namespace {

QColor scrimColor(const DeckTheme& theme)
{
    QColor scrim = theme.canvasDeep;
    // The scrim is canvasDeep at 62% opacity in dark themes and 45% in light ones.
    scrim.setAlphaF(theme.isDark ? 0.62 : 0.45);
    return scrim;
}

} // namespace

HarnessSheet::HarnessSheet(ProjectSession& session, HarnessPanel panel, const DeckTheme& theme,
    AgentSource settingsAgent, QWidget* parent)
    : QWidget(parent)
    , m_session(&session)
    , m_theme(theme)
    , m_settingsAgent(std::move(settingsAgent))
    , m_panel(new QWidget(this))
    , m_sidebar(new HarnessSidebar(theme))
    , m_title(new SoftText({}, Brand::display(25), theme.ink, SoftText::Lines::One))
    , m_projectName(
          new SoftText({}, Brand::text(12, FontWeight::Medium, true), theme.muted, SoftText::Lines::One))
    , m_busy(new SoftText({}, Brand::text(11, FontWeight::Regular, false), theme.muted, SoftText::Lines::One))
    , m_cancel(new SoftButton(SoftButton::Kind::Secondary, QStringLiteral("Cancel"), theme))
    , m_close(new PanelCloseButton(theme.ink))
    , m_error(new SoftText({}, Brand::text(13, FontWeight::Regular, false), PageParts::accent(theme)))
    , m_scroll(new QScrollArea)
{
    // Strong focus lets the sheet take key events itself, which Escape handling and the Tab loop
    // rely on.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent, false);

    auto* row = new QHBoxLayout(m_panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_sidebar);
    auto* main = new QVBoxLayout;
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    row->addLayout(main, 1);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(24, 24, 24, 24);
    header->setSpacing(10);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(6);
    titles->addWidget(m_title);
    titles->addWidget(m_projectName);
    header->addLayout(titles, 1);
    header->addWidget(m_busy, 0, Qt::AlignTop);
    header->addWidget(m_cancel, 0, Qt::AlignTop);
    header->addWidget(m_close, 0, Qt::AlignTop);
    main->addLayout(header);
    main->addWidget(new Hairline(theme.rule));

    auto* content = new QWidget;
    m_pageColumn = new QVBoxLayout(content);
    m_pageColumn->setContentsMargins(28, 28, 28, 28);
    m_pageColumn->setSpacing(22);
    m_pageColumn->setAlignment(Qt::AlignTop);
    m_pageColumn->addWidget(m_error);
    m_scroll->setWidget(content);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Both native scroll bars are off; the OverlayScroller attached below is given the scroll area
    // instead.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area, its viewport and the content all use the card colour, so no differently
    // coloured strip shows around the page.
    QPalette paper = m_scroll->palette();
    paper.setColor(QPalette::Window, theme.card);
    paper.setColor(QPalette::Base, theme.card);
    m_scroll->setPalette(paper);
    m_scroll->viewport()->setPalette(paper);
    content->setPalette(paper);
    content->setAutoFillBackground(true);
    new OverlayScroller(m_scroll, theme.muted);
    main->addWidget(m_scroll, 1);

    connect(m_sidebar, &HarnessSidebar::chosen, this, &HarnessSheet::setPage);
    connect(m_cancel, &QAbstractButton::clicked, this, [this] {
        if (m_session)
            m_session->thinking().cancelHarnessWork();
    });
    connect(m_close, &QAbstractButton::clicked, this, &HarnessSheet::closePanel);

    // What the pages show follows the session; one refresh per turn of the event loop.
    const auto later = [this] {
        // For example, projectChanged and selectionChanged arriving in the same turn produce one
        // refresh.
        if (m_refreshQueued)
            return;
        m_refreshQueued = true;
        QTimer::singleShot(0, this, [this] {
            // The flag is cleared before refresh() runs, so a signal raised during the refresh
            // queues a fresh one.
            m_refreshQueued = false;
            refresh();
        });
    };
    connect(&session, &ProjectSession::projectChanged, this, later);
    connect(&session.dealing(), &DealingState::harnessErrorChanged, this, later);
    connect(&session.dealing(), &DealingState::harnessBusyChanged, this, [this, later] {
        // The busy line and Cancel are shown or hidden at once; only the page refresh waits for
        // the queued call.
        followBusy();
        later();
    });
    connect(&session.view(), &SessionViewState::selectionChanged, this, later);
    // A viewport change re-centres the sheet by running resizeEvent directly; it never reads its
    // event argument.
    connect(&session.view(), &SessionViewState::viewportChanged, this, [this] { resizeEvent(nullptr); });

    // As the sheet appears: the page asked for, the panel's card, and what the pages start from.
    m_state.page = panel;
    if (const std::optional<Card> panelCard = session.thinking().harnessCard())
        m_state.inspectedCardID = panelCard->id;
    if (const std::optional<Card> shown = card())
        m_state.waypointName = shown->title;
    // Only the comparison candidates that are also eligible start out selected for comparison.
    const QList<Card> eligible = session.thinking().comparisonEligibleCards();
    QSet<QUuid> eligibleIDs;
    for (const Card& c : eligible)
        eligibleIDs.insert(c.id);
    for (const Card& c : session.thinking().comparisonCandidates()) {
        if (eligibleIDs.contains(c.id))
            m_state.compareIDs.insert(c.id);
    }
    const QList<ProjectSummary> others = otherProjects();
    // The memory page starts on the first other project, and loadMemory() begins fetching it.
    if (!others.isEmpty())
        m_state.memoryProjectID = others.first().id;
    loadMemory();

    // The page must exist before refresh(), which forwards to it.
    buildPage();
    followBusy();
    refresh();
}

HarnessSheet::~HarnessSheet() = default;

std::optional<Card> HarnessSheet::card() const
{
    // Gives the inspected card while it is still in the deck, otherwise the panel's own card, so a
    // deleted inspected card falls back to the panel's.
    if (!m_session)
        return std::nullopt;
    if (m_state.inspectedCardID) {
        if (const Card* found = m_session->project().cards.find(*m_state.inspectedCardID))
            return *found;
    }
    return m_session->thinking().harnessCard();
}

QList<ProjectSummary> HarnessSheet::otherProjects() const
{
    if (!m_session)
        return {};
    return PageHelpers::otherProjects(m_session->projectSummaries(), m_session->project().id);
}

QList<Card> HarnessSheet::memoryCards() const
{
    return PageHelpers::memoryCards(m_state.memoryProject, m_state.memoryQuery);
}

void HarnessSheet::loadMemory()
{
    // The previous project is dropped first, so the pages show nothing loaded until the callback
    // arrives.
    m_state.memoryProject.reset();
    if (!m_session || !m_state.memoryProjectID)
        return;
    QPointer<HarnessSheet> self(this);
    const QUuid wanted = *m_state.memoryProjectID;
    m_session->thinking().loadOtherDeck(wanted, [self, wanted](std::optional<Project> loaded) {
        // A late result is dropped if the sheet is gone or another project was chosen since, for
        // example when A is picked and then B.
        if (!self || self->m_state.memoryProjectID != wanted)
            return;
        self->m_state.memoryProject = std::move(loaded);
        self->refresh();
    });
}

void HarnessSheet::setPage(HarnessPanel page)
{
    m_state.page = page;
    // A harness error is cleared on page change so it does not carry over onto the new page.
    if (m_session && m_session->dealing().harnessError())
        m_session->thinking().clearHarnessError();
    buildPage();
    refresh();
}

void HarnessSheet::closePanel()
{
    if (m_session && m_session->panels().showHarness())
        m_session->thinking().showHarness(std::nullopt);
}

QRect HarnessSheet::sheetRect() const
{
    const QSizeF size = PageHelpers::sheetSize(QSizeF(this->size()));
    // Centres the size from PageHelpers in the widget: a 1000×800 widget with an 800×600 sheet
    // gives (100, 100, 800, 600).
    return QRect(int((width() - size.width()) / 2), int((height() - size.height()) / 2), int(size.width()),
        int(size.height()));
}

QString HarnessSheet::busyText() const
{
    if (!m_session)
        return {};
    return PageHelpers::busyLine(m_session->dealing().harnessStartedAt(), m_session->clock().now());
}

void HarnessSheet::buildPage()
{
    // The old page is hidden so it takes no space, and its deletion waits for the event loop.
    if (m_page) {
        m_page->hide();
        m_page->deleteLater();
        m_page = nullptr;
    }
    switch (m_state.page) {
    case HarnessPanel::Context:
        m_page = new ContextPage(*this);
        break;
    case HarnessPanel::Waypoints:
        m_page = new WaypointPage(*this);
        break;
    case HarnessPanel::Compare:
        m_page = new ComparePage(*this);
        break;
    case HarnessPanel::Goal:
        m_page = new GoalPage(*this);
        break;
    case HarnessPanel::Memory:
        m_page = new MemoryPage(*this);
        break;
    case HarnessPanel::Review:
        m_page = new ReviewPage(*this);
        break;
    }
    // The new page goes below the error line, which was added to the column first.
    m_pageColumn->addWidget(m_page);
    m_sidebar->setCurrent(m_state.page);
    m_title->setText(PageHelpers::headerTitle(m_state.page));
}

void HarnessSheet::refresh()
{
    if (!m_session)
        return;
    m_projectName->setText(m_session->project().name);
    m_sidebar->setReviewCount(m_session->thinking().cardsNeedingReview().size());
    const std::optional<QString>& error = m_session->dealing().harnessError();
    m_error->setText(error.value_or(QString()));
    // The error line shows only when there is an error.
    m_error->setVisible(error.has_value());
    if (m_page)
        m_page->refresh();
}

void HarnessSheet::followBusy()
{
    const bool busy = m_session && m_session->dealing().harnessBusy();
    m_busy->setVisible(busy);
    m_cancel->setVisible(busy);
    if (!busy) {
        // Dropping the handle ends the one-second rescheduling done by tick().
        m_tick.reset();
        return;
    }
    tick();
}

void HarnessSheet::tick()
{
    m_busy->setText(busyText());
    // Each tick updates the elapsed text and schedules the next tick one second later.
    if (m_session)
        m_tick = m_session->clock().after(std::chrono::seconds(1), [this] { tick(); });
}

void HarnessSheet::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), scrimColor(m_theme));
    const QRectF sheet(sheetRect());
    // The shadow is the sheet shifted 4 down at the top and 8 at the bottom, radius 14, drawn
    // under the card of radius 12.
    painter.fillPath(SmoothRect::path(sheet.adjusted(0, 4, 0, 8), 14), QColor(0, 0, 0, 40));
    painter.fillPath(SmoothRect::path(sheet, 12), m_theme.card);
}

void HarnessSheet::resizeEvent(QResizeEvent*)
{
    const QRect sheet = sheetRect();
    m_panel->setGeometry(sheet);
    // The panel's corners are rounded by clipping its children to the sheet's shape.
    m_panel->setMask(QRegion(
        SmoothRect::path(QRectF(0, 0, sheet.width(), sheet.height()), 12).toFillPolygon().toPolygon()));
    update();
}

void HarnessSheet::mousePressEvent(QMouseEvent* event)
{
    // The scrim takes every click; the deck below stays as it is.
    event->accept();
}

void HarnessSheet::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        closePanel();
        return;
    }
    // Every other key is accepted so it stops at the sheet.
    event->accept();
}

bool HarnessSheet::focusNextPrevChild(bool next)
{
    // Tab goes round the sheet's own controls and never leaves it.
    QWidget* current = focusWidget();
    QWidget* candidate = current ? current : this;
    // The walk is capped at 1000 steps and ends when it comes back to where it started.
    for (int guard = 0; guard < 1000; ++guard) {
        candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
        if (!candidate || candidate == current)
            break;
        // A target must lie inside the sheet and be visible, enabled and accept Tab.
        if (isAncestorOf(candidate) && candidate->isVisible() && candidate->isEnabled()
            && (candidate->focusPolicy() & Qt::TabFocus)) {
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    // True is returned even when no target was found, so focus never moves outside the sheet.
    return true;
}

} // namespace qh
