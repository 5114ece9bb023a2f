#pragma once

#include <QString>
#include <QStringView>
#include <QUuid>

#include <functional>
#include <optional>

namespace qh {

// The question a build request leaves on the open deck when the deck's folder last
// worked for another path of the deck: does the new path get its own copy of the folder
// or build on top of the other path's changes? The path card shows it; only the build
// requests call `proceed`, which asks for the same build again with the answer, or
// `dropped` when it goes unanswered.
struct BuildPathChoice {
    enum class Answer {
        Copy, // the new path gets its own copy of the folder
        Same, // the new path builds in the folder, on top of the other path's changes
    };

    QUuid id = QUuid::createUuid();
    QUuid projectID; // the deck that asked
    QString otherRun; // the title of the other path's build card
    bool otherRunning = false; // that run is still queued or running
    QString folder; // absolute
    std::function<void(Answer)> proceed;
    std::function<void()> dropped;

    // The words a deck stores when the answer is remembered: "copy", "same".
    static QString word(Answer answer);
    // The answer whose word is exactly the text (letter case counts), or nothing.
    static std::optional<Answer> fromWord(QStringView word);
};

} // namespace qh
