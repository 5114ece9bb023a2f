#pragma once

#include "App/AddedDeck.h"

#include <QDateTime>
#include <QString>

#include <functional>

namespace qh {

class AppPrompts;
class LibraryJobs;

// Deck files the person places: a deck written out where the person chooses, and a deck
// file read into the library. The files are read and written on the library's worker;
// the answers come back on the GUI thread.
class DeckFiles {
public:
    DeckFiles(LibraryJobs& jobs, AppPrompts& prompts);

    // Asks where the deck file goes, then writes it; a failure is shown in an alert.
    void saveDeckFile(const Project& deck);
    // Asks where a copy of a deck that can't be saved goes, then writes it; `written`
    // runs once it is, a failure is shown as an error.
    void exportCopy(const Project& deck, std::function<void()> written);
    // Reads the deck file at `path` into the library, updated `now`.
    void importDeck(const QString& path, const QDateTime& now, std::function<void(AddedDeck)> done);

private:
    LibraryJobs& m_jobs;
    AppPrompts& m_prompts;
};

} // namespace qh
