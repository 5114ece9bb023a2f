#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace qh {

class PagePreviews;
class SessionClock;
class Snapshots;
class TaskRunner;

// What a page preview pane reaches: the page views' file reads, the folders' snapshots,
// the cards' page state, the session's clock and the folder's dev server while it runs.
struct PaneServices {
    TaskRunner* runner = nullptr;
    std::shared_ptr<const Snapshots> snapshots;
    PagePreviews* previews = nullptr;
    // The session's clock, which times the working dot; it outlives the panes.
    SessionClock* clock = nullptr;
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

} // namespace qh
