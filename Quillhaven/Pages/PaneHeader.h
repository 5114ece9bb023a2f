#pragma once

#include "Design/Theme/DeckTheme.h"

#include <QDateTime>
#include <QWidget>

#include <functional>

class QPainter;
class QTimer;

namespace qh {

class PaneButton;
class SessionClock;

// A page preview pane's header row: the status mark, the page's name ("LIVE · ",
// "THEN · ") and the buttons (the version toggle, pointing, reload, expand, hide). It
// lies across the pane's top, down to what comes below it, and says which button was
// pressed; the pane decides what that does. Painted; GUI thread only.
class PaneHeader final : public QWidget {
    Q_OBJECT

public:
    // The rows at scale 1: the padding above, the row, and the space below it.
    static constexpr qreal topPadding = 11;
    static constexpr qreal row = 16;
    static constexpr qreal below = 6;
    static constexpr qreal height = topPadding + row + below;

    // The mark at the row's left: the folder's dev server answering, the run working,
    // the run's version shown, or the folder as it is now.
    enum class Mark { Server, Working, Then, Now };

    // What the pane shows in the header.
    struct Shown {
        DeckTheme theme;
        QString heading;
        Mark mark = Mark::Now;
        bool inset = false; // the pane lies on a card's face: the row's sides are indented
        bool versionShown = false;
        bool versionToggle = false; // a file page with a version the run left
        bool showsNow = false;
        bool interactive = false; // the scope, reload and hide buttons
        bool expandable = false;
        bool pointing = false;
    };

    // The clock times the working dot from the header's making; none: the dot stands.
    PaneHeader(SessionClock* clock, std::function<bool()> reduceMotion, QWidget* parent);
    ~PaneHeader() override;

    // How a page is named: a file by its name, a web address by its host and port.
    static QString label(const QUrl& address);
    // The header's name: the prefix ("LIVE · ", "THEN · " or none) and the label in capitals.
    static QString heading(const QString& label, bool running, bool versionShown);

    void follow(const Shown& shown);
    void setScale(qreal scale);
    const QString& heading() const { return m_shown.heading; }

    // The header's controls; none while they aren't offered.
    PaneButton* versionButton() const { return m_version; }
    PaneButton* scopeButton() const { return m_scope; }
    PaneButton* reloadButton() const { return m_reload; }
    PaneButton* expandButton() const { return m_expand; }
    PaneButton* hideButton() const { return m_hide; }
    // The working dot's ring is moving.
    bool animating() const;

Q_SIGNALS:
    void versionToggled();
    void scopePressed();
    void reloadPressed();
    void expandPressed();
    void hidePressed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;

private:
    void makeButtons();
    void placeButtons();
    // The status mark at the row's left; returns the width it took.
    qreal paintMark(QPainter& painter, const QRectF& row);
    qreal inset() const;
    QRectF rowRect() const;

    SessionClock* m_clock;
    std::function<bool()> m_reduceMotion;
    QDateTime m_started;
    Shown m_shown;
    qreal m_scale = 1;
    PaneButton* m_version = nullptr;
    PaneButton* m_scope = nullptr;
    PaneButton* m_reload = nullptr;
    PaneButton* m_expand = nullptr;
    PaneButton* m_hide = nullptr;
    QTimer* m_tick; // moves the working dot's ring while it shows
};

} // namespace qh
