#pragma once

#include "BuildMode/DevServerPlans.h"
#include "BuildMode/DevServers.h"

#include <QFont>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QVariantAnimation>
#include <QWidget>

namespace qh {

// The white panel over a page whose local dev server doesn't answer: what the folder's
// server is doing (nothing, starting with its latest line, failed with why), and the
// button that starts it. Before a folder's first start with a command, the panel also
// shows the exact command and the package.json script it runs, since both were written by
// an agent. It paints what it is given; the pane feeds it the server's state, the page's
// label and the folder's plan, and carries out `startRequested`.
class ServerNeeded final : public QWidget {
    Q_OBJECT

public:
    explicit ServerNeeded(QWidget* parent = nullptr);

    void setState(const DevServers::State& state);
    // The page's short address ("localhost:5173").
    void setLabel(const QString& label);
    // The folder's plan as last read; `shownBefore` once it was started with that plan,
    // after which the script's own text is no longer repeated.
    void setPlan(const DevServerPlans::Entry& plan, bool startedBefore);

    // Keeps the panel on the folder's server and plan from now on, labelled with the page's
    // host and port; a press starts the server with the page as its expected address.
    void follow(DevServers& servers, DevServerPlans& plans, const QString& folder, const QUrl& page);

    // The lines the panel shows, top to bottom (the button's title among them).
    QStringList texts() const;
    // Where the start button is; empty without one.
    QRectF startButton() const;

    QSize sizeHint() const override { return { 360, 240 }; }

Q_SIGNALS:
    // The person pressed "Start the dev server".
    void startRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Item {
        enum class Kind { Spinner, Warning, Plug, Text, Button };
        Kind kind = Kind::Text;
        QString text;
        QFont font;
        QColor color;
        int maxLines = 1;
        qreal height = 0; // laid out
    };

    // One list for painting, measuring and the tests.
    QList<Item> items() const;
    QList<Item> laidOut(qreal width) const;
    void changed();

    void refresh();

    QPointer<DevServers> m_servers;
    QPointer<DevServerPlans> m_plans;
    QString m_folder;
    QUrl m_page;
    QList<QMetaObject::Connection> m_links;
    DevServers::State m_state;
    QString m_label;
    DevServerPlans::Entry m_plan;
    bool m_startedBefore = false;
    bool m_pressed = false;
    bool m_hover = false;
    QVariantAnimation m_spin;
};

} // namespace qh
