#pragma once

#include "Design/Theme/DeckTheme.h"

#include <QWidget>

class QLabel;

namespace qh {

class AppModel;
class PaperPanel;
class SoftButton;

// The window's content while the library won't open: why (the model's sentence, shown as
// it stands and selectable), that nothing was changed, and the ways out: try again, show
// the library file in the file manager, restore a backup, or set the library aside and
// start a new one once the person confirms. Each way out is one call on the model, whose
// new sentence (or an open library) comes back through the root view.
class LibraryProblemView : public QWidget {
    Q_OBJECT

public:
    LibraryProblemView(
        AppModel& app, const QString& message, const DeckTheme& theme, QWidget* parent = nullptr);

    void setMessage(const QString& message);
    void setTheme(const DeckTheme& theme);

    QLabel* messageLabel() const { return m_message; }
    SoftButton* tryAgainButton() const { return m_tryAgain; }
    SoftButton* revealButton() const { return m_reveal; }
    SoftButton* startFreshButton() const { return m_startFresh; }
    SoftButton* restoreButton() const { return m_restore; }
    PaperPanel* panel() const { return m_panel; }

    static constexpr int columnWidth = 500;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placePanel();
    void dress();
    void startFresh();

    AppModel& m_app;
    DeckTheme m_theme;
    PaperPanel* m_panel = nullptr;
    QWidget* m_logo = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_message = nullptr;
    QLabel* m_reassurance = nullptr;
    SoftButton* m_tryAgain = nullptr;
    SoftButton* m_reveal = nullptr;
    SoftButton* m_startFresh = nullptr;
    SoftButton* m_restore = nullptr;
};

} // namespace qh
