/*
 * Follows the desktop's dark preference and its wish for less motion. It asks the settings portal
 * for three settings without waiting, records each answer in an optional, and listens for the
 * portal's change signal and the application's palette changes. Every path ends in `update`, which
 * works out both flags from the stored answers and the current palette and emits `changed` only
 * when a flag moved. `m_heard` lets a change heard from the signal win over a read answer that
 * arrives after it.
 */
#include "Desktop/DesktopSettings.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QEvent>
#include <QGuiApplication>

namespace qh {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");

const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");
const QString gnomeGroup = QStringLiteral("org.gnome.desktop.interface");
const QString enableAnimationsKey = QStringLiteral("enable-animations");
const QString kdeGroup = QStringLiteral("org.kde.kdeglobals.KDE");
const QString durationFactorKey = QStringLiteral("AnimationDurationFactor");

// Portal versions before 2 wrap the value of Read in a second variant.
QVariant unwrap(QVariant value)
{
    // At most four layers are peeled, so a value that keeps converting can't loop for ever.
    for (int depth = 0; depth < 4 && value.canConvert<QDBusVariant>(); ++depth)
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

// No value, or one that won't convert to a number, gives nothing.
std::optional<uint> asUInt(const std::optional<QVariant>& value)
{
    bool ok = false;
    uint number = value ? value->toUInt(&ok) : 0;
    return ok ? std::optional(number) : std::nullopt;
}

std::optional<bool> asBool(const std::optional<QVariant>& value)
{
    // Only a real boolean is taken; a number or a string from the portal gives nothing.
    if (!value || value->metaType().id() != QMetaType::Bool)
        return std::nullopt;
    return value->toBool();
}

std::optional<double> asDouble(const std::optional<QVariant>& value)
{
    bool ok = false;
    double number = value ? value->toDouble(&ok) : 0;
    return ok ? std::optional(number) : std::nullopt;
}

} // namespace

DesktopSettings::DesktopSettings(QObject* parent)
    : QObject(parent)
{
    // The reads go out first. Their answers come through the event loop, so the signal connection
    // below is made before any answer can be applied.
    readAll();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        // `QDBusConnection::connect` takes the slot by its string signature, which is why the slot
        // is declared under `private Q_SLOTS`.
        bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
            SLOT(settingChanged(QString, QString, QDBusVariant)));
    }
    if (qApp)
        qApp->installEventFilter(this);
    // Takes the palette's answer at once. `changed` fires only if that differs from the starting
    // false flags.
    update();
}

bool DesktopSettings::darkFrom(std::optional<uint> colorScheme, const QPalette& palette)
{
    // 1 asks for dark; for 0 ("no preference") and 2 ("prefer light") the palette the
    // platform theme gave Qt decides, as it does without a portal.
    if (colorScheme == 1u)
        return true;
    // A window colour of lightness 40 counts as dark; one of 230 counts as light.
    return palette.color(QPalette::Window).lightness() < 128;
}

bool DesktopSettings::reduceMotionFrom(
    std::optional<bool> gnomeEnableAnimations, std::optional<double> kdeDurationFactor)
{
    // A missing answer matches neither test, so only a false "enable-animations" or a factor of
    // exactly 0 reduces motion.
    return gnomeEnableAnimations == false || kdeDurationFactor == 0.0;
}

void DesktopSettings::readAll()
{
    // Asked without waiting: the first window shows with the palette's answer, and the
    // portal's follows when it comes (a slow or absent portal holds nothing up).
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    for (const auto& [group, key] : { std::pair { appearanceGroup, colorSchemeKey },
             std::pair { gnomeGroup, enableAnimationsKey }, std::pair { kdeGroup, durationFactorKey } }) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            portalService, portalPath, settingsInterface, QStringLiteral("Read"));
        call << group << key;
        // Each watcher is a child of this object, so any read still pending dies with it.
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, group = group, key = key](QDBusPendingCallWatcher* finished) {
                // The watcher is released after this call, whatever the answer.
                finished->deleteLater();
                const QDBusMessage reply = finished->reply();
                // An error reply, such as for a setting the portal doesn't have, leaves the stored
                // value empty.
                if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
                    return;
                // A change heard meanwhile is newer than this answer.
                if (m_heard.contains(group + QLatin1Char('/') + key))
                    return;
                apply(group, key, unwrap(reply.arguments().constFirst()));
            });
    }
}

bool DesktopSettings::apply(const QString& group, const QString& key, const QVariant& value)
{
    // A value of the wrong kind is stored as empty, which turns that rule off.
    if (group == appearanceGroup && key == colorSchemeKey)
        m_colorScheme = asUInt(value);
    else if (group == gnomeGroup && key == enableAnimationsKey)
        m_enableAnimations = asBool(value);
    else if (group == kdeGroup && key == durationFactorKey)
        m_durationFactor = asDouble(value);
    else
        return false;
    update();
    return true;
}

void DesktopSettings::settingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    // Only followed settings are recorded as heard.
    if (apply(group, key, unwrap(value.variant())))
        m_heard.insert(group + QLatin1Char('/') + key);
}

bool DesktopSettings::eventFilter(QObject* watched, QEvent* event)
{
    // A palette change can flip the darkness taken from the palette when the portal has not asked
    // for dark.
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
        update();
    return QObject::eventFilter(watched, event);
}

void DesktopSettings::update()
{
    bool dark = darkFrom(m_colorScheme, QGuiApplication::palette());
    bool reduceMotion = reduceMotionFrom(m_enableAnimations, m_durationFactor);
    // Nothing is emitted when neither flag moved.
    if (dark == m_dark && reduceMotion == m_reduceMotion)
        return;
    m_dark = dark;
    m_reduceMotion = reduceMotion;
    Q_EMIT changed();
}

} // namespace qh
