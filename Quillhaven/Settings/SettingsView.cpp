/*
 * Builds the settings window's content and keeps it in step with the router. rebuild throws away
 * and remakes the whole row when the theme or the desktop darkness changes: the sidebar, a
 * vertical hairline, and a fixed-width scroll area holding a column with the title, the subtitle
 * and the pane. showTab swaps only the pane when the router's tab changes. An event filter on the
 * column lets fitColumn set the column's minimum height to what its wrapped content needs at the
 * current width.
 */
#include "Settings/SettingsView.h"

#include "App/SettingsRouter.h"
#include "Controls/Hairline.h"
#include "Controls/PaperPanel.h"
#include "Controls/SoftText.h"
#include "Design/Brand/Brand.h"
#include "Design/Paint/GrainTexture.h"
#include "Settings/AboutSettings.h"
#include "Settings/AppearanceSettings.h"
#include "Settings/BuildSettings.h"
#include "Settings/DealerSettings.h"
#include "Settings/SettingsSidebar.h"
#include "Settings/SettingsTabText.h"
#include "Settings/ThinkingSettings.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace qh {

SettingsView::SettingsView(Panes panes, SettingsRouter& router, const DeckTheme& theme, QWidget* parent)
    : QWidget(parent)
    , m_panes(std::move(panes))
    , m_router(router)
    , m_theme(theme)
{
    setFixedSize(size);
    // paintEvent fills the whole rect with the canvas colour, so Qt does not need to clear behind
    // it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    new QHBoxLayout(this);
    layout()->setContentsMargins(0, 0, 0, 0);
    layout()->setSpacing(0);
    connect(&router, &SettingsRouter::tabChanged, this, &SettingsView::showTab);
    rebuild();
}

void SettingsView::setTheme(const DeckTheme& theme, bool desktopDark)
{
    // If nothing changed, no rebuild happens, so the current pane and its state stay as they are.
    if (theme == m_theme && desktopDark == m_panes.desktopDark)
        return;
    m_theme = theme;
    m_panes.desktopDark = desktopDark;
    rebuild();
}

void SettingsView::setCaptureNote(const QString& note)
{
    if (note == m_panes.captureNote)
        return;
    m_panes.captureNote = note;
    // Only the Thinking pane shows the note. Other tabs keep their pane, and the stored note is
    // used the next time Thinking is made.
    if (m_router.tab() == SettingsTab::Thinking)
        rebuild();
}

void SettingsView::rebuild()
{
    auto* row = static_cast<QHBoxLayout*>(layout());
    // takeAt(0) empties the row one item at a time until it returns null. Each widget is hidden at
    // once but deleted later, so one whose handler is still on the stack stays alive until the
    // event loop returns.
    while (QLayoutItem* item = row->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    m_sidebar = new SettingsSidebar(m_router, m_theme);
    row->addWidget(m_sidebar);
    row->addWidget(new Hairline(m_theme.rule, Qt::Vertical));

    m_scroller = new QScrollArea;
    m_scroller->setFrameShape(QFrame::NoFrame);
    m_scroller->setWidgetResizable(true);
    m_scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroller->viewport()->setAutoFillBackground(false);
    m_scroller->setAutoFillBackground(false);
    m_scroller->setFixedWidth(contentWidth);
    m_column = new QWidget;
    m_column->setAutoFillBackground(false);
    m_column->installEventFilter(this);
    auto* column = new QVBoxLayout(m_column);
    // The panes' papers reserve room for their shadows at the sides; the column leaves that
    // room out of its insets so the papers line up with the title and a wide pane, such as
    // Dealers with its list beside the editor, keeps clear of the scroll bar.
    const QMargins shadow = PaperPanel::shadowMargins();
    column->setContentsMargins(contentInsets.left() - shadow.left(), contentInsets.top(),
        contentInsets.right() - shadow.right(), contentInsets.bottom());
    column->setSpacing(22);
    m_title = new SoftText(QString(), Brand::display(25), m_theme.ink);
    m_subtitle = new SoftText(QString(), Brand::text(13, FontWeight::Medium, false), m_theme.muted);
    auto* header = new QWidget;
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(shadow.left(), 0, shadow.right(), 2);
    headerLayout->setSpacing(5);
    headerLayout->addWidget(m_title);
    headerLayout->addWidget(m_subtitle);
    column->addWidget(header);
    column->addStretch(1);
    m_scroller->setWidget(m_column);
    // The scroll area fills its widget's background; the window's paper shows through.
    m_column->setAutoFillBackground(false);
    m_column->installEventFilter(this);
    row->addWidget(m_scroller);
    // Clearing m_pane makes showTab build a new pane even when the tab is unchanged, because the
    // old pane went away with the old column.
    m_pane = nullptr;
    showTab();
}

void SettingsView::showTab()
{
    const SettingsTab tab = m_router.tab();
    // If the tab is the same and a pane is still alive, the pane is kept, so a repeated tabChanged
    // does not wipe its state.
    if (m_pane && m_paneTab == tab)
        return;
    auto* column = static_cast<QVBoxLayout*>(m_column->layout());
    if (m_pane) {
        column->removeWidget(m_pane);
        m_pane->hide();
        m_pane->deleteLater();
    }
    m_title->setText(SettingsTabText::label(tab));
    m_subtitle->setText(SettingsTabText::subtitle(tab));
    m_paneTab = tab;
    m_pane = makePane(tab);
    // Index 1 places the pane after the header at index 0 and before the trailing stretch.
    column->insertWidget(1, m_pane);
    m_scroller->verticalScrollBar()->setValue(0);
    fitColumn();
}

void SettingsView::fitColumn()
{
    if (!m_column)
        return;
    // The viewport's width is 0 before it has been laid out, so contentWidth is used in that case.
    const int width = m_scroller->viewport()->width() > 0 ? m_scroller->viewport()->width() : contentWidth;
    // heightForWidth gives -1 when the layout has no height-for-width. The check for height > 0
    // then leaves the minimum height as it is.
    const int height = m_column->layout()->heightForWidth(width);
    if (height > 0 && height != m_column->minimumHeight())
        m_column->setMinimumHeight(height);
}

bool SettingsView::eventFilter(QObject* watched, QEvent* event)
{
    // LayoutRequest fires when the column's content changes size, and Resize fires when its width
    // changes. Either one can change the wrapped height.
    if (watched == m_column && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize))
        fitColumn();
    return QWidget::eventFilter(watched, event);
}

QWidget* SettingsView::makePane(SettingsTab tab)
{
    Preferences& prefs = *m_panes.prefs;
    switch (tab) {
    case SettingsTab::Model:
        return new ModelSettings(prefs, m_theme, m_panes.model);
    case SettingsTab::Dealers:
        return new DealerSettings(prefs, *m_panes.dealers, m_theme);
    case SettingsTab::Thinking:
        return new ThinkingSettings(prefs, m_theme, m_panes.captureNote);
    case SettingsTab::Build:
        return new BuildSettings(
            prefs, m_theme, { m_panes.model.listModels, m_panes.history, m_panes.setUp, {} });
    case SettingsTab::Appearance:
        return new AppearanceSettings(prefs, m_theme, m_panes.desktopDark);
    case SettingsTab::About:
        return new AboutSettings(m_panes.app, m_panes.centreProbe, m_theme);
    }
    // This is reached only for a value outside the six tabs. An empty widget keeps insertWidget
    // from being given null.
    return new QWidget;
}

void SettingsView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_theme.canvas);
    // The grain overlay goes on top of the flat canvas, and it is told whether the theme is dark.
    GrainTexture::overlay(painter, QRectF(rect()), m_theme.grain, m_theme.isDark);
}

} // namespace qh
