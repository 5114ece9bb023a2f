#pragma once

#include <QString>

#include <optional>

namespace qh {

// Which data the running program belongs to: the released program, or the local build
// variant, which keeps a library of its own so that trying a build never touches the
// person's real decks.
enum class AppDataScope { Regular, Local };

// The reverse-domain identifier of the local build variant.
inline constexpr const char* localBuildIdentifier = "app.quillhaven.Quillhaven.local";

AppDataScope appDataScope(const std::optional<QString>& bundleIdentifier);

// The scope of the running program, from its identifier: the organization domain and
// application name it sets on QCoreApplication ("app.quillhaven" + "Quillhaven.local").
AppDataScope currentAppDataScope();

// "Quillhaven" or "Quillhaven Local".
QString folderName(AppDataScope scope);

} // namespace qh
