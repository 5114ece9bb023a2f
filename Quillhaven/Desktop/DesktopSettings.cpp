#include "Desktop/DesktopSettings.h"

#include <QDBusConnection>
#include <QDBusMessage>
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

// A slow or absent portal must not hold up the first window.
constexpr int portalTimeoutMs = 500;

// Portal versions before 2 wrap the value of Read in a second variant.
QVariant unwrap(QVariant value)
{
    for (int depth = 0; depth < 4 && value.canConvert<QDBusVariant>(); ++depth)
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

std::optional<QVariant> readSetting(const QString& group, const QString& key)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(
        portalService, portalPath, settingsInterface, QStringLiteral("Read"));
    call << group << key;
    QDBusMessage reply = bus.call(call, QDBus::Block, portalTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return unwrap(reply.arguments().constFirst());
}

std::optional<uint> asUInt(const std::optional<QVariant>& value)
{
    bool ok = false;
    uint number = value ? value->toUInt(&ok) : 0;
    return ok ? std::optional(number) : std::nullopt;
}

std::optional<bool> asBool(const std::optional<QVariant>& value)
{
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
    readAll();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
            SLOT(settingChanged(QString, QString, QDBusVariant)));
    }
    if (qApp)
        qApp->installEventFilter(this);
    update();
}

bool DesktopSettings::darkFrom(std::optional<uint> colorScheme, const QPalette& palette)
{
    // 1 asks for dark; for 0 ("no preference") and 2 ("prefer light") the palette the
    // platform theme gave Qt decides, as it does without a portal.
    if (colorScheme == 1u)
        return true;
    return palette.color(QPalette::Window).lightness() < 128;
}

bool DesktopSettings::reduceMotionFrom(
    std::optional<bool> gnomeEnableAnimations, std::optional<double> kdeDurationFactor)
{
    return gnomeEnableAnimations == false || kdeDurationFactor == 0.0;
}

void DesktopSettings::readAll()
{
    m_colorScheme = asUInt(readSetting(appearanceGroup, colorSchemeKey));
    m_enableAnimations = asBool(readSetting(gnomeGroup, enableAnimationsKey));
    m_durationFactor = asDouble(readSetting(kdeGroup, durationFactorKey));
}

void DesktopSettings::settingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    QVariant plain = unwrap(value.variant());
    if (group == appearanceGroup && key == colorSchemeKey)
        m_colorScheme = asUInt(plain);
    else if (group == gnomeGroup && key == enableAnimationsKey)
        m_enableAnimations = asBool(plain);
    else if (group == kdeGroup && key == durationFactorKey)
        m_durationFactor = asDouble(plain);
    else
        return;
    update();
}

bool DesktopSettings::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
        update();
    return QObject::eventFilter(watched, event);
}

void DesktopSettings::update()
{
    bool dark = darkFrom(m_colorScheme, QGuiApplication::palette());
    bool reduceMotion = reduceMotionFrom(m_enableAnimations, m_durationFactor);
    if (dark == m_dark && reduceMotion == m_reduceMotion)
        return;
    m_dark = dark;
    m_reduceMotion = reduceMotion;
    Q_EMIT changed();
}

} // namespace qh
