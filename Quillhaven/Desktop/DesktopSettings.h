#pragma once

#include <QObject>
#include <QPalette>
#include <QSet>

#include <optional>

class QDBusVariant;

namespace qh {

// The desktop's light or dark preference and its wish for less motion.
//
// Qt 6.4 has no API for either. Darkness comes from the XDG settings portal
// (org.freedesktop.portal.Settings, "org.freedesktop.appearance" "color-scheme", where 1
// asks for dark); without an answer, from the lightness of the application palette.
// Reduce Motion is on when GNOME's "enable-animations" is false or KDE's
// "AnimationDurationFactor" is 0, both read through the same portal; without a portal
// it is off. The portal is read without waiting, so until it answers the palette decides
// and motion is not reduced. The object follows the portal's change signal and palette
// changes.
class DesktopSettings : public QObject {
    Q_OBJECT

public:
    explicit DesktopSettings(QObject* parent = nullptr);

    bool dark() const { return m_dark; }
    bool reduceMotion() const { return m_reduceMotion; }

    // The rules, on the raw answers (none where the portal gave none).
    static bool darkFrom(std::optional<uint> colorScheme, const QPalette& palette);
    static bool reduceMotionFrom(
        std::optional<bool> gnomeEnableAnimations, std::optional<double> kdeDurationFactor);

Q_SIGNALS:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private Q_SLOTS:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void readAll();
    // Takes a setting's new value; false for a setting this object doesn't follow.
    bool apply(const QString& group, const QString& key, const QVariant& value);
    void update();

    // The settings whose change was heard, as "group/key": a read answered later is older.
    QSet<QString> m_heard;
    std::optional<uint> m_colorScheme;
    std::optional<bool> m_enableAnimations;
    std::optional<double> m_durationFactor;
    bool m_dark = false;
    bool m_reduceMotion = false;
};

} // namespace qh
