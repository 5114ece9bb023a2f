#include "Shell/WindowCloseKeys.h"

#include <QKeySequence>
#include <QList>
#include <QShortcut>
#include <QWidget>

namespace qh {

WindowCloseKeys::WindowCloseKeys(QWidget* window)
    : QObject(window)
{
    // The desktop's own Close keys too, once each: a key bound twice in one window is
    // ambiguous and fires neither.
    QList<QKeySequence> closing { QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W) };
    for (const QKeySequence& keys : QKeySequence::keyBindings(QKeySequence::Close))
        if (!closing.contains(keys))
            closing.append(keys);
    for (const QKeySequence& keys : std::as_const(closing)) {
        auto* shortcut = new QShortcut(keys, window);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, window, &QWidget::close);
    }
}

} // namespace qh
