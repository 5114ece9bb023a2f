#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace qh {

// How to start the dev server of a web project an agent built, and where it listens.
struct DevServerPlan {
    QString manager; // "npm", "pnpm", "yarn" or "bun"
    QString script; // "dev", "start", "serve" or "preview"
    bool needsInstall = false; // no node_modules yet
    std::optional<int> port; // named in the script's own text
    QString text; // the script's own text in package.json: what the command runs

    // The package manager whose lock file the folder holds; npm without one.
    static QString managerIn(const QString& folder);

    // The first of the dev, start, serve and preview scripts of the folder's package.json
    // that is a non-empty text; nothing without one.
    static std::optional<DevServerPlan> plan(const QString& folder);

    // The shell command line: "npm run dev", "pnpm dev", with an install first when needed.
    QString command() const;

    // A port given in a script's text by a flag, a static server's argument or a local
    // address.
    static std::optional<int> portIn(const QString& script);

    // The local address a server printed on this line, with 0.0.0.0 and [::] as localhost.
    static std::optional<QUrl> address(const QString& line);

    // Whether an address is a web page on this machine.
    static bool isLocal(const QUrl& url);

    bool operator==(const DevServerPlan&) const = default;
};

} // namespace qh
