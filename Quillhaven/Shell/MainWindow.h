#pragma once

#include <QMainWindow>

namespace qh {

class RootView;

// The "Quillhaven" window with the open deck and the menu bar. Closing it asks to quit:
// the window stays until the quit is settled, since nothing could bring it back.
class MainWindow final : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(RootView* root, QWidget* parent = nullptr);

    RootView* rootView() const { return m_root; }

    static constexpr QSize defaultSize { 1360, 860 };
    static constexpr QSize minimumContentSize { 820, 560 };

    // Shows the window, raised and active.
    void bringForward();

Q_SIGNALS:
    void closeRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    RootView* m_root;
};

} // namespace qh
