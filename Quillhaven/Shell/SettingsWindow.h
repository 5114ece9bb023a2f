#pragma once

#include "Design/DeckTheme.h"

#include <QWidget>

namespace qh {

class SettingsRouter;

// The "Settings" window. Until its panes arrive it shows the pane asked for and what the
// shell has to say about its own settings (quick capture).
class SettingsWindow final : public QWidget {
    Q_OBJECT

public:
    SettingsWindow(SettingsRouter& router, const DeckTheme& theme, QWidget* parent = nullptr);

    void setTheme(const DeckTheme& theme);
    // The sentence under the quick-capture setting; empty for none.
    void setQuickCaptureNote(const QString& note);
    const QString& quickCaptureNote() const { return m_quickCaptureNote; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SettingsRouter& m_router;
    DeckTheme m_theme;
    QString m_quickCaptureNote;
};

} // namespace qh
