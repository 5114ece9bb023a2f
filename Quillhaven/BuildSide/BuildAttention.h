#pragma once

#include "BuildMode/BuildDeck.h"

#include <QString>
#include <QUuid>

#include <chrono>
#include <functional>
#include <optional>

namespace qh {

class AppModel;

// What the builds tell and ask the person: notices on the open deck, a run that ended
// out of sight, the window's call for attention, opening a deck at a card, and the
// question before a way's files replace the folder's, asked through the application's
// prompts without waiting. GUI thread only.
class BuildAttention {
public:
    explicit BuildAttention(AppModel& app)
        : m_app(app)
    {
    }

    void notify(const QString& text, std::chrono::seconds shown, const std::optional<QString>& actionTitle,
        std::function<void()> action);
    void buildFinished(const QUuid& cardID);
    void open(const QUuid& projectID, const std::optional<QUuid>& focus);
    void requestAttention(BuildDeck::Attention attention);
    void confirmOverwrite(qsizetype files, bool path, std::function<void(bool)> answer);

    // The overwrite question's texts, for `files` changed files of a path or a way.
    static QString overwriteMessage();
    static QString overwriteDetail(qsizetype files, bool path);

private:
    AppModel& m_app;
};

} // namespace qh
