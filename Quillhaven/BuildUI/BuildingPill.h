#pragma once

#include "BuildUI/RunRow.h"
#include "Chrome/ChromeButtonStyle.h"
#include "Controls/HoverButton.h"

#include <QElapsedTimer>
#include <QPointer>

class QTimer;
class QVariantAnimation;

namespace qh {

class BuildState;
class PaperPopover;
class RunList;

// The chrome's pill of builds that are working now, in any deck: a copper working dot
// and "Building" (one build) or "Building <n>", shown only while a build is queued or
// running. A click opens, or closes, a popover listing every such build, oldest start
// first, each with its clock, "Show" and stop; the pill looks pressed while it shows.
// When the last build ends the pill goes, and its popover with it. It comes and goes
// growing from 0.9 of its size as it fades in, and shrinking back as it fades out, and
// its dot's ring pulses while it shows; under Reduce Motion it simply shows and goes,
// with a still dot.
class BuildingPill final : public HoverButton {
    Q_OBJECT

public:
    // Without builds the pill stays hidden until it is given some.
    BuildingPill(const BuildState* builds, const DeckTheme& theme, RunTick& tick, RunRow::Actions actions,
        QWidget* parent = nullptr);
    ~BuildingPill() override;

    void setBuilds(const BuildState* builds);
    void setTheme(const DeckTheme& theme);
    void setReduceMotion(bool on);
    const DeckTheme& theme() const { return m_style.theme; }

    // What the pill reads for a number of live builds.
    static QString title(qsizetype count);
    QString title() const { return m_title; }
    bool isOpen() const { return m_popover != nullptr; }
    PaperPopover* popover() const { return m_popover; }
    RunList* list() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // How far it has come in: 0 gone, 1 fully there (scale 0.9 → 1 with the opacity).
    double presence() const;
    // Whether it is on its way in or out.
    bool moving() const;
    // Whether the dot's ring pulses now.
    bool pulsing() const;
    // The scale and opacity of a presence.
    static double scaleAt(double presence) { return 0.9 + 0.1 * presence; }

    static constexpr int transitionMs = 220;
    static constexpr int pulseFrameMs = 33;

    // How the pill is laid out: room around the dot and title and between them, and the
    // width and inner room of the list it opens.
    struct Style {
        QSizeF pad { 9, 5 };
        qreal gap = 7;
        int popoverWidth = 330;
        int popoverPadding = 14;
    };

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();
    void toggle();
    void comeIn();
    void goOut();
    void pulse();
    QRectF dotRect() const;

    const BuildState* m_builds = nullptr;
    ChromeButtonStyle m_style;
    Style m_look;
    RunTick& m_tick;
    RunRow::Actions m_actions;
    QString m_title;
    QPointer<PaperPopover> m_popover;
    bool m_reduceMotion = false;
    bool m_shown = false; // whether builds are live: the pill is there or coming
    QVariantAnimation* m_presence;
    QTimer* m_pulse;
    QElapsedTimer m_pulseAge;
};

} // namespace qh
