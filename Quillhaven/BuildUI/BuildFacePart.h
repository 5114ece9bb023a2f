#pragma once

#include "Design/Theme/DeckTheme.h"
#include "Faces/BuildFace.h"
#include "Model/BuildQuestion.h"
#include "Session/BuildAction.h"

#include <QColor>
#include <QDateTime>
#include <QWidget>

#include <optional>

namespace qh {

// A part of the build card's face as a widget of the opened card, painted by the face's
// own painter at the widget's width: the kicker, the live steps with the running footer,
// or the banner of a question the agent waits on. Its chips hand their action on. While
// the run works, its dot, spinners and clock move on the detail's clock.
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

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    void action(BuildAction::Kind kind);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Chip {
        QRectF rect;
        BuildAction::Kind action;
    };
    QList<Chip> chipsAt(int width) const;
    qreal heightAt(qreal width) const;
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
