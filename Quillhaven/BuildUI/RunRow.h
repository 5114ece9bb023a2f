#pragma once

#include "BuildMode/LiveBuild.h"
#include "Design/Theme/DeckTheme.h"

#include <QDateTime>
#include <QWidget>

#include <functional>

class QPainter;

namespace qh {

class RunTick;
class SoftButton;

// One queued or running build, wherever builds are listed: its status mark (the copper
// working dot while it runs, a hollow ring while it waits), its label, its deck with the
// time it has run or "· waiting", "Show", which goes to its card, and a stop button. A
// running row's clock follows the shared second hand and its dot the shared pulse (still
// under Reduce Motion, as read when the row starts showing time); a waiting row has
// neither.
class RunRow final : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        // Opens the build's deck (unless open) and reveals its card.
        std::function<void(const QUuid& deck, const QUuid& card)> show;
        std::function<void(const QUuid& card)> stop;
    };

    // `done` runs before "Show" goes to the card: the owner closes itself.
    RunRow(const LiveBuild& build, const DeckTheme& theme, RunTick& tick, Actions actions,
        std::function<void()> done, QWidget* parent = nullptr);

    const QUuid& id() const { return m_build.id; }
    const LiveBuild& build() const { return m_build; }
    void setBuild(const LiveBuild& build);
    void setTheme(const DeckTheme& theme);

    bool running() const { return m_build.run.status == BuildRun::Status::Running; }
    // Whether its dot pulses: running, with motion not reduced.
    bool pulsing() const { return m_pulsing; }
    // What a beat of the pulse repaints: the dot with its ring grown to the full.
    QRect dotRect() const;
    // Whether any of the dot can be seen: on screen and not clipped away.
    bool dotInView() const;
    // What the second line says after the deck's name now.
    QString detail() const;
    SoftButton* showButton() const { return m_show; }
    SoftButton* stopButton() const { return m_stop; }

    // "· 4:07" while the build runs, "· waiting" before.
    static QString detail(const LiveBuild& build, const QDateTime& now);
    static QFont labelFont();
    static QFont detailFont();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The gap between the row's buttons, and the sizes of the mark and its ring.
    struct Style {
        int spacing = 8;
        qreal mark = 11;
        qreal ring = 7;
    };

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void followClock();
    void placeButtons();
    void paintDot(QPainter& painter) const;
    // The text column's left edge and its room before the buttons.
    qreal textLeft() const { return m_look.mark + m_look.spacing; }
    qreal textRight() const;
    // Where the clock is drawn after the deck's name: all a tick repaints.
    QRect detailRect() const;

    LiveBuild m_build;
    DeckTheme m_theme;
    Style m_look;
    RunTick& m_tick;
    Actions m_actions;
    std::function<void()> m_done;
    SoftButton* m_show;
    SoftButton* m_stop;
    bool m_clockShown = false;
    bool m_pulsing = false;
    // Where the time starts on the second line, as last painted: each second repaints
    // only from there.
    qreal m_clockLeft = -1;
    qreal m_clockWidth = 0;
};

} // namespace qh
