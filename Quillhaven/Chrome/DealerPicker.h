#pragma once

#include "Design/Theme/DeckTheme.h"

#include <QWidget>

#include <functional>

class QAbstractButton;

namespace qh {

class AppModel;
class OpenDeck;

// Who deals the open deck's new cards: every dealer lens with its emblem, name and what it
// helps with, the deck's own marked with a check and a light wash. Choosing a row sets the
// deck's dealer through the session and closes; "Edit dealers…" closes and opens the
// dealers tab of the settings. The top bar's chip and the composer's chip show the same.
class DealerPicker : public QWidget {
    Q_OBJECT

public:
    DealerPicker(AppModel& app, OpenDeck& session, const DeckTheme& theme, std::function<void()> close,
        QWidget* parent = nullptr);

    // The lens rows in list order, and which is the deck's own.
    QList<QAbstractButton*> rows() const { return m_rows; }
    int currentRow() const { return m_current; }
    QAbstractButton* editButton() const { return m_edit; }

    // Light copper on dark surroundings, deep copper on light ones.
    static QColor copper(const DeckTheme& theme);

    static constexpr int width = 360;

private:
    QList<QAbstractButton*> m_rows;
    int m_current = -1;
    QAbstractButton* m_edit = nullptr;
};

} // namespace qh
