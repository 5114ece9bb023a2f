#pragma once

#include "Landing/LandingSheet.h"
#include "Session/OpenDeckPointer.h"

#include <QPointer>
#include <QWidget>

namespace qh {

// The landing sheet layer of the session view: the sheet of the document the session
// opens, a fresh sheet for each document.
class LandingLayer : public QWidget {
    Q_OBJECT

public:
    LandingLayer(
        OpenDeck& session, const DeckTheme& theme, LandingSheet::Desk desk, QWidget* parent = nullptr);

    LandingSheet* sheet() const { return m_sheet; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow();

    OpenDeckPointer m_session;
    DeckTheme m_theme;
    LandingSheet::Desk m_desk;
    QPointer<LandingSheet> m_sheet;
};

} // namespace qh
