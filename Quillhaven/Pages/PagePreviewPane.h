#pragma once

#include "Design/Theme/DeckTheme.h"
#include "Pages/PageDevice.h"
#include "Pages/PaneServices.h"
#include "Session/CommandID.h"

#include <QUrl>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

namespace qh {

class PaneDeviceBar;
class PaneHeader;
class PanePageArea;

// The frame in which a build card shows the page its run made, on the card on the table
// and larger in the opened card: its header (PaneHeader), an optional bar of widths
// (PaneDeviceBar) and its page area (PanePageArea), one below the other. The pane holds
// what the embedder set and what the person chose (the width, the version shown,
// reloads), hands each part what it shows, and turns their presses into the card's
// build actions and page state. It follows its own card's page state only. Mouse input
// reaches the page only while the pane is engaged or pointing; otherwise it falls
// through to whatever lies behind the pane. Painted; GUI thread only.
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
        std::function<void(CommandID command, const QString& text)> onAction;
        // Painted behind the whole pane, where the card's face shows under it.
        std::optional<QColor> backdrop;
    };

    using Services = PaneServices;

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

    PaneHeader* header() const { return m_header; }
    // None without the setup's devices.
    PaneDeviceBar* deviceBar() const { return m_deviceBar; }
    PanePageArea* area() const { return m_area; }

    // The run's version is shown: a file page, a version set, and not the folder as now.
    bool versionShown() const;
    bool showsNow() const { return m_showNow; }
    int reloads() const { return m_reloads; }
    PageDevice::Kind device() const { return m_device; }
    void setDevice(PageDevice::Kind device);

public Q_SLOTS:
    void reload();
    // A run changed a folder: the pane reloads when it is its own and the folder as now
    // is shown. The paths are compared as written.
    void folderChanged(const QString& folder);
    // The folder's dev server started, stopped or moved: a local page follows it.
    void serverChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Brings the parts in line with the setup and the card's page state.
    void follow();
    void followDeviceBar(bool serverMark);
    void placeParts();
    // The address loaded: the running dev server's for a local page, else the run's.
    QUrl address() const;
    bool serverRuns() const;
    bool pointing() const;
    void togglePointing();
    void act(CommandID command, const QString& text = {});

    Services m_services;
    Setup m_setup;
    qreal m_scale = 1;
    PageDevice::Kind m_device = PageDevice::Kind::Fit;
    int m_reloads = 0;
    bool m_showNow = false;
    std::optional<QUrl> m_shownServer;
    PaneHeader* m_header;
    PaneDeviceBar* m_deviceBar = nullptr;
    PanePageArea* m_area;
};

} // namespace qh
