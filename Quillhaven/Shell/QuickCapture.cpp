/*
 * Holds the global Ctrl+Alt+Space grab on X11 and toggles a prompt window when the key is pressed.
 * update(enabled) grabs or releases the key and sets a note explaining why capture can't work,
 * which noteChanged reports. A submitted thought goes to m_start, and the prompt reopens with it
 * if no deck started. startDeck is a starter that opens a new project and deals its root card from
 * the thought.
 */
#include "Shell/QuickCapture.h"

#include "App/AppModel.h"
#include "Desktop/Compositing.h"
#include "Desktop/X11HotKey.h"
#include "Model/Project.h"
#include "Session/DeckDealing.h"
#include "Session/OpenDeck.h"
#include "Shell/QuickCapturePrompt.h"

#include <QGuiApplication>
#include <QScreen>

#include <xcb/xcb.h>

#include <cstdlib>

namespace qh {

namespace {

constexpr uint32_t spaceKeysym = 0x20; // XK_space

} // namespace

QuickCapture::QuickCapture(StartDeck start, ThemeSource theme, QObject* parent)
    : QObject(parent)
    , m_start(std::move(start))
    , m_theme(std::move(theme))
{
}

QuickCapture::~QuickCapture()
{
    // Deletes the prompt window, if one was made, along with this object.
    delete m_prompt.data();
}

const QString& QuickCapture::waylandNote()
{
    static const QString note
        = QStringLiteral("Quick capture needs an X11 session. Bind `quillhaven --capture` to a "
                         "shortcut in your desktop's keyboard settings.");
    return note;
}

const QString& QuickCapture::takenNote()
{
    static const QString note
        = QStringLiteral("Another program holds Ctrl+Alt+Space, so quick capture can't use it. "
                         "Free the key there, or bind `quillhaven --capture` to a shortcut in "
                         "your desktop's keyboard settings.");
    return note;
}

// Any non-empty WAYLAND_DISPLAY counts as a Wayland session, even when Qt itself runs on xcb.
bool QuickCapture::waylandSession()
{
    // Qt may run on XWayland there, where a grab sees only X11 programs' keys.
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

void QuickCapture::setNote(const QString& note)
{
    // noteChanged is emitted only on a real change.
    if (note == m_note)
        return;
    m_note = note;
    Q_EMIT noteChanged(note);
}

bool QuickCapture::isHeld() const
{
    return m_key && m_key->isGrabbed();
}

// Disabled releases the key object and clears the note. An existing grab is kept. Without xcb, or
// under Wayland, only the note is set. Otherwise a grab is tried, and only a Grabbed result keeps
// the key.
void QuickCapture::update(bool enabled)
{
    if (!enabled) {
        m_key.reset();
        setNote(QString());
        return;
    }
    if (isHeld())
        return;
    if (waylandSession() || QGuiApplication::platformName() != QStringLiteral("xcb")) {
        setNote(waylandNote());
        return;
    }
    m_key = std::make_unique<X11HotKey>(spaceKeysym, uint16_t(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));
    switch (m_key->grab()) {
    case X11HotKey::Result::Grabbed:
        connect(m_key.get(), &X11HotKey::pressed, this, &QuickCapture::toggle);
        setNote(QString());
        return;
    case X11HotKey::Result::Taken:
        setNote(takenNote());
        break;
    case X11HotKey::Result::Unavailable:
        setNote(waylandNote());
        break;
    }
    // A failed grab drops the key object, so isHeld stays false and a later update tries again.
    m_key.reset();
}

bool QuickCapture::isShown() const
{
    return m_prompt && m_prompt->isVisible();
}

void QuickCapture::toggle()
{
    if (isShown())
        hide();
    else
        show();
}

// The prompt is made once and reused. It is placed on the primary screen's available area at each
// show, and `text` pre-fills it, which is how a failed start is retried.
void QuickCapture::show(const QString& text)
{
    if (!m_prompt) {
        m_prompt = new QuickCapturePrompt(Compositing::active());
        connect(m_prompt, &QuickCapturePrompt::submitted, this, &QuickCapture::submit);
        connect(m_prompt, &QuickCapturePrompt::cancelled, this, &QuickCapture::hide);
    }
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        m_prompt->setGeometry(QuickCapturePrompt::placement(screen->availableGeometry()));
    m_prompt->present(m_theme(), text);
}

void QuickCapture::hide()
{
    if (m_prompt)
        m_prompt->hide();
}

void QuickCapture::submit(const QString& thought)
{
    hide();
    // The QPointer guards against this object being destroyed before m_start answers. A failed
    // start reopens the prompt with the same thought, so the typed text is not lost.
    const QPointer<QuickCapture> self(this);
    m_start(thought, [self, thought](bool started) {
        if (self && !started)
            self->show(thought);
    });
}

// Creates a project with a fresh id, named "New project" and stamped with the current UTC time,
// and opens it. A null session reports false. Otherwise `started` is true only if the deck has a
// root after the thought is submitted.
void QuickCapture::startDeck(AppModel& app, const QString& thought, std::function<void(bool started)> started)
{
    const Project project = Project::create(
        QUuid::createUuid(), QStringLiteral("New project"), QDateTime::currentDateTimeUtc());
    app.open(project, [&app, thought, started = std::move(started)](ProjectSession* session) {
        // Straight to the session just made, the open one: nothing can open another deck
        // in between.
        OpenDeck* deck = session ? app.openDeck() : nullptr;
        if (deck)
            deck->deals().submitRoot(thought);
        started(deck && deck->project().root().has_value());
    });
}

} // namespace qh
