#pragma once

#include "Design/Theme/DeckTheme.h"

#include <QAbstractButton>

namespace qh {

// The notice's action: an underlined word that is a real button, so Tab reaches it, Space
// and Return press it and assistive tools read it as a button named by its title.
class NoticeActionButton : public QAbstractButton {
    Q_OBJECT

public:
    NoticeActionButton(const QString& title, const DeckTheme& theme, QWidget* parent = nullptr);
    void setTheme(const DeckTheme& theme);
    QSize sizeHint() const override;
    static QFont actionFont();
    // The button reaches this far around its word, as a loose click needs.
    static constexpr int slack = 4;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DeckTheme m_theme;
};

} // namespace qh
