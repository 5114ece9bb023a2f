#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace qh {

// What the command line asks of the program: deck files to import, the quick-capture
// prompt, or the brand pictures written to a folder.
struct LaunchArguments {
    // Absolute paths of the deck files, in the order given.
    QStringList decks;
    // "--capture": show the quick-capture prompt.
    bool capture = false;
    // The argument right after the first "--export-brand"; none when that is absent or
    // the last argument.
    std::optional<QString> exportBrand;

    bool operator==(const LaunchArguments&) const = default;

    // Reads the arguments after the program's name. Relative paths are taken from
    // `workingDirectory`; "file:" addresses become their paths; other arguments that
    // begin with "-" are ignored, except after "--", which ends the options.
    static LaunchArguments parse(const QStringList& arguments, const QString& workingDirectory);
};

} // namespace qh
