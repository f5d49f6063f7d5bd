#include "platform/DesktopSettings.h"

#include "platform/FileHelpers.h"

#include "platform/LibraryFunction.h"
#include "platform/SystemDesktopSettings.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QFile>
#include <QFileSystemWatcher>
#include <QGuiApplication>
#include <QPointer>
#include <QStandardPaths>
#include <QThreadPool>

#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace quorvel {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString interfaceNamespace = QStringLiteral("org.gnome.desktop.interface");
const QString animationsKey = QStringLiteral("enable-animations");
const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

// A kdeglobals file is a few kilobytes; anything far larger is not one.
constexpr qint64 kdeglobalsLimit = 1 << 20;

QVariant unwrapped(QVariant value)
{
    // Read answers a variant in a variant; a few levels are all any portal uses.
    for (int level = 0; level < 4 && value.metaType() == QMetaType::fromType<QDBusVariant>(); ++level)
        value = value.value<QDBusVariant>().variant();
    return value;
}

std::optional<QByteArray> readKdeglobals(const QString& path)
{
    auto read = FileHelpers::readStoreFile(path, kdeglobalsLimit);
    if (!read || !*read)
        return std::nullopt;
    return std::move(**read);
}

} // namespace

bool reducesMotion(const MotionSettingSources& sources)
{
    if (sources.portalEnableAnimations)
        return !*sources.portalEnableAnimations;
    if (sources.gsettingsEnableAnimations && !sources.gsettingsIsDefault)
        return !*sources.gsettingsEnableAnimations;
    if (sources.xsettingsEnableAnimations)
        return !*sources.xsettingsEnableAnimations;
    if (sources.kdeAnimationDurationFactor)
        return *sources.kdeAnimationDurationFactor == 0;
    if (sources.gsettingsEnableAnimations)
        return !*sources.gsettingsEnableAnimations;
    return false;
}

std::optional<bool> portalBoolean(const QVariant& value)
{
    const QVariant inner = unwrapped(value);
    if (inner.metaType() != QMetaType::fromType<bool>())
        return std::nullopt;
    return inner.toBool();
}

std::optional<DesktopColorScheme> portalColorScheme(const QVariant& value)
{
    const QVariant inner = unwrapped(value);
    if (inner.metaType() != QMetaType::fromType<uint>() && inner.metaType() != QMetaType::fromType<int>())
        return std::nullopt;
    switch (inner.toLongLong()) {
    case 0:
        return DesktopColorScheme::noPreference;
    case 1:
        return DesktopColorScheme::dark;
    case 2:
        return DesktopColorScheme::light;
    default:
        // Values the portal may add later mean no preference we know of.
        return DesktopColorScheme::noPreference;
    }
}

std::optional<std::int32_t> xsettingsInteger(const QByteArray& settings, const QByteArray& name)
{
    // byte order, 3 unused, serial, count; then each setting: type, 1 unused, name length, the name
    // padded to 4, the serial of its last change, and its value.
    const auto* data = reinterpret_cast<const unsigned char*>(settings.constData());
    const std::size_t size = std::size_t(settings.size());
    if (size < 12)
        return std::nullopt;
    const bool bigEndian = data[0] == 1;
    const auto card32 = [&](std::size_t at) {
        const std::uint32_t b0 = data[at], b1 = data[at + 1], b2 = data[at + 2], b3 = data[at + 3];
        return bigEndian ? (b0 << 24 | b1 << 16 | b2 << 8 | b3) : (b3 << 24 | b2 << 16 | b1 << 8 | b0);
    };
    const auto card16 = [&](std::size_t at) {
        const std::uint32_t b0 = data[at], b1 = data[at + 1];
        return bigEndian ? (b0 << 8 | b1) : (b1 << 8 | b0);
    };
    const auto padded = [](std::size_t length) { return (length + 3) & ~std::size_t(3); };
    const std::uint32_t count = card32(8);
    std::size_t at = 12;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (size - at < 4)
            return std::nullopt;
        const unsigned type = data[at];
        const std::size_t nameLength = card16(at + 2);
        at += 4;
        if (size - at < padded(nameLength) + 4)
            return std::nullopt;
        const QByteArray settingName(reinterpret_cast<const char*>(data + at), qsizetype(nameLength));
        at += padded(nameLength) + 4;
        std::size_t valueLength = 0;
        switch (type) {
        case 0: // integer
            valueLength = 4;
            break;
        case 1: // string: its length, then its bytes padded to 4
            if (size - at < 4)
                return std::nullopt;
            valueLength = 4 + padded(card32(at));
            break;
        case 2: // colour: four 16-bit channels
            valueLength = 8;
            break;
        default:
            return std::nullopt;
        }
        if (size - at < valueLength)
            return std::nullopt;
        if (settingName == name)
            return type == 0 ? std::optional(std::int32_t(card32(at))) : std::nullopt;
        at += valueLength;
    }
    return std::nullopt;
}

std::optional<double> kdeAnimationDurationFactor(const QByteArray& kdeglobals)
{
    bool inKDE = false;
    std::optional<double> factor;
    for (const QByteArray& raw : kdeglobals.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            inKDE = line == "[KDE]";
            continue;
        }
        if (!inKDE || line.startsWith('#'))
            continue;
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            continue;
        QByteArray key = line.left(equals).trimmed();
        // Flags such as [$i] follow the key.
        if (const qsizetype flags = key.indexOf('['); flags >= 0)
            key = key.left(flags).trimmed();
        if (key != "AnimationDurationFactor")
            continue;
        bool ok = false;
        const double value = line.mid(equals + 1).trimmed().toDouble(&ok);
        factor = ok && std::isfinite(value) ? std::optional(value) : std::nullopt;
    }
    return factor;
}

std::shared_ptr<DesktopSettings> DesktopSettings::system()
{
    static std::weak_ptr<DesktopSettings> cache;
    if (auto settings = cache.lock())
        return settings;
    std::shared_ptr<DesktopSettings> settings = std::make_shared<SystemDesktopSettings>();
    cache = settings;
    return settings;
}

// MARK: the desktop's own settings

// GSettings through GIO, opened on first use: only where the desktop's schema is installed.
struct SystemDesktopSettings::GSettingsReader {
    using LookupSource = void* (*)();
    using Lookup = void* (*)(void*, const char*, int);
    using HasKey = int (*)(void*, const char*);
    using SchemaUnref = void (*)(void*);
    using New = void* (*)(const char*);
    using GetBoolean = int (*)(void*, const char*);
    using GetUserValue = void* (*)(void*, const char*);
    using VariantUnref = void (*)(void*);
    using Connect = unsigned long (*)(void*, const char*, void (*)(), void*, void (*)(void*, void*), int);
    using Unref = void (*)(void*);

    GetBoolean getBoolean = nullptr;
    GetUserValue getUserValue = nullptr;
    VariantUnref variantUnref = nullptr;
    Unref unref = nullptr;
    void* settings = nullptr;

    static void changed(void*, const char*, void* self)
    {
        static_cast<SystemDesktopSettings*>(self)->readGSettings();
    }

    explicit GSettingsReader(SystemDesktopSettings* owner)
    {
        void* library = dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        LookupSource defaultSource = nullptr;
        Lookup lookup = nullptr;
        HasKey hasKey = nullptr;
        SchemaUnref schemaUnref = nullptr;
        New create = nullptr;
        Connect connect = nullptr;
        if (!library || !resolveLibraryFunction(library, "g_settings_schema_source_get_default", defaultSource)
            || !resolveLibraryFunction(library, "g_settings_schema_source_lookup", lookup)
            || !resolveLibraryFunction(library, "g_settings_schema_has_key", hasKey)
            || !resolveLibraryFunction(library, "g_settings_schema_unref", schemaUnref)
            || !resolveLibraryFunction(library, "g_settings_new", create)
            || !resolveLibraryFunction(library, "g_settings_get_boolean", getBoolean)
            || !resolveLibraryFunction(library, "g_settings_get_user_value", getUserValue)
            || !resolveLibraryFunction(library, "g_variant_unref", variantUnref)
            || !resolveLibraryFunction(library, "g_signal_connect_data", connect)
            || !resolveLibraryFunction(library, "g_object_unref", unref))
            return;
        // g_settings_new aborts for a schema that is not installed.
        void* source = defaultSource();
        void* schema = source ? lookup(source, "org.gnome.desktop.interface", 1) : nullptr;
        if (!schema)
            return;
        const bool known = hasKey(schema, "enable-animations");
        schemaUnref(schema);
        if (!known)
            return;
        settings = create("org.gnome.desktop.interface");
        if (settings) {
            connect(settings, "changed::enable-animations", reinterpret_cast<void (*)()>(&changed), owner, nullptr,
                    0);
            outliveSessionBus(library);
        }
    }

    // dconf follows changes over GIO's shared session-bus connection, which ends the program with
    // SIGTERM once the bus goes away (a restart of the user's session bus): told to stay instead.
    // Asked without waiting, as the connection may still be on its way; its answer comes on this
    // thread's GLib main context, which Qt's event loop runs.
    static void outliveSessionBus(void* library)
    {
        using BusGet = void (*)(int busType, void* cancellable, void (*ready)(void*, void*, void*), void* data);
        BusGet busGet = nullptr;
        if (!resolveLibraryFunction(library, "g_bus_get", busGet))
            return;
        constexpr int sessionBus = 2; // G_BUS_TYPE_SESSION
        busGet(sessionBus, nullptr, &sessionBusReady, library);
    }
    static void sessionBusReady(void*, void* result, void* library)
    {
        using BusGetFinish = void* (*)(void* result, void** error);
        using SetExitOnClose = void (*)(void* connection, int exitOnClose);
        using ErrorFree = void (*)(void* error);
        BusGetFinish finish = nullptr;
        SetExitOnClose setExitOnClose = nullptr;
        ErrorFree errorFree = nullptr;
        if (!resolveLibraryFunction(library, "g_bus_get_finish", finish)
            || !resolveLibraryFunction(library, "g_dbus_connection_set_exit_on_close", setExitOnClose)
            || !resolveLibraryFunction(library, "g_error_free", errorFree))
            return;
        void* error = nullptr;
        // Never let go: GIO shares its connection only while someone holds it, and dconf, asking
        // after us, would otherwise get one made anew, set to end the program again.
        if (void* bus = finish(result, &error))
            setExitOnClose(bus, 0);
        if (error)
            errorFree(error);
    }
    ~GSettingsReader()
    {
        if (settings)
            unref(settings);
    }
    std::optional<bool> enableAnimations() const
    {
        return settings ? std::optional(getBoolean(settings, "enable-animations") != 0) : std::nullopt;
    }
    // Nobody set the key: its value is the schema's default (or the distribution's).
    bool isDefault() const
    {
        void* value = settings ? getUserValue(settings, "enable-animations") : nullptr;
        if (value)
            variantUnref(value);
        return !value;
    }
};

SystemDesktopSettings::SystemDesktopSettings(QObject* parent) : DesktopSettings(parent)
{
    // Once the event loop runs: the session bus may still be connecting, and its answers come later
    // anyway. The X server's and KDE's answers change nothing the launch draws (the toolbar's first
    // showing is never animated), so the toolbar does not wait for their round trips either.
    QMetaObject::invokeMethod(
        this,
        [this] {
            followXSettings();
            followKdeglobals();
            followPortal();
        },
        Qt::QueuedConnection);
}

SystemDesktopSettings::~SystemDesktopSettings()
{
    if (m_filtering && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool SystemDesktopSettings::reducesMotion() const
{
    return m_reducesMotion;
}

DesktopColorScheme SystemDesktopSettings::colorScheme() const
{
    return m_colorScheme;
}

void SystemDesktopSettings::setSources(const MotionSettingSources& sources)
{
    m_sources = sources;
    const bool reduces = quorvel::reducesMotion(m_sources);
    if (reduces == m_reducesMotion)
        return;
    m_reducesMotion = reduces;
    emit reducesMotionChanged();
}

void SystemDesktopSettings::setColorScheme(DesktopColorScheme scheme)
{
    if (scheme == m_colorScheme)
        return;
    m_colorScheme = scheme;
    emit colorSchemeChanged();
}

void SystemDesktopSettings::takePortalValue(const QString& nameSpace, const QString& key, const QVariant& value)
{
    if (nameSpace == interfaceNamespace && key == animationsKey) {
        MotionSettingSources sources = m_sources;
        sources.portalEnableAnimations = portalBoolean(value);
        setSources(sources);
    } else if (nameSpace == appearanceNamespace && key == colorSchemeKey) {
        setColorScheme(portalColorScheme(value).value_or(DesktopColorScheme::noPreference));
    }
}

void SystemDesktopSettings::followPortal()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // QtDBus looks a slot's parameter types up by name, which Qt knows for QDBusVariant only once the
    // type has been registered: before any variant has crossed the bus, the connection would fail.
    qRegisterMetaType<QDBusVariant>();
    // From whichever connection holds the portal's object: matching its well-known name needs
    // the owner looked up first, and a change can come before that answer.
    bus.connect(QString(), portalPath, portalInterface, QStringLiteral("SettingChanged"), this,
                SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
    readPortal(interfaceNamespace, animationsKey);
    readPortal(appearanceNamespace, colorSchemeKey);
}

void SystemDesktopSettings::readPortal(const QString& nameSpace, const QString& key, bool legacy)
{
    // ReadOne answers the value itself; portals older than it have only Read.
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, portalInterface,
                                                       legacy ? QStringLiteral("Read") : QStringLiteral("ReadOne"));
    call << nameSpace << key;
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, nameSpace, key, legacy](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                const QDBusPendingReply<QDBusVariant> reply = *finished;
                if (!reply.isError()) {
                    takePortalValue(nameSpace, key, QVariant::fromValue(reply.value()));
                    return;
                }
                // A portal that has the setting but not ReadOne; one without the setting says so.
                const bool notFound = reply.error().name() == QLatin1String("org.freedesktop.portal.Error.NotFound");
                const bool noPortal = reply.error().type() == QDBusError::ServiceUnknown;
                if (!legacy && !notFound && !noPortal)
                    readPortal(nameSpace, key, true);
                else if (nameSpace == interfaceNamespace && key == animationsKey)
                    followGSettings();
            });
}

void SystemDesktopSettings::portalSettingChanged(const QString& nameSpace, const QString& key,
                                                 const QDBusVariant& value)
{
    takePortalValue(nameSpace, key, QVariant::fromValue(value));
}

void SystemDesktopSettings::followGSettings()
{
    // Only without a portal, and only on a session bus: GSettings follows changes over it and
    // would otherwise start a bus of its own.
    if (m_gsettings)
        return;
    m_gsettings = std::make_unique<GSettingsReader>(this);
    readGSettings();
}

void SystemDesktopSettings::readGSettings()
{
    MotionSettingSources sources = m_sources;
    sources.gsettingsEnableAnimations = m_gsettings ? m_gsettings->enableAnimations() : std::nullopt;
    sources.gsettingsIsDefault = m_gsettings && m_gsettings->isDefault();
    setSources(sources);
}

void SystemDesktopSettings::followXSettings()
{
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = application ? application->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    m_xcb = connection;
    const auto intern = [connection](const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return atom;
    };
    const xcb_atom_t selection = intern("_XSETTINGS_S0");
    m_xsettingsAtom = intern("_XSETTINGS_SETTINGS");
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    m_xsettingsOwner = owner ? owner->owner : xcb_window_t(XCB_WINDOW_NONE);
    std::free(owner);
    if (m_xsettingsOwner == XCB_WINDOW_NONE)
        return;
    // The manager tells of each change through its window's property.
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, m_xsettingsOwner, XCB_CW_EVENT_MASK, &mask);
    QCoreApplication::instance()->installNativeEventFilter(this);
    m_filtering = true;
    readXSettings();
}

void SystemDesktopSettings::readXSettings()
{
    auto* connection = static_cast<xcb_connection_t*>(m_xcb);
    std::optional<bool> enabled;
    if (connection && m_xsettingsOwner != XCB_WINDOW_NONE) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection,
            xcb_get_property(connection, 0, m_xsettingsOwner, m_xsettingsAtom, m_xsettingsAtom, 0, 0x4000),
            nullptr);
        if (reply && reply->format == 8) {
            const QByteArray data(static_cast<const char*>(xcb_get_property_value(reply)),
                                  xcb_get_property_value_length(reply));
            if (const auto value = xsettingsInteger(data, "Gtk/EnableAnimations"))
                enabled = *value != 0;
        }
        std::free(reply);
    }
    MotionSettingSources sources = m_sources;
    sources.xsettingsEnableAnimations = enabled;
    setSources(sources);
}

bool SystemDesktopSettings::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t" || m_xsettingsOwner == XCB_WINDOW_NONE)
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & ~0x80) {
    case XCB_PROPERTY_NOTIFY: {
        const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (notify->window == m_xsettingsOwner && notify->atom == m_xsettingsAtom)
            QMetaObject::invokeMethod(this, &SystemDesktopSettings::readXSettings, Qt::QueuedConnection);
        break;
    }
    case XCB_DESTROY_NOTIFY:
        if (reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window == m_xsettingsOwner) {
            m_xsettingsOwner = XCB_WINDOW_NONE;
            QMetaObject::invokeMethod(this, &SystemDesktopSettings::readXSettings, Qt::QueuedConnection);
        }
        break;
    default:
        break;
    }
    return false;
}

void SystemDesktopSettings::followKdeglobals()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (folder.isEmpty())
        return;
    m_kdeglobals = folder + QStringLiteral("/kdeglobals");
    m_kdeWatcher = new QFileSystemWatcher(this);
    connect(m_kdeWatcher, &QFileSystemWatcher::fileChanged, this, &SystemDesktopSettings::readKdeglobalsInBackground);
    readKdeglobalsInBackground();
}

void SystemDesktopSettings::readKdeglobalsInBackground()
{
    // KDE writes the file anew, which ends a watch on the old one.
    if (QFile::exists(m_kdeglobals) && !m_kdeWatcher->files().contains(m_kdeglobals))
        m_kdeWatcher->addPath(m_kdeglobals);
    QPointer<SystemDesktopSettings> self(this);
    QThreadPool::globalInstance()->start([self, path = m_kdeglobals] {
        const auto contents = readKdeglobals(path);
        const std::optional<double> factor = contents ? kdeAnimationDurationFactor(*contents) : std::nullopt;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, factor] {
                if (!self)
                    return;
                MotionSettingSources sources = self->m_sources;
                sources.kdeAnimationDurationFactor = factor;
                self->setSources(sources);
            },
            Qt::QueuedConnection);
    });
}

} // namespace quorvel

#include "moc_DesktopSettings.cpp"

// SystemDesktopSettings.h has no source file of its own.
#include "moc_SystemDesktopSettings.cpp"
