#pragma once

#include "BuildMode/BuildError.h"
#include "Model/AgentKind.h"
#include "Model/BuildAccess.h"
#include "Support/Expected.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace qh {

// The exact command line that starts one run's agent program.
//
// The message goes to the program on standard input, never as an argument: an argument
// is limited to 128 KiB on Linux and one that began with "-" would read as an option.
// The tool endpoint's address carries its token, and every local user can read command
// lines, so the token never appears on one: Claude Code reads its tool configuration
// from a file only we can read, Codex reads the token from its environment.
struct BuildCommand {
    QString executable;
    QStringList arguments; // without the program itself
    std::optional<QString> lastMessage; // the file the program writes its final message to (Codex)
    QMap<QString, QString> environment; // extra variables for the child
    QByteArray input; // standard input: the message

    // The variable that hands Codex the endpoint's token.
    static constexpr const char* toolTokenVariable = "QUILLHAVEN_TOOLS_TOKEN";

    // Claude Code or Codex with the run's settings. `work` is a scratch folder that must
    // not exist yet; it is made (mode 0700) when the command needs files there. A blank
    // model is the program's default. Gemini CLI, Codex with edit-only access and a model
    // or session that begins with "-" are refused before anything is made.
    static Expected<BuildCommand, BuildError> make(AgentKind agent, const QString& binary,
        const QString& folder, const QString& message, const std::optional<QString>& resume,
        const std::optional<QString>& model, BuildAccess access, const QString& work,
        const std::optional<QUrl>& tools, const std::optional<double>& budget);

    bool operator==(const BuildCommand&) const = default;
};

} // namespace qh
