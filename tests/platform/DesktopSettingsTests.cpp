// The desktop's animation and colour-scheme settings: which place decides, what each place's data
// says, and the settings portal followed over a private session bus.
#include "RunEventsUntil.h"
#include "TestSupport.h"

#include "platform/DesktopSettings.h"
#include "platform/SystemDesktopSettings.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <dlfcn.h>

#include <initializer_list>
#include <string>

namespace {

using quorvel::DesktopColorScheme;

// The settings portal of a GNOME desktop: ReadOne, and an error for a setting it lacks.
class FakeSettingsPortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // Animations off and the light scheme both differ from what a new settings object reports, so
    // a test can tell the portal's answer from no answer at all.
    bool enableAnimations = false;
    uint colorScheme = 2;

signals:
    // A test emits this itself, and ExportAllSignals in publish() carries it onto the bus.
    // Emitting it leaves enableAnimations and colorScheme as they were, so ReadOne goes on giving
    // the old values.
    void SettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

public slots:
    QDBusVariant ReadOne(const QString& nameSpace, const QString& key)
    {
        if (nameSpace == "org.gnome.desktop.interface" && key == "enable-animations")
            return QDBusVariant(enableAnimations);
        if (nameSpace == "org.freedesktop.appearance" && key == "color-scheme")
            return QDBusVariant(colorScheme);
        // Available through QDBusContext while a call from the bus is handled. Once the error is
        // sent, Qt D-Bus ignores what the slot returns, so the empty variant below only satisfies
        // the signature.
        sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("Requested setting not found"));
        return {};
    }
};

// A portal from before ReadOne: Read wraps the value in a second variant.
class OlderSettingsPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public slots:
    // With no ReadOne slot here, a call to that method fails and the reader has to turn to Read.
    // The key is ignored: the interface namespace answers animations off, and any other namespace
    // answers scheme 1, dark.
    QDBusVariant Read(const QString& nameSpace, const QString&)
    {
        // The inner QDBusVariant must go through QVariant::fromValue to stay a variant of its own;
        // passing the boolean directly would give the single wrapping of ReadOne.
        if (nameSpace == "org.gnome.desktop.interface")
            return QDBusVariant(QVariant::fromValue(QDBusVariant(false)));
        return QDBusVariant(QVariant::fromValue(QDBusVariant(uint(1))));
    }
};

// A session bus of the suite's own: the process connects to its session bus once, so every case
// talks to the same daemon, and each publishes its portal on a connection of its own.
class SettingsPortalTest : public ::testing::Test {
protected:
    // Null means that dbus-daemon was not found, and the cases are skipped. Non-null with an empty
    // address means that it was found but did not come up, and the cases fail.
    static inline QProcess* daemon = nullptr;
    static inline QString address;

    // Leaves one of three states for SetUp to tell apart: no daemon, a daemon without an address,
    // or both. Failures only return early here, and SetUp reports them for each case.
    static void SetUpTestSuite()
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (program.isEmpty())
            return;
        daemon = new QProcess;
        // Without forking, the daemon stays the direct child of this QProcess, so terminate()
        // reaches it. Its address is printed on standard output, where readLine() picks it up.
        daemon->start(program, {"--session", "--nofork", "--print-address=1"});
        // A complete line is awaited, not just any output, so that readLine() cannot return half
        // an address.
        if (!daemon->waitForStarted() || !quorvel::test::runEventsUntil([&] { return daemon->canReadLine(); }))
            return;
        address = QString::fromUtf8(daemon->readLine()).trimmed();
        // Before anything in this process asks for the session bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    }

    // The process is waited for before its QProcess is deleted. Both statics are then reset,
    // because the other suite is an alias of this same class and starts its own daemon through
    // them.
    static void TearDownTestSuite()
    {
        if (daemon && daemon->state() != QProcess::NotRunning) {
            daemon->terminate();
            daemon->waitForFinished();
        }
        delete daemon;
        daemon = nullptr;
        address.clear();
    }

    void SetUp() override
    {
        // A missing program is a matter of the machine and skips the case, whereas a program that
        // is there but gave no address is a failure.
        if (!daemon)
            GTEST_SKIP() << "dbus-daemon is not installed";
        ASSERT_FALSE(address.isEmpty()) << "dbus-daemon did not start";
    }

    void TearDown() override
    {
        // The next case's portal takes the name once this one has let it go.
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
        // GoogleTest runs TearDown even after SetUp has skipped or failed, so there may be no bus
        // to ask.
        if (!address.isEmpty()) {
            // The portal's own connection is closed by now, so a second one asks the daemon. The
            // daemon drops the name when it notices the disconnect, which may be a little later,
            // hence the wait.
            QDBusConnection watcher = QDBusConnection::connectToBus(address, QStringLiteral("watcher"));
            EXPECT_TRUE(quorvel::test::runEventsUntil([&] {
                return !watcher.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.portal.Desktop"));
            })) << "the portal's name stayed taken";
            QDBusConnection::disconnectFromBus(QStringLiteral("watcher"));
        }
    }

    // The object is registered before the name is claimed, so whoever sees the name also finds the
    // object. A failed ASSERT returns from this function only, which is why callers check
    // HasFatalFailure() next. Qt keeps the connection under the name "portal" until TearDown
    // disconnects it.
    void publish(QObject* portal)
    {
        QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("portal"));
        ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), portal,
                                       QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
        ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    }
};

// GIO reads its settings backend once a process: a suite, and so a process, of its own.
using GSettingsWithoutPortalTest = SettingsPortalTest;

// XSETTINGS data as a manager writes it: (type, name, value) with the value's own bytes.
struct Setting {
    int type; // 0 integer, 1 string, 2 colour
    QByteArray name;
    // Appended exactly as given, so it must already carry its padding and, for a string, its
    // length.
    QByteArray value;
};

// Byte i of the value, counted from the least significant, goes to place i or 3 - i. For example 7
// becomes 07 00 00 00, or 00 00 00 07 when bigEndian is set.
QByteArray card32(std::uint32_t value, bool bigEndian)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[bigEndian ? 3 - i : i] = char((value >> (8 * i)) & 0xff);
    return bytes;
}

// Builds a twelve-byte header, whose last four bytes count the settings, and then the settings in
// the order given. The bigEndian flag covers the header, name lengths and serials but not the
// values: a caller has to encode those in the same order.
QByteArray xsettings(std::initializer_list<Setting> settings, bool bigEndian = false)
{
    QByteArray data;
    data += char(bigEndian ? 1 : 0);
    data += QByteArray(3, '\0');
    data += card32(7, bigEndian);
    data += card32(std::uint32_t(settings.size()), bigEndian);
    for (const Setting& s : settings) {
        data += char(s.type);
        data += '\0';
        // The length is that of the name without its padding, in two bytes that follow the data's
        // byte order.
        const auto length = std::uint16_t(s.name.size());
        data += bigEndian ? char(length >> 8) : char(length & 0xff);
        data += bigEndian ? char(length & 0xff) : char(length >> 8);
        data += s.name;
        // Fills the name up to a multiple of four. "Net/ThemeName" has 13 bytes and gets 3 more;
        // "Gtk/EnableAnimations" has 20, and the outer % 4 turns its 4 into 0.
        data += QByteArray((4 - s.name.size() % 4) % 4, '\0');
        data += card32(3, bigEndian); // serial
        data += s.value;
    }
    return data;
}

// The cast keeps the bit pattern of a negative number. The flag must match the one given to
// xsettings().
QByteArray integer(std::int32_t value, bool bigEndian = false)
{
    return card32(std::uint32_t(value), bigEndian);
}

// Writes the length without padding, then the bytes, then the padding: "0" becomes 4 + 1 + 3 = 8
// bytes. The length is always least significant byte first, so this fits only data built without
// bigEndian.
QByteArray text(const QByteArray& value)
{
    return card32(std::uint32_t(value.size()), false) + value + QByteArray((4 - value.size() % 4) % 4, '\0');
}

} // namespace

// Pure decision logic, with no bus or files involved.
TEST(DesktopSettingsTest, theFirstPlaceThatSaysAnythingDecidesWhetherMotionIsReduced)
{
    using quorvel::MotionSettingSources;
    struct Case {
        const char* name;
        // Filled by position: portal, GSettings, XSETTINGS, KDE's factor, and whether the
        // GSettings value is only a default. The first three say whether animations are on, so
        // false there means reduced motion. An empty {} means that the place said nothing.
        MotionSettingSources sources;
        bool reduces;
    };
    // The order is portal, GSettings, XSETTINGS, KDE, but a GSettings default drops to the end. In
    // {{}, true, {}, 0.0, true} GSettings says on merely by default, so KDE's factor 0 decides and
    // motion is reduced. A factor other than 0, such as 2.5, does not reduce it.
    const Case cases[] = {
        {"nothing said", {}, false},
        {"the portal with animations off", {false, {}, {}, {}}, true},
        {"the portal over GSettings", {true, false, {}, {}}, false},
        {"GSettings without a portal", {{}, false, true, {}}, true},
        {"GSettings over XSETTINGS", {{}, true, false, {}}, false},
        {"XSETTINGS alone", {{}, {}, false, {}}, true},
        {"XSETTINGS over KDE", {{}, {}, true, 0.0}, false},
        {"KDE's factor 0", {{}, {}, {}, 0.0}, true},
        {"KDE's slower animations", {{}, {}, {}, 2.5}, false},
        {"the portal over KDE", {false, {}, {}, 1.0}, true},
        // A GSettings key nobody set says nothing of the user's choice: any other place decides first.
        {"GSettings' default under XSETTINGS", {{}, true, false, {}, true}, true},
        {"GSettings' default under KDE's factor 0", {{}, true, {}, 0.0, true}, true},
        {"GSettings' default alone", {{}, true, {}, {}, true}, false},
        {"a distribution's default of no animations alone", {{}, false, true, {}, true}, false},
        {"a distribution's default with nothing else said", {{}, false, {}, {}, true}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(quorvel::reducesMotion(c.sources), c.reduces) << c.name;
}

TEST(DesktopSettingsTest, readsEachPlacesOwnForm)
{
    // The portal's answers, as ReadOne (one variant) and Read (two) give them.
    const QVariant twice = QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(false))));
    EXPECT_EQ(quorvel::portalBoolean(QVariant::fromValue(QDBusVariant(true))), true);
    EXPECT_EQ(quorvel::portalBoolean(twice), false);
    // QVariant would convert the text "false" to a boolean, so the reader has to check the type
    // rather than convert.
    EXPECT_EQ(quorvel::portalBoolean(QVariant::fromValue(QDBusVariant(QStringLiteral("false")))), std::nullopt);
    struct Scheme {
        QVariant value;
        std::optional<DesktopColorScheme> scheme;
    };
    // An unknown number such as 7 still counts as an answer, without a preference, while a value
    // of the wrong type counts as no answer. The light case is wrapped twice, as Read gives it.
    for (const Scheme& s : {Scheme{QVariant::fromValue(QDBusVariant(uint(0))), DesktopColorScheme::noPreference},
                            Scheme{QVariant::fromValue(QDBusVariant(uint(1))), DesktopColorScheme::dark},
                            Scheme{QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(uint(2))))),
                                   DesktopColorScheme::light},
                            Scheme{QVariant::fromValue(QDBusVariant(uint(7))), DesktopColorScheme::noPreference},
                            Scheme{QVariant::fromValue(QDBusVariant(QStringLiteral("dark"))), std::nullopt}})
        EXPECT_EQ(quorvel::portalColorScheme(s.value), s.scheme) << s.value.toString().toStdString();

    struct Data {
        const char* name;
        QByteArray data;
        std::optional<std::int32_t> value;
    };
    const QByteArray wanted = "Gtk/EnableAnimations";
    // The wanted setting comes last, so the reader must step correctly over a string with its own
    // length, a colour of eight bytes without one, and a name padded from 10 bytes to 12.
    const QByteArray full = xsettings({{1, "Net/ThemeName", text("Adwaita-dark")},
                                       {2, "Gtk/Colour", QByteArray(8, '\x7f')},
                                       {0, wanted, integer(0)}});
    // "Cut short" loses the last two bytes of the wanted value itself: the name is found but its
    // four bytes are not all there. In the big-endian case, a value read in the wrong order would
    // be 16777216 instead of 1.
    const Data data[] = {
        {"after a string and a colour", full, 0},
        {"most significant byte first", xsettings({{0, wanted, integer(1, true)}}, true), 1},
        {"held as a string", xsettings({{1, wanted, text("0")}}), std::nullopt},
        {"absent", xsettings({{0, "Net/DoubleClickTime", integer(400)}}), std::nullopt},
        {"cut short", full.left(full.size() - 2), std::nullopt},
        {"no data", QByteArray(), std::nullopt},
    };
    for (const Data& d : data)
        EXPECT_EQ(quorvel::xsettingsInteger(d.data, wanted), d.value) << d.name;

    struct Globals {
        const char* file;
        std::optional<double> factor;
    };
    // The key counts only inside [KDE], and a suffix such as [$i] does not hide it. Text that is
    // no number must give nothing rather than 0, since 0 would mean reduced motion.
    for (const Globals& g : {Globals{"[General]\nColorScheme=Breeze\n\n[KDE]\nAnimationDurationFactor=0\n", 0.0},
                             Globals{"[KDE]\nAnimationDurationFactor[$i]=0.5\n", 0.5},
                             Globals{"[General]\nAnimationDurationFactor=0\n[KDE]\nSingleClick=false\n", std::nullopt},
                             Globals{"[KDE]\nAnimationDurationFactor=slow\n", std::nullopt},
                             Globals{"", std::nullopt}})
        EXPECT_EQ(quorvel::kdeAnimationDurationFactor(g.file), g.factor) << g.file;
}

// Each save replaces the file, so a watch tied to the first file alone would miss later ones. The
// third write shows that following goes on after a replacement has been noticed.
TEST(DesktopSettingsTest, followsKdesAnimationFactorAsTheFileIsWrittenAnew)
{
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    // qgetenv returns an empty array for an unset variable as well as for an empty one, so this is
    // noted separately to restore the right state.
    const bool wasSet = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    // Runs on every way out, including a failed ASSERT. Being declared before the settings object,
    // it puts the variable back only after that object is gone.
    const auto restore = qScopeGuard([&] {
        if (wasSet)
            qputenv("XDG_CONFIG_HOME", saved);
        else
            qunsetenv("XDG_CONFIG_HOME");
    });
    const QString path = config.filePath(QStringLiteral("kdeglobals"));
    // As KDE saves it: a new file put in the old one's place.
    const auto write = [&](const QByteArray& contents) {
        // The bytes go to a temporary file that commit() renames over the target, so a reader sees
        // the old contents or the new, never a part.
        QSaveFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size() && file.commit();
    };
    ASSERT_TRUE(write("[KDE]\nAnimationDurationFactor=0\n"));

    quorvel::SystemDesktopSettings settings;
    // An empty optional does not equal 0.0, so this ends only when the file has really been read.
    WAIT_UNTIL(settings.sources().kdeAnimationDurationFactor == 0.0);
    ASSERT_TRUE(write("[General]\nColorScheme=Breeze\n[KDE]\nAnimationDurationFactor=2\n"));
    WAIT_UNTIL(settings.sources().kdeAnimationDurationFactor == 2.0);
    ASSERT_TRUE(write("[KDE]\nAnimationDurationFactor=0.5\n"));
    WAIT_UNTIL(settings.sources().kdeAnimationDurationFactor == 0.5);
}

TEST_F(SettingsPortalTest, readsThePortalsAnimationsAndColourScheme)
{
    FakeSettingsPortal portal;
    publish(&portal);
    if (HasFatalFailure())
        return;
    quorvel::SystemDesktopSettings settings;
    int motionChanges = 0;
    int schemeChanges = 0;
    // Connected after construction, so the counts below hold only if the portal's answers arrive
    // later, through the event loop.
    QObject::connect(&settings, &quorvel::DesktopSettings::reducesMotionChanged, [&] { ++motionChanges; });
    QObject::connect(&settings, &quorvel::DesktopSettings::colorSchemeChanged, [&] { ++schemeChanges; });
    ASSERT_TRUE(quorvel::test::eventually(
        [&] { return settings.reducesMotion() && settings.colorScheme() == DesktopColorScheme::light; },
        "the portal's settings"));
    // Shows that the portal gave the answer, and not another place that also has animations off.
    EXPECT_EQ(settings.sources().portalEnableAnimations, false);
    EXPECT_EQ(motionChanges, 1);
    EXPECT_EQ(schemeChanges, 1);
}

TEST_F(SettingsPortalTest, followsThePortalsChanges)
{
    FakeSettingsPortal portal;
    publish(&portal);
    if (HasFatalFailure())
        return;
    quorvel::SystemDesktopSettings settings;
    ASSERT_TRUE(quorvel::test::eventually(
        [&] { return settings.reducesMotion() && settings.colorScheme() == DesktopColorScheme::light; },
        "the portal's settings"));

    // The portal's own field still says false, so the settings must take the new value from the
    // signal: asking again would keep motion reduced.
    emit portal.SettingChanged(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"),
                               QDBusVariant(true));
    EXPECT_TRUE(quorvel::test::eventually([&] { return !settings.reducesMotion(); }, "animations turned on"));
    // A key of the same name in another namespace is not the one; the signals arrive in order.
    emit portal.SettingChanged(QStringLiteral("org.gnome.desktop.sound"), QStringLiteral("enable-animations"),
                               QDBusVariant(false));
    emit portal.SettingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                               QDBusVariant(uint(1)));
    EXPECT_TRUE(quorvel::test::eventually([&] { return settings.colorScheme() == DesktopColorScheme::dark; },
                                          "the dark scheme"));
    // Needs no wait of its own. The sound signal was sent before the dark scheme, so once the
    // scheme has arrived the sound signal has been dealt with and can be seen to have changed
    // nothing.
    EXPECT_FALSE(settings.reducesMotion());
}

// Both values come wrapped twice and only through Read, so this covers the fallback call and the
// unwrapping together.
TEST_F(SettingsPortalTest, asksAnOlderPortalWithRead)
{
    OlderSettingsPortal portal;
    publish(&portal);
    if (HasFatalFailure())
        return;
    quorvel::SystemDesktopSettings settings;
    EXPECT_TRUE(quorvel::test::eventually(
        [&] { return settings.reducesMotion() && settings.colorScheme() == DesktopColorScheme::dark; },
        "the older portal's settings"));
}

// GSettings without a portal (XFCE and MATE run this way): a key nobody set is told from one the user
// set, through the keyfile backend in a private configuration folder.
// Whether GIO's shared session-bus connection is told to stay when the bus goes away (GIO ends the
// process with SIGTERM otherwise): the reader asks once the connection is made, without waiting,
// and the answer comes on the event loop.
bool gioStaysWhenTheSessionBusGoes()
{
    // RTLD_NOLOAD gives a handle only if the library is already in the process. A null handle
    // therefore means that the settings object never loaded GIO, and the check fails rather than
    // load it here.
    void* gio = dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (!gio)
        return false;
    // The functions are looked up by name, with plain pointers and ints standing for GLib's types,
    // so the test needs no GIO headers. g_object_unref is found through the same handle because
    // dlsym also searches a library's dependencies.
    const auto busGetSync = reinterpret_cast<void* (*)(int, void*, void**)>(dlsym(gio, "g_bus_get_sync"));
    const auto exitsOnClose = reinterpret_cast<int (*)(void*)>(dlsym(gio, "g_dbus_connection_get_exit_on_close"));
    const auto unref = reinterpret_cast<void (*)(void*)>(dlsym(gio, "g_object_unref"));
    if (!busGetSync || !exitsOnClose || !unref)
        return false;
    void* error = nullptr;
    void* bus = busGetSync(2 /* G_BUS_TYPE_SESSION */, nullptr, &error); // the shared one, made already
    if (!bus)
        return false;
    const bool stays = quorvel::test::runEventsUntil([&] { return exitsOnClose(bus) == 0; });
    // g_bus_get_sync hands the caller a reference of its own, which is given back here.
    unref(bus);
    dlclose(gio);
    return stays;
}

TEST_F(GSettingsWithoutPortalTest, tellsGSettingsDefaultFromTheUsersChoice)
{
    const QString compiler = QStandardPaths::findExecutable(QStringLiteral("glib-compile-schemas"));
    if (compiler.isEmpty())
        GTEST_SKIP() << "glib-compile-schemas is not installed";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The desktop's schema, cut to the one key.
    QFile schema(folder.filePath(QStringLiteral("org.gnome.desktop.interface.gschema.xml")));
    ASSERT_TRUE(schema.open(QIODevice::WriteOnly));
    // The default is true, so the false written later can only be the user's choice.
    schema.write("<schemalist><schema id='org.gnome.desktop.interface' path='/org/gnome/desktop/interface/'>"
                 "<key name='enable-animations' type='b'><default>true</default></key></schema></schemalist>");
    schema.close();
    // The compiler reads the file from disk, so the schema has to be closed first. Its output
    // lands in the same folder, where GSETTINGS_SCHEMA_DIR points below.
    ASSERT_EQ(QProcess::execute(compiler, {folder.path()}), 0);
    const QString config = folder.filePath(QStringLiteral("config"));
    ASSERT_TRUE(QDir().mkpath(config + QStringLiteral("/glib-2.0/settings")));
    // Before GIO is first loaded, which reads them once.
    qputenv("GSETTINGS_SCHEMA_DIR", QFile::encodeName(folder.path()));
    qputenv("GSETTINGS_BACKEND", "keyfile");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    // This folder is never made, so configuration found through this variable cannot add to the
    // answers.
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(folder.filePath(QStringLiteral("none"))));

    quorvel::SystemDesktopSettings settings;
    // No keyfile exists yet, so true comes from the schema and must be marked as a default.
    WAIT_UNTIL(settings.sources().gsettingsEnableAnimations == true);
    EXPECT_TRUE(settings.sources().gsettingsIsDefault);
    EXPECT_FALSE(settings.reducesMotion());

    // The keyfile backend looks for this file below XDG_CONFIG_HOME. Its group is the schema's
    // path without the outer slashes.
    QSaveFile keyfile(config + QStringLiteral("/glib-2.0/settings/keyfile"));
    ASSERT_TRUE(keyfile.open(QIODevice::WriteOnly));
    keyfile.write("[org/gnome/desktop/interface]\nenable-animations=false\n");
    ASSERT_TRUE(keyfile.commit());
    WAIT_UNTIL(settings.reducesMotion());
    // With the mark gone, the user's false counts as a choice and reduces motion, whereas a
    // default of false would yield to any other place.
    EXPECT_FALSE(settings.sources().gsettingsIsDefault);
    // The suite's bus goes away once the case ends.
    EXPECT_TRUE(gioStaysWhenTheSessionBusGoes()) << "the end of the session bus would end the program";
}

#include "DesktopSettingsTests.moc"
