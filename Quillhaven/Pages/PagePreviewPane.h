#pragma once

#include "BuildSide/PagePreviews.h"
#include "Design/Theme/DeckTheme.h"
#include "Pages/PageDevice.h"
#include "Session/BuildAction.h"

#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QUrl>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QPainter;
class QTimer;

namespace qh {

class AskBar;
class IssueBar;
class PageWebView;
class PaneButton;
class Snapshots;
class TaskRunner;

// The frame in which a build card shows the page its run made, on the card on the table
// and larger in the opened card: a header with the page's name ("LIVE · ", "THEN · ")
// and its buttons (the version toggle, pointing, reload, expand, hide), an optional bar of
// widths (fit, phone, tablet, desktop), and the page area: the live page with the ask
// bar while pointing or the issue bar when the page reported problems, the note of a page
// file that is gone, or in the still mode only the page's name. A local page that nothing
// answers shows the server slot over the page. Mouse input reaches the page only while
// the pane is engaged or pointing; otherwise it falls through to whatever lies behind the
// pane. Painted; GUI thread only.
class PagePreviewPane final : public QWidget {
    Q_OBJECT

public:
    // What the embedder decides; a pane made again starts at fit, with no request typed,
    // the list of problems closed and the run's version shown.
    struct Setup {
        QUuid cardID;
        QUrl url; // the run's page: a file of its folder or a web address
        QString folder;
        DeckTheme theme;
        bool live = true; // false: only the page's name, no web view
        bool engaged = false; // the person uses the page
        bool running = false;
        double height = 196; // of the page area at scale 1
        double zoom = 0.5; // page zoom at the pane's own width
        bool expandable = false;
        bool devices = false;
        std::optional<QString> version; // the snapshot the run left, once later runs changed the folder
        // The pane's commands (open, hide, fix, ask) with what was typed for them; none on
        // a card that isn't interactive, whose header then has only the version toggle.
        std::function<void(const BuildAction&)> onAction;
        // Painted behind the whole pane, where the card's face shows under it.
        std::optional<QColor> backdrop;
    };

    // What the pane reaches: the page views' file reads, the folders' snapshots, the
    // cards' page state, and the folder's dev server while it runs.
    struct Services {
        TaskRunner* runner = nullptr;
        std::shared_ptr<const Snapshots> snapshots;
        PagePreviews* previews = nullptr;
        // The address of the folder's running dev server; none while none runs.
        std::function<std::optional<QUrl>(const QString& folder)> server;
        std::function<bool(const QString& folder)> serverStarting;
        // The command line the folder's dev server was started with; none before a start.
        std::function<std::optional<QString>(const QString& folder)> serverCommand;
        // Stops the folder's dev server.
        std::function<void(const QString& folder)> stopServer;
        // Whether motion is reduced: the working dot then stands still. Unset: it does.
        std::function<bool()> reduceMotion;
    };

    enum class Bar { None, Ask, Issues };

    PagePreviewPane(Services services, Setup setup, QWidget* parent = nullptr);
    ~PagePreviewPane() override;

    // Takes the embedder's new values; the page loads again only when its address, folder
    // or version changed.
    void setSetup(Setup setup);
    const Setup& setup() const { return m_setup; }
    // The size everything is drawn at: the table's camera scale, or 1.
    void setScale(qreal scale);
    qreal scale() const { return m_scale; }

    // The pane's height at scale 1 for a setup.
    static double heightFor(const Setup& setup);
    // How a page is named in the header: a file by its name, a web address by its host
    // and port.
    static QString label(const QUrl& address);
    // The header's name: the prefix ("LIVE · ", "THEN · " or none) and the label in capitals.
    static QString heading(const QString& label, bool running, bool versionShown);
    static QString missingText(const QString& label)
    {
        return label + QStringLiteral(" isn't in the folder right now");
    }

    // The address loaded: the running dev server's for a local page, else the run's.
    QUrl address() const;
    QString label() const { return label(address()); }
    QString heading() const;
    // The run's version is shown: a file page, a version set, and not the folder as now.
    bool versionShown() const;
    // A file page that is gone from the folder (not while the run's version is shown).
    bool missing() const;
    bool pointing() const;
    Bar bar() const;
    bool serverSlotShown() const;

    // The header's controls; none while they aren't offered.
    PaneButton* versionButton() const { return m_version; }
    PaneButton* scopeButton() const { return m_scope; }
    PaneButton* reloadButton() const { return m_reload; }
    PaneButton* expandButton() const { return m_expand; }
    PaneButton* hideButton() const { return m_hide; }
    IssueBar* issueBar() const { return m_issueBar; }
    AskBar* askBar() const { return m_askBar; }
    // The live page; none in the still mode or while the page file is missing.
    PageWebView* page() const { return m_page; }
    // Where the dev-server panel goes over a local page nothing answers; the pane shows the
    // page's name there until a panel is given.
    void setServerPanel(QWidget* panel);

    PageDevice::Kind device() const { return m_device; }
    void setDevice(PageDevice::Kind device);
    // The device bar's button of a width, in the pane.
    QRectF deviceArea(PageDevice::Kind device) const;
    // The device bar's right end while the folder's dev server runs for a local page: the
    // server's command and "Stop".
    bool serverBarShown() const;
    QString serverCommand() const;
    QRectF stopArea() const;
    // The working dot's ring is moving.
    bool animating() const;
    int reloads() const { return m_reloads; }
    bool showsNow() const { return m_showNow; }
    // The page area in the pane, and the page's own place in it.
    QRectF pageArea() const;
    QRect pageRect() const;

    // The last picture of the loaded page; null until one was taken.
    const QImage& still() const { return m_still; }

public Q_SLOTS:
    void reload();
    // A run changed a folder: the pane reloads when it is its own and the folder as now
    // is shown. The paths are compared as written.
    void folderChanged(const QString& folder);
    // The folder's dev server started, stopped or moved: a local page follows it.
    void serverChanged();

Q_SIGNALS:
    // A picture of the loaded page was taken.
    void stillTaken();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The header row: the status mark, the name and room for the buttons.
    void paintHeader(QPainter& painter);
    // The status mark at the header's left; returns the width it took.
    qreal paintStatusMark(QPainter& painter, const QRectF& header);
    // The sizes the page is shown at, and the running dev server's command and "Stop".
    void paintDeviceBar(QPainter& painter);
    // The page's place: the page's name, or why it is missing, under the live page.
    void paintPageArea(QPainter& painter);
    void follow(); // brings buttons, bars and the page in line with the setup and the state
    void placeChildren();
    void makeButtons();
    void showPage();
    void send();
    void takeStill();
    bool interactive() const { return bool(m_setup.onAction); }
    void act(CommandID command, const QString& text = {});
    // Asks on the runner whether the page file is there, once per page and reload.
    void checkMissing();
    void forgetMissing();
    // The header's sides: indented where the pane lies on a card's face.
    qreal headerInset() const;
    bool serverRunningMark(QPointF at) const;

    Services m_services;
    Setup m_setup;
    qreal m_scale = 1;
    PageDevice::Kind m_device = PageDevice::Kind::Fit;
    int m_reloads = 0;
    bool m_showNow = false;
    std::optional<QUrl> m_shownServer;
    PageWebView* m_page = nullptr;
    PaneButton* m_version = nullptr;
    PaneButton* m_scope = nullptr;
    PaneButton* m_reload = nullptr;
    PaneButton* m_expand = nullptr;
    PaneButton* m_hide = nullptr;
    IssueBar* m_issueBar;
    AskBar* m_askBar;
    QPointer<QWidget> m_serverPanel;
    QImage m_still;
    std::optional<bool> m_missing; // none until the runner answered
    int m_missingAsked = 0;
    bool m_missingPending = false;
    qint64 m_started = 0;
    QTimer* m_tick; // moves the working dot's ring while it shows
};

} // namespace qh
