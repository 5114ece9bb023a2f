#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace qh {

// The page camera as the agent's page tools and the checks see it: one page loaded out
// of sight, left to settle, optionally scripted, and taken as a JPEG with its title and
// the problems it reported. The program's camera implements it; tests give a double.
// GUI thread only.
class PageCapture {
public:
    struct Request {
        // A file page inside `folder`, or an http(s) address on this computer.
        QUrl page;
        QString folder;
        int width = 1280;
        int height = 800;
        bool fullPage = false;
        std::optional<QString> script;
        // After the load, for the page to settle; a verdict without a picture skips it on a
        // page that runs no script.
        int waitMs = 0;
        // False when only the title and problems are wanted: no picture is drawn or encoded,
        // and a full page is not measured (the size is the viewport's).
        bool picture = true;
        // Only the page's own files and the folder's dev server may be reached.
        bool offline = false;
        std::optional<QDateTime> deadline;
        // Asked on the GUI thread while the capture runs; true ends it.
        std::function<bool()> cancelled;
    };

    struct Shot {
        std::optional<QByteArray> image; // JPEG
        QString title;
        QList<QString> problems;
        std::optional<QString> scriptResult;
        std::optional<QString> failure;
        QSizeF size; // CSS pixels; empty when the capture failed
    };

    virtual ~PageCapture() = default;

    // Takes the page; `done` comes exactly once, later, on the GUI thread, unless the
    // camera goes first.
    virtual void capture(const Request& request, std::function<void(Shot)> done) = 0;
};

} // namespace qh
