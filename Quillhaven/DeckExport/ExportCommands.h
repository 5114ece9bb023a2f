#pragma once

#include "Design/Theme/DeckTheme.h"
#include "Model/Project.h"
#include "Support/CancellationToken.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

class QObject;

namespace qh {

class AppModel;
class AppPrompts;

// The commands that save a deck as a file the person chooses: its Markdown outline, a
// picture of the whole table, or a deck file. Each asks for the place first, makes the
// bytes only then, writes them whole or not at all on a worker, and reports a failure in
// the alert "Couldn't export". GUI thread.
namespace Exporter {

inline constexpr QStringView failureMessage = u"Couldn't export";
// Why a stopped picture has no bytes.
inline constexpr QStringView pictureStopped = u"The picture was stopped.";

// The bytes to write, or the reason they couldn't be made.
struct Bytes {
    QByteArray data;
    std::optional<QString> error;
};

// Proposes `name` made safe with `suffix`, then writes what `make` returns off the GUI
// thread; a failure is told while `context` lives (`prompts` must live as long). False
// when the person cancelled.
bool save(QObject* context, AppPrompts& prompts, const QString& name, const QString& filter,
    const QString& suffix, const std::function<Bytes()>& make);

void exportMarkdown(QObject* context, AppPrompts& prompts, const Project& project);
// The PNG of the whole table, painted off the GUI thread in bands on several threads,
// with its progress and a "Stop" on the deck's notice; nothing for a deck without cards.
// The outcome comes back to the GUI thread while the application model lives.
void exportImage(AppModel& app, const DeckTheme& theme);
// The PNG bytes of a deck's picture, or why there are none; an error and no bytes once
// `token` is stopped. Any thread; `progress` hears the share of bands painted and made
// into the PNG (0 to 1), one call at a time, from the working threads.
Bytes picture(const Project& project, const DeckTheme& theme, const QString& connectionStyle,
    const CancellationToken& token = CancellationToken::none(),
    const std::function<void(double)>& progress = {});

} // namespace Exporter
} // namespace qh
