#pragma once

#include "Design/Theme/DeckTheme.h"
#include "Faces/BuildFace.h"
#include "Faces/BuildKicker.h"
#include "Faces/CardChip.h"
#include "Faces/LiveSteps.h"
#include "Faces/RunningFooter.h"
#include "Faces/WaitingForYou.h"
#include "Model/BuildQuestion.h"
#include "Session/CommandID.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QWidget>

#include <optional>

namespace qh {

// A part of the build card's face as a widget of the opened card, painted by the face's
// own painter at the widget's width: the kicker, the live steps with the running footer,
// or the banner of a question the agent waits on. Its chips are painted where they take
// clicks, and hand their action on. While the run works, its dot, spinners and clock move
// on the detail's clock.
class BuildFacePart final : public QWidget {
    Q_OBJECT

public:
    enum class Kind { Kicker, Live, Waiting };

    BuildFacePart(Kind kind, const DeckTheme& theme, const QColor& accent, const QColor& ink,
        QWidget* parent = nullptr);

    Kind kind() const { return m_kind; }
    // Repaints only when what it shows changed.
    void setFace(const BuildFace& face, const std::optional<BuildQuestion>& question = std::nullopt);
    const BuildFace& face() const { return m_face; }
    // Its chips where they are painted and take clicks, at its present width.
    QList<CardChip::Layout> chips() const { return partsAt(width()).chips; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    void action(CommandID command);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Where everything of the part lies at a width: painted, measured and hit alike.
    struct Parts {
        qreal height = 0;
        std::optional<BuildKicker::Layout> kicker;
        std::optional<LiveSteps::Layout> steps;
        std::optional<RunningFooter::Layout> footer;
        std::optional<WaitingForYou::Layout> waiting;
        QList<CardChip::Layout> chips;
    };
    Parts partsAt(qreal width) const;
    int chipAt(QPointF point) const;
    void setHovered(int chip);
    void setMoving();

    Kind m_kind;
    DeckTheme m_theme;
    QColor m_accent;
    QColor m_ink;
    BuildFace m_face;
    std::optional<BuildQuestion> m_question;
    int m_hovered = -1;
};

} // namespace qh
