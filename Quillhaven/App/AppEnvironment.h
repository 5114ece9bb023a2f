#pragma once

#include "App/AgentPrograms.h"
#include "App/LibraryFiles.h"
#include "App/SettingsStore.h"

#include <QString>

#include <memory>

namespace qh {

class AppPrompts;
class HeightMeasurer;
class Keychain;
class SessionClock;

// What the application model is given by whoever makes it: where things live and the
// services it talks to. The shell fills it at launch; tests point it at temporary files.
struct AppEnvironment {
    // Brand-export mode: the program writes its brand pictures and quits, on a library
    // of its own that nothing else sees.
    bool brandExport = false;
    // The settings file; empty for the default.
    QString settingsPath;
    Keychain& keychain;
    AppPrompts& prompts;
    SessionClock& clock;
    // What the settings file held, read off the GUI thread before the model is made.
    SettingsStore::Found settings = {};
    // Measures card faces for the open decks; none keeps the session's stand-in. The
    // shell hands in the card faces' measurer.
    std::shared_ptr<HeightMeasurer> measurer = nullptr;
    // The agent programs the settings look for; the shell passes `AgentPrograms::installed()`.
    AgentPrograms agents = AgentPrograms::none();
    // Renames the library's files when they are set aside; tests make it fail on cue.
    LibraryFiles::Rename renameFile = LibraryFiles::renameFile;

    // The library file: a fresh temporary file in brand-export mode, else the path in
    // QUILLHAVEN_LIBRARY, else the default library. Computed afresh on each call.
    QString libraryPath() const;
};

} // namespace qh
