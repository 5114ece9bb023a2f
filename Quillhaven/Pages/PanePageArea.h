#pragma once

#include "Design/Theme/DeckTheme.h"
#include "Pages/PageDevice.h"
#include "Pages/PaneServices.h"
#include "Support/SessionClock.h"
#include "Support/TaskHandle.h"

#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QUrl>
#include <QUuid>
#include <QWidget>

#include <memory>
#include <optional>

class QPainter;

namespace qh {

class AskBar;
class IssueBar;
class PageWebView;

// A page preview pane's page area: the live page with the ask bar while pointing or the
// issue bar when the page reported problems, the note of a page file that is gone, or in
// the still mode only the page's name. A local page that nothing answers shows the server
// slot over the page. It reports what the page does to the card's page state and says
// when a request or a fix is asked for; the pane acts on it. Painted; GUI thread only.
class PanePageArea final : public QWidget {
    Q_OBJECT

public:
    enum class Bar { None, Ask, Issues };

    // What the pane shows in the area.
    struct Shown {
        QUuid cardID;
        QUrl url; // the run's page
        QUrl address; // what loads: the running dev server's for a local page, else the run's
        QString folder;
        std::optional<QString> version; // while the run's version is shown
        DeckTheme theme;
        bool live = true;
        bool engaged = false;
        bool pointing = false;
        bool running = false;
        bool fixOffered = false;
        double zoom = 0.5; // page zoom at the area's own width
        int reloads = 0;
    };

    PanePageArea(PaneServices services, QWidget* parent);
    ~PanePageArea() override;

    static QString missingText(const QString& label)
    {
        return label + QStringLiteral(" isn't in the folder right now");
    }

    // Takes what to show; the page file is asked after again when the page or folder
    // changed or the page was reloaded.
    void follow(const Shown& shown);
    void setScale(qreal scale);
    void setDevice(PageDevice::Kind device);
    // Where the area starts in the widget: the part of a pixel its place in the pane
    // falls below the widget's top edge.
    void setTop(qreal top);

    // The page area and the page's own place in it, in the area.
    QRectF area() const;
    QRect pageRect() const;
    // A file page that is gone from the folder (not while the run's version is shown).
    bool missing() const;
    Bar bar() const;
    bool serverSlotShown() const;

    IssueBar* issueBar() const { return m_issueBar; }
    AskBar* askBar() const { return m_askBar; }
    // The live page; none in the still mode or while the page file is missing.
    PageWebView* page() const { return m_page; }
    // Where the dev-server panel goes over a local page nothing answers; the area shows the
    // page's name there until a panel is given.
    void setServerPanel(QWidget* panel);
    // The last picture of the loaded page; null until one was taken.
    const QImage& still() const { return m_still; }

Q_SIGNALS:
    void fixPressed();
    // A request about the picked element, trimmed and not empty.
    void asked(const QString& request);
    // A picture of the loaded page was taken.
    void stillTaken();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void refresh(); // brings the page and the bars in line with what is shown
    void makePage();
    void place();
    void send();
    void takeStill();
    void stopPointing();
    // Asks on the runner whether the page file is there, once per page and reload.
    void checkMissing();
    void forgetMissing();
    void paintNote(QPainter& painter, const QRectF& area);

    PaneServices m_services;
    Shown m_shown;
    qreal m_scale = 1;
    qreal m_top = 0;
    PageDevice::Kind m_device = PageDevice::Kind::Fit;
    PageWebView* m_page = nullptr;
    IssueBar* m_issueBar;
    AskBar* m_askBar;
    QPointer<QWidget> m_serverPanel;
    QImage m_still;
    std::optional<bool> m_missing; // none until the runner answered
    std::optional<TaskHandle> m_missingCheck;
    std::unique_ptr<SessionClock::Wait> m_stillWait;
};

} // namespace qh
