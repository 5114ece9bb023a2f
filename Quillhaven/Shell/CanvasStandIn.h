#pragma once

#include "Design/DeckTheme.h"

#include <QPointer>
#include <QWidget>

namespace qh {

class ProjectSession;

// The bottom layer of an open deck until the canvas takes its place: the table colour,
// each card as plain paper where the camera puts it, and the viewport size told to the
// session.
class CanvasStandIn final : public QWidget {
    Q_OBJECT

public:
    CanvasStandIn(ProjectSession& session, const DeckTheme& theme, QWidget* parent = nullptr);

    void setTheme(const DeckTheme& theme);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<ProjectSession> m_session;
    DeckTheme m_theme;
};

} // namespace qh
