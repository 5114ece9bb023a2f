#pragma once

#include "Design/Theme/DeckTheme.h"
#include "Shell/QuickCapturePrompt.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

namespace qh {

class AppModel;
class X11HotKey;

// Quick capture: Ctrl+Alt+Space, from any program, shows a small prompt; a thought typed
// there starts a new deck. The key is held through an X11 grab; under Wayland no program
// may hold a key for the whole desktop, so there the key is not offered and the setting
// says how to bind `quillhaven --capture` instead. A key another program holds is said
// too, rather than left to do nothing.
class QuickCapture final : public QObject {
    Q_OBJECT

public:
    // Starts a deck from the thought and tells `started`, perhaps later, whether it did;
    // when it could not (the person stayed on a deck whose save failed) the prompt comes
    // back with the thought.
    using StartDeck = std::function<void(const QString& thought, std::function<void(bool started)> started)>;
    using ThemeSource = std::function<DeckTheme()>;

    QuickCapture(StartDeck start, ThemeSource theme, QObject* parent = nullptr);
    ~QuickCapture() override;

    // Holds or lets go of the key; holding it twice or letting go twice changes nothing.
    void update(bool enabled);
    bool isHeld() const;
    // What the setting says about the key: empty while all is well (or it is off).
    const QString& note() const { return m_note; }

    // The hot key: hides a visible prompt, else shows a fresh one.
    void toggle();
    void show(const QString& text = QString());
    void hide();
    bool isShown() const;
    QuickCapturePrompt* prompt() const { return m_prompt; }

    // Orders out the prompt and starts the deck; a refused start shows the thought again.
    void submit(const QString& thought);

    // Opens a new deck in the model and makes the thought its starting card, which deals
    // the opening hand as a thought typed into the composer does; `started` hears false
    // when the model stayed on the open deck, which keeps its own starting thought.
    static void startDeck(AppModel& app, const QString& thought, std::function<void(bool started)> started);

    static bool waylandSession();

    static const QString& waylandNote();
    static const QString& takenNote();

Q_SIGNALS:
    void noteChanged(const QString& note);

private:
    void setNote(const QString& note);

    StartDeck m_start;
    ThemeSource m_theme;
    std::unique_ptr<X11HotKey> m_key;
    QPointer<QuickCapturePrompt> m_prompt;
    QString m_note;
};

} // namespace qh
