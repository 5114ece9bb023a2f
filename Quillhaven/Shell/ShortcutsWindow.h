#pragma once

#include "Design/DeckTheme.h"

#include <QList>
#include <QPair>
#include <QWidget>

namespace qh {

// The "Keyboard" window: the keys and gestures of the program, one row each, in order.
class ShortcutsWindow final : public QWidget {
    Q_OBJECT

public:
    using Row = QPair<QString, QString>; // keys, what they do

    explicit ShortcutsWindow(const DeckTheme& theme, QWidget* parent = nullptr);

    static const QList<Row>& rows();

    void setTheme(const DeckTheme& theme);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DeckTheme m_theme;
};

} // namespace qh
