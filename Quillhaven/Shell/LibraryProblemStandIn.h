#pragma once

#include "Design/DeckTheme.h"

#include <QWidget>

namespace qh {

// The screen shown while the library can't be opened, until the library-problem screen
// with its own actions takes its place: the store's message on the table.
class LibraryProblemStandIn final : public QWidget {
    Q_OBJECT

public:
    LibraryProblemStandIn(QString message, const DeckTheme& theme, QWidget* parent = nullptr);

    void setMessage(const QString& message);
    void setTheme(const DeckTheme& theme);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_message;
    DeckTheme m_theme;
};

} // namespace qh
