#pragma once

#include "Design/Theme/DeckTheme.h"

#include <QPointer>
#include <QWidget>

namespace qh {

class Preferences;
class SoftSegmented;
class SoftText;
class SoftToggle;

// The Thinking tab: thinking a little longer, web search, echoes, the quick-capture hot
// key and bridge cards, each written to the settings at once, and a fixed note on what
// reaches the model. The web-search choice works through OpenRouter only: with the
// custom endpoint it is dimmed and keeps its value.
class ThinkingSettings final : public QWidget {
    Q_OBJECT
public:
    // `captureNote`: what the shell says of the hot key (empty for nothing), under its row.
    ThinkingSettings(Preferences& prefs, const DeckTheme& theme, const QString& captureNote = {},
        QWidget* parent = nullptr);

    SoftToggle* deeper() const { return m_deeper; }
    SoftSegmented* webSearch() const { return m_web; }
    SoftToggle* echoes() const { return m_echoes; }
    SoftToggle* quickCapture() const { return m_capture; }
    SoftSegmented* bridges() const { return m_bridges; }
    QString webSearchDetail() const;

    static QString webSearchDetail(bool custom);

private:
    void followProvider();

    Preferences& m_prefs;
    SoftToggle* m_deeper;
    SoftSegmented* m_web;
    SoftToggle* m_echoes;
    SoftToggle* m_capture;
    SoftSegmented* m_bridges;
    QWidget* m_webRowHost;
    DeckTheme m_theme;
};

} // namespace qh
