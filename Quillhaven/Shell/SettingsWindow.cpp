#include "Shell/SettingsWindow.h"

#include "App/SettingsRouter.h"
#include "Design/Chrome.h"
#include "Shell/WindowCloseKeys.h"

#include <QPainter>

namespace qh {

SettingsWindow::SettingsWindow(SettingsRouter& router, const DeckTheme& theme, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_router(router)
    , m_theme(theme)
{
    setWindowTitle(QStringLiteral("Settings"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(640, 420);
    connect(&router, &SettingsRouter::tabChanged, this, qOverload<>(&QWidget::update));
    new WindowCloseKeys(this);
}

void SettingsWindow::setTheme(const DeckTheme& theme)
{
    m_theme = theme;
    update();
}

void SettingsWindow::setQuickCaptureNote(const QString& note)
{
    m_quickCaptureNote = note;
    update();
}

void SettingsWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_theme.canvas);
    const QRect area = rect().adjusted(28, 28, -28, -28);
    painter.setPen(m_theme.ink);
    painter.setFont(Chrome::label());
    painter.drawText(area, Qt::AlignLeft | Qt::AlignTop, settingsTabWord(m_router.tab()));
    if (m_quickCaptureNote.isEmpty())
        return;
    painter.setPen(m_theme.muted);
    painter.setFont(Chrome::small());
    painter.drawText(
        area.adjusted(0, 40, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_quickCaptureNote);
}

} // namespace qh
