#pragma once

#include "BuildUI/RunRow.h"
#include "Chrome/ChromeButtonStyle.h"

#include <QAbstractButton>
#include <QPointer>

namespace qh {

class BuildState;
class PaperPopover;
class RunList;

// The chrome's pill of builds that are working now, in any deck: a copper working dot
// and "Building" (one build) or "Building <n>", shown only while a build is queued or
// running. A click opens, or closes, a popover listing every such build, oldest start
// first, each with its clock, "Show" and stop; the pill looks pressed while it shows.
// When the last build ends the pill goes, and its popover with it.
class BuildingPill final : public QAbstractButton {
    Q_OBJECT

public:
    // Without builds the pill stays hidden until it is given some.
    BuildingPill(const BuildState* builds, const DeckTheme& theme, RunTick& tick, RunRow::Actions actions,
        QWidget* parent = nullptr);
    ~BuildingPill() override;

    void setBuilds(const BuildState* builds);
    void setTheme(const DeckTheme& theme);
    const DeckTheme& theme() const { return m_style.theme; }

    // What the pill reads for a number of live builds.
    static QString title(qsizetype count);
    QString title() const { return m_title; }
    bool isOpen() const { return m_popover != nullptr; }
    PaperPopover* popover() const { return m_popover; }
    RunList* list() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr qreal padX = 9;
    static constexpr qreal padY = 5;
    static constexpr qreal gap = 7;
    static constexpr int popoverWidth = 330;
    static constexpr int popoverPadding = 14;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void follow();
    void toggle();

    const BuildState* m_builds = nullptr;
    ChromeButtonStyle m_style;
    RunTick& m_tick;
    RunRow::Actions m_actions;
    QString m_title;
    bool m_hover = false;
    QPointer<PaperPopover> m_popover;
};

} // namespace qh
