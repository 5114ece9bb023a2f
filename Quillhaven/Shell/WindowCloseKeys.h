#pragma once

#include <QObject>

class QWidget;

namespace qh {

// Escape and Ctrl+W close a small window of the program (keyboard, settings), as its own
// key list promises, wherever the focus is inside it.
class WindowCloseKeys final : public QObject {
    Q_OBJECT

public:
    explicit WindowCloseKeys(QWidget* window);
};

} // namespace qh
