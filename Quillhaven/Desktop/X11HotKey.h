#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>
#include <optional>

namespace qh {

// A key held for the whole X11 display: grabbed on the root window once for every state
// of Caps Lock and Num Lock, so it works with either on. Only under an X11 session (Qt on
// its xcb platform); elsewhere nothing can be grabbed.
class X11HotKey final : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    enum class Result {
        Grabbed,
        Taken, // another program holds the key
        Unavailable, // not an X11 session, or the key doesn't exist on this keyboard
    };

    // `keysym` is an X key symbol; `modifiers` an X modifier mask (Control, Mod1 …).
    X11HotKey(uint32_t keysym, uint16_t modifiers, QObject* parent = nullptr);
    ~X11HotKey() override;

    Result grab();
    void release();
    bool isGrabbed() const { return m_grabbed; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

Q_SIGNALS:
    // The key was pressed; `time` is the X server's time of the press.
    void pressed(quint32 time);

private:
    uint32_t m_keysym;
    uint16_t m_modifiers;
    bool m_grabbed = false;
    uint8_t m_keycode = 0;
    uint32_t m_root = 0;
    uint16_t m_numLock = 0;
};

} // namespace qh
