#pragma once

#include "App/SettingsTab.h"

#include <QObject>

namespace qh {

// The tab the settings window shows. The window's sidebar writes it and follows it, and
// everything that opens the settings at a tab goes through it, so the two always agree.
// It lives for the whole run and is not stored between runs. Main thread only.
class SettingsRouter final : public QObject {
    Q_OBJECT
public:
    explicit SettingsRouter(QObject* parent = nullptr);

    SettingsTab tab() const { return m_tab; }
    // Tells observers only of a real change.
    void setTab(SettingsTab tab);

Q_SIGNALS:
    void tabChanged(SettingsTab tab);

private:
    SettingsTab m_tab = SettingsTab::Model;
};

} // namespace qh
