#pragma once

#include "Design/Theme/DeckTheme.h"
#include "Faces/BuildFace.h"
#include "Pages/PagePreviewPane.h"
#include "Session/CommandID.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QTimer>
#include <QUuid>

#include <functional>

class QPainter;

namespace qh {

struct Camera;
class CanvasWidget;
class DevServers;

// The live pages of the build cards on the table. A web view can't be drawn into the
// table's card pictures, so at most four live preview panes lie over the table at once,
// at the page places of the build cards in view that show the most page on screen (the
// focused card first), drawn at full detail. They move with the table while it pans;
// while it zooms they hide and come back once the camera rests; a pane that a card drawn
// above it covers hides too. Every other card in view shows the last picture taken of its
// page (per card and version) over its face, or the page's name the face draws.
class PagePaneOverlays final : public QObject {
    Q_OBJECT

public:
    static constexpr int most = 4;
    // How long the camera must rest before hidden panes show again.
    static constexpr int restMs = 180;

    struct Services {
        PagePreviewPane::Services pane;
        // Runs a pane's command on its card; install() sets it.
        std::function<void(CommandID command, const QString& text, const QUuid& cardID)> act;
        // Makes the panel shown over a local page whose dev server doesn't answer.
        std::function<QWidget*(const PagePreviewPane::Setup&)> serverPanel;
        // The folders' dev servers, which the opened card's pane follows too.
        QPointer<DevServers> servers;
        // The snapshot a finished card's page is shown from; none for the folder now.
        std::function<std::optional<QString>(const QUuid&)> version;
    };

    // A build card in view that shows a page: its page place on screen, how much of it is
    // in view, whether it is focused, and whether a card drawn above it covers it.
    struct Candidate {
        QUuid id;
        QRectF screen;
        double shown = 0; // area in view, in square points
        bool focused = false;
        bool covered = false;
        bool operator==(const Candidate&) const = default;
    };

    PagePaneOverlays(CanvasWidget& canvas, Services services);
    ~PagePaneOverlays() override;

    // Lays the live pages of Build mode over a table, in place of any it had, with the
    // build side's parts that whoever holds it hands in; they act on the table's session.
    // The clock, the motion and the actions are the table's own. Whoever hands the parts
    // tells the panes when a run changes their folder (folderChanged).
    static PagePaneOverlays* install(CanvasWidget& canvas, Services services);

    // The cards that get a live pane: uncovered ones with some page in view, the focused
    // card first, then by page area in view; at most `limit`.
    static QList<QUuid> choose(const QList<Candidate>& candidates, int limit = most);

    // Lays out the frame the table just painted: paints the pictures of the pages without
    // a live pane and places the panes. Called by the table after the cards.
    void paintFrame(QPainter& painter);

    // At most how many live panes lie over the table; `most` unless set.
    void setLimit(int limit) { m_limit = limit; }

    // The cards with a live pane now, and their panes.
    // Makes an opened build card's live page (engaged, 400 tall at zoom 0.8, with the
    // device bar); none for a run without a page.
    std::function<QWidget*(const BuildFace&, const QUuid&, const DeckTheme&, QWidget*)>
    openedPaneMaker() const;

    QList<QUuid> liveCards() const { return m_panes.keys(); }
    PagePreviewPane* paneOf(const QUuid& id) const { return m_panes.value(id); }
    // The last picture of a card's page at a version (empty: the folder as now).
    QImage stillOf(const QUuid& id, const QString& version) const;
    void keepStill(const QUuid& id, const QString& version, const QImage& image);
    // Whether the panes are hidden while the camera zooms.
    bool zooming() const { return m_zooming; }

public Q_SLOTS:
    // A run changed a folder: its panes reload.
    void folderChanged(const QString& folder);

private:
    struct Placed {
        QRectF screen;
        PagePreviewPane::Setup setup;
        bool shown = false;
    };
    // The build cards in view that show a page, and the setup of each one's pane.
    struct InView {
        QList<Candidate> candidates;
        QHash<QUuid, PagePreviewPane::Setup> setups;
    };
    // A change of scale hides the panes until the camera rests.
    void noteScale(double scale);
    InView pagesInView(const Camera& camera) const;
    PagePreviewPane::Setup tableSetup(
        const Candidate& candidate, const BuildFace& build, const DeckTheme& theme) const;
    // Where the live panes go this frame.
    QHash<QUuid, Placed> placeFor(const InView& inView) const;
    void paintStills(
        QPainter& painter, const InView& inView, const QHash<QUuid, Placed>& placed, double scale) const;
    void place();
    static QString stillKey(const QUuid& id, const QString& version);

    CanvasWidget& m_canvas;
    Services m_services;
    QHash<QUuid, PagePreviewPane*> m_panes;
    QHash<QUuid, Placed> m_placed;
    QHash<QString, QImage> m_stills;
    QList<QString> m_stillOrder; // oldest first
    int m_limit = most;
    double m_lastScale = -1;
    bool m_zooming = false;
    bool m_placing = false;
    QTimer m_rest;
};

} // namespace qh
