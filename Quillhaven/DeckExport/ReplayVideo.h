#pragma once

#include "Design/Theme/ConnectionStyle.h"
#include "Design/Theme/DeckTheme.h"
#include "Model/Project.h"
#include "Support/CancellationToken.h"

#include <QString>

#include <functional>
#include <optional>

namespace qh {

class AppModel;

// The replay film of a deck: the file chosen, the film rendered and encoded on a worker
// thread with the progress and a "Stop" on the session's notice, the outcome posted to
// the session that asked (else the one open then).
namespace ReplayVideo {

inline constexpr QStringView failurePrefix = u"Couldn't render the replay: ";

// Writes the film of `project` to `path`; the error that ended it, if any. Runs on any
// thread; `progress` hears the share of frames written (0 to 1) from that thread.
std::optional<QString> render(const Project& project, const DeckTheme& theme, ConnectionStyle style,
    const QString& path, const CancellationToken& token, const std::function<void(double)>& progress = {});

// Asks for the file and starts the film of the open deck. GUI thread.
void present(AppModel& app, const DeckTheme& theme);

// Stops every film (and picture) still rendering and waits for them, so their temporary
// files are gone. For quitting.
void stopAll();

} // namespace ReplayVideo
} // namespace qh
