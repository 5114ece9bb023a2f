#include "Shell/MainWindow.h"

#include "Shell/RootView.h"

#include <QCloseEvent>

namespace qh {

MainWindow::MainWindow(RootView* root, QWidget* parent)
    : QMainWindow(parent)
    , m_root(root)
{
    setWindowTitle(QStringLiteral("Quillhaven"));
    setCentralWidget(root);
    root->setMinimumSize(minimumContentSize);
    resize(defaultSize);
}

void MainWindow::bringForward()
{
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The quit flow decides; when it lets the program end, the window goes with it.
    event->ignore();
    Q_EMIT closeRequested();
}

} // namespace qh
