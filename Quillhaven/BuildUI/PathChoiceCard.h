#pragma once

#include "BuildSide/BuildPathChoice.h"
#include "BuildUI/QuestionCard.h"

#include <functional>
#include <optional>

namespace qh {

class PathTile;
class SoftButton;
class SoftCheck;

// The question when another path of the deck built, or builds, in the deck's folder:
// does this path get its own copy of the folder (recommended, Return) or build on top of
// the other path's changes? A box asks to do the same for every new path of the deck.
// It decides nothing: every answer goes to `answer`, with the box's state; Cancel,
// Escape and a click beside the card give no answer and leave the box unread.
class PathChoiceCard final : public QuestionCard {
    Q_OBJECT

public:
    using Answer = std::function<void(std::optional<BuildPathChoice::Answer>, bool remember)>;

    PathChoiceCard(const DeckTheme& theme, Answer answer, QWidget* parent = nullptr);

    // A new request shows with the box clear.
    void setRequest(const BuildPathChoice& request);
    void setTheme(const DeckTheme& theme);

    // What the card says for a request.
    static QString sentence(const BuildPathChoice& request);
    static QString copyDetail();
    static QString sameDetail(const BuildPathChoice& request);

    PathTile* copyTile() const { return m_copy; }
    PathTile* sameTile() const { return m_same; }
    SoftCheck* rememberBox() const { return m_remember; }
    SoftButton* cancelButton() const { return m_cancel; }

    static constexpr int columnWidth = 500;

protected:
    void recommended() override;
    void cancelled() override;

private:
    void rebuild(bool remember);

    Answer m_answer;
    std::optional<BuildPathChoice> m_request;
    PathTile* m_copy = nullptr;
    PathTile* m_same = nullptr;
    SoftCheck* m_remember = nullptr;
    SoftButton* m_cancel = nullptr;
};

} // namespace qh
