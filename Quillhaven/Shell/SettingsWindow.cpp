/*
 * Wraps the settings view in a fixed-size top-level window and passes theme and capture-note
 * changes on to it. The window keeps its own copy of the note, so quickCaptureNote() answers
 * without asking the view.
 */
#include "Shell/SettingsWindow.h"

#include "App/SettingsRouter.h"
#include "Design/Brand/Brand.h"
#include "Shell/WindowCloseKeys.h"

#include <QPalette>
#include <QVBoxLayout>

namespace qh {

SettingsWindow::SettingsWindow(
    SettingsView::Panes panes, SettingsRouter& router, const DeckTheme& theme, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_quickCaptureNote(panes.captureNote)
{
    setWindowTitle(QStringLiteral("Settings"));
    m_view = new SettingsView(std::move(panes), router, theme);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    // Fixed at the view's declared size, so the window never grows or shrinks with its content.
    setFixedSize(SettingsView::size);
    // The controls' own highlights (text selection, focus) are copper.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Highlight, Brand::copper);
    setPalette(palette);
    new WindowCloseKeys(this);
}

void SettingsWindow::setTheme(const DeckTheme& theme, bool desktopDark)
{
    m_view->setTheme(theme, desktopDark);
}

void SettingsWindow::setQuickCaptureNote(const QString& note)
{
    m_quickCaptureNote = note;
    m_view->setCaptureNote(note);
}

} // namespace qh
