#pragma once

#include "Design/DeckTheme.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace qh {

class AppModel;
class ComposerDealer;
class ComposerModel;
class FadeSlide;
class ProjectSession;
class SoftText;
class ThoughtField;

// The starting-thought composer of an empty deck: one card-shaped box, drawn like the
// root card it will become, in which the person writes what is on their mind and presses
// Return. Under the field sit the chips that say who deals and with which model, and the
// key hint. The text stays as typed after Return: the composer leaves once the deck has
// its root card. A screen-space child of the session view, never scaled.
class RootComposer : public QWidget {
    Q_OBJECT

public:
    RootComposer(AppModel& app, ProjectSession& session, const DeckTheme& theme,
        std::function<void()> openModelSettings, QWidget* parent = nullptr);

    struct KeyHint {
        QString text;
        bool ink; // ink while the field has focus, muted otherwise
        bool operator==(const KeyHint&) const = default;
    };

    // "Return to deal" once anything is typed, white space too; else "Ready to type"
    // with the focus and "Click to type" without.
    static KeyHint keyHint(const QString& text, bool focused);
    // The thought Return hands over: the text trimmed; none when nothing is left.
    static std::optional<QString> submission(const QString& text);

    static constexpr int width = 500;
    static constexpr int maxLines = 14;
    static constexpr int hintFadeMs = 150;
    static QString placeholder() { return QStringLiteral("What's on your mind?"); }
    static QString hintParagraph()
    {
        return QStringLiteral("An idea, problem, decision, or something you can't quite explain.");
    }

    // The look follows the window's: the sheet, the texts and the chips.
    void setTheme(const DeckTheme& theme);

    QString text() const { return m_text; }
    bool inputFocused() const { return m_inputFocused; }
    ThoughtField* field() const { return m_field; }
    ComposerModel* modelChip() const { return m_model; }
    SoftText* hintParagraphText() const { return m_hint; }

    // Return: hands the trimmed thought to the session, which makes it the root card and
    // deals; nothing for white space alone.
    void submit(const QString& text);

Q_SIGNALS:
    // A thought was handed over (trimmed), just before the session takes it.
    void submitted(const QString& thought);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void textChanged(const QString& text);
    void focusChanged(bool focused);
    void follow();
    // Keeps the starting thought while the deck has one, and gives it back to an empty
    // field when the starting card goes (every card deleted), so it can be dealt again.
    void followRoot();
    // Fades the hint paragraph in or out over hintFadeMs as the text turns empty or not.
    void fadeHint(bool shown);

    ProjectSession& m_session;
    DeckTheme m_theme;
    QString m_text;
    QString m_rootThought;
    bool m_inputFocused = false;
    ThoughtField* m_field;
    SoftText* m_hint;
    FadeSlide* m_hintFade;
    ComposerDealer* m_dealer;
    ComposerModel* m_model;
    SoftText* m_keyHint;
};

} // namespace qh
