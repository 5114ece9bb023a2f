/*
 * Draws the settings window's column of tabs: a heading with the logo and "Settings", one
 * SidebarItem per tab, and a translucent backing. A click on a row only asks the router to change
 * tab. The router's tabChanged signal then runs follow, which lights the one row whose tab matches
 * the router, so a change made elsewhere updates the rows the same way.
 */
#include "Settings/SettingsSidebar.h"

#include "App/SettingsRouter.h"
#include "Controls/ThemedLogo.h"
#include "Design/Brand/Brand.h"
#include "Settings/SidebarItem.h"

#include <QPainter>
#include <QVBoxLayout>

namespace qh {

namespace {

class SidebarHeading final : public QWidget {
public:
    explicit SidebarHeading(const DeckTheme& theme)
        : m_theme(theme)
    {
        // The height is the 20-point band for the logo and title plus 16 of space before the first
        // row.
        setFixedHeight(20 + 16);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        themedLogo(m_theme, m_theme.chromeInk).paint(painter, QRectF(12, 0, 20, 20));
        painter.setPen(m_theme.chromeInk);
        painter.setFont(Brand::display(17));
        // The title starts after the 12 inset, the 20-wide logo and a gap of 8, at x = 40, and is
        // centred in the same 20-high band.
        painter.drawText(QRectF(12 + 20 + 8, 0, width(), 20), Qt::AlignVCenter | Qt::AlignLeft,
            QStringLiteral("Settings"));
    }

private:
    DeckTheme m_theme;
};

} // namespace

SettingsSidebar::SettingsSidebar(SettingsRouter& router, const DeckTheme& theme, QWidget* parent)
    : QWidget(parent)
    , m_router(router)
    , m_theme(theme)
{
    setFixedWidth(sidebarWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 48, 12, 0);
    layout->setSpacing(3);
    layout->addWidget(new SidebarHeading(theme));
    for (const SettingsTab tab : allSettingsTabs()) {
        auto* item = new SidebarItem(tab, tab == router.tab(), theme);
        // The router is the context object, so the connection is dropped if the router goes away
        // first. The tab is captured by value for each row.
        connect(item, &QAbstractButton::clicked, &router, [&router, tab] { router.setTab(tab); });
        layout->addWidget(item);
        m_items.append(item);
    }
    layout->addStretch(1);
    connect(&router, &SettingsRouter::tabChanged, this, &SettingsSidebar::follow);
}

SidebarItem* SettingsSidebar::item(SettingsTab tab) const
{
    for (SidebarItem* item : m_items) {
        if (item->tab() == tab)
            return item;
    }
    // Returns null when no row carries that tab.
    return nullptr;
}

void SettingsSidebar::follow()
{
    for (SidebarItem* item : m_items)
        item->setOn(item->tab() == m_router.tab());
}

void SettingsSidebar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor backing = m_theme.canvasDeep;
    // The deep canvas tone is made translucent, at 0.55 on dark themes and 0.45 on light ones, so
    // the window's painted paper shows through.
    backing.setAlphaF(m_theme.isDark ? 0.55 : 0.45);
    painter.fillRect(rect(), backing);
}

} // namespace qh
