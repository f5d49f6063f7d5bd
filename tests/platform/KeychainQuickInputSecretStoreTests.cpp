// Quick Input's secret store on a real Secret Service: gnome-keyring on a session bus of the test's
// own, with a login keyring unlocked by an empty password in a temporary home, so that nothing
// reaches the user's own keyring, and locking it at the end touches no other test.

#include "RunEventsUntil.h"
#include "TestSupport.h"

#include "platform/KeychainQuickInputSecretStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QUuid>

#include <cstdio>

#undef signals
#include <libsecret/secret.h>

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using Error = QuickInputSecretError;
const std::expected<void, Error> Succeeded;

// The store's items as another program sees them: found by the same two attributes.
const SecretSchema& itemSchema()
{
    static const SecretSchema schema = {
        "me.brandelmoxtrine.Quorvel.QuickInput",
        SECRET_SCHEMA_NONE,
        {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
         {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return schema;
}

struct Item {
    QString label;
    QString secret;
};

// Every item of the service and account.
std::vector<Item> items(const QString& service, const QString& account)
{
    const QByteArray serviceBytes = service.toUtf8();
    const QByteArray accountBytes = account.toUtf8();
    GError* error = nullptr;
    GList* found = secret_password_search_sync(
        &itemSchema(), SecretSearchFlags(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS), nullptr,
        &error, "service", serviceBytes.constData(), "account", accountBytes.constData(), nullptr);
    std::vector<Item> result;
    if (error) {
        ADD_FAILURE() << error->message;
        g_error_free(error);
        return result;
    }
    for (GList* entry = found; entry; entry = entry->next) {
        auto* retrievable = static_cast<SecretRetrievable*>(entry->data);
        gchar* label = secret_retrievable_get_label(retrievable);
        SecretValue* value = secret_retrievable_retrieve_secret_sync(retrievable, nullptr, nullptr);
        gsize length = 0;
        const gchar* bytes = value ? secret_value_get(value, &length) : "";
        result.push_back({QString::fromUtf8(label), QString::fromUtf8(bytes, qsizetype(length))});
        if (value)
            secret_value_unref(value);
        g_free(label);
    }
    g_list_free_full(found, g_object_unref);
    return result;
}

// One bus for the whole process: the Secret Service library keeps the first connection it makes.
class KeychainSecretStoreTest : public testing::Test {
protected:
    // The keyring's sockets go in its runtime folder below this home: a short path wherever TMPDIR is.
    static inline std::unique_ptr<test::SocketTempDir> homeFolder;
    static inline std::unique_ptr<QProcess> busProcess;
    static inline QString skipReason;

    static void SetUpTestSuite()
    {
        homeFolder = std::make_unique<test::SocketTempDir>();
        busProcess = std::make_unique<QProcess>();
        skipReason = startKeyring(*homeFolder, *busProcess);
    }

    static void TearDownTestSuite()
    {
        // The keyring daemon ends with its bus.
        if (busProcess && busProcess->state() != QProcess::NotRunning) {
            busProcess->terminate();
            busProcess->waitForFinished();
        }
        busProcess.reset();
        homeFolder.reset();
    }

    void SetUp() override
    {
        // scripts/test installs and runs everything this needs: there, a missing keyring is a fault.
        if (!skipReason.isEmpty() && qEnvironmentVariableIsSet("QUORVEL_REQUIRE_SECRET_SERVICE"))
            FAIL() << skipReason.toStdString();
        if (!skipReason.isEmpty())
            GTEST_SKIP() << skipReason.toStdString();
    }

    // Nothing when the keyring runs; else why not.
    static QString startKeyring(const test::TempDir& home, QProcess& bus)
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        const QString keyring = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
        if (daemon.isEmpty() || keyring.isEmpty())
            return QStringLiteral("dbus-daemon or gnome-keyring-daemon is not installed");

        // Whatever the bus starts on demand gets the temporary home too.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath("data"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath("config"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath("cache"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath("runtime"));
        environment.remove(QStringLiteral("GNOME_KEYRING_CONTROL"));
        QDir().mkpath(home.filePath("runtime"));
        QFile::setPermissions(home.filePath("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                            | QFileDevice::ExeOwner);
        bus.setProcessEnvironment(environment);
        bus.start(daemon, {"--session", "--nofork", "--print-address=1"});
        if (!bus.waitForStarted() || !test::runEventsUntil([&] { return bus.canReadLine(); }))
            return QStringLiteral("the session bus did not start");
        const QString address = QString::fromUtf8(bus.readLine()).trimmed();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);

        // Returns once the daemon runs, with the login keyring made and unlocked.
        QProcess unlock;
        unlock.setProcessEnvironment(environment);
        unlock.start(keyring, {"--unlock", "--components=secrets"});
        if (!unlock.waitForStarted())
            return QStringLiteral("gnome-keyring-daemon did not start");
        unlock.write("\n");
        unlock.closeWriteChannel();
        if (!unlock.waitForFinished(test::hangDeadlineMs()) || unlock.exitCode() != 0)
            return QStringLiteral("gnome-keyring-daemon failed: ") + QString::fromUtf8(unlock.readAllStandardError());

        // Before anything in this process asks for the session bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
        return {};
    }
};

TEST_F(KeychainSecretStoreTest, SaveTwiceReadDeleteDeleteAgainThenALockedKeyring)
{
    // A service of this run's own, so items of another run never count.
    const QString service = QStringLiteral("me.brandelmoxtrine.Quorvel.tests.") + QUuid::createUuid().toString(QUuid::Id128);
    const KeychainQuickInputSecretStore store(service);
    const QString account = QStringLiteral("A1B2/C3D4");

    ASSERT_EQ(store.save(QStringLiteral("first"), account), Succeeded);
    ASSERT_EQ(store.save(QStringLiteral("second \u00FC\U0001F511"), account), Succeeded);
    const std::vector<Item> stored = items(service, account);
    ASSERT_EQ(stored.size(), 1u) << "the second save replaced the first";
    EXPECT_EQ(stored[0].label, QStringLiteral("Quorvel Quick Input"));
    EXPECT_EQ(stored[0].secret, QStringLiteral("second \u00FC\U0001F511"));
    EXPECT_EQ(store.secret(account), QStringLiteral("second \u00FC\U0001F511"));

    // Another service's item under the same account is neither read nor removed.
    const KeychainQuickInputSecretStore other(service + QStringLiteral(".other"));
    ASSERT_TRUE(other.save(QStringLiteral("someone else's"), account));
    EXPECT_EQ(store.secret(account), QStringLiteral("second \u00FC\U0001F511"));

    ASSERT_EQ(store.deleteSecret(account), Succeeded);
    EXPECT_TRUE(items(service, account).empty());
    const auto missing = store.secret(account);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), Error(Error::NotFound{}));
    EXPECT_EQ(missing.error().message(), QStringLiteral("The saved secret is missing from the keyring."));
    EXPECT_EQ(store.deleteSecret(account), Succeeded) << "deleting a missing item succeeds";
    EXPECT_EQ(other.secret(account), QStringLiteral("someone else's"));

    // The whole text, a U+0000 and what follows it included; saving after a delete adds anew.
    const QString withNul = QStringLiteral("before") + QChar(0) + QStringLiteral("after");
    ASSERT_TRUE(store.save(withNul, account));
    EXPECT_EQ(store.secret(account), withNul);

    // Last, as it cannot be undone here: a locked keyring refuses with its status.
    GError* error = nullptr;
    SecretService* secretService = secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, &error);
    ASSERT_TRUE(secretService) << (error ? error->message : "");
    SecretCollection* collection =
        secret_collection_for_alias_sync(secretService, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
    ASSERT_TRUE(collection) << (error ? error->message : "");
    GList* objects = g_list_append(nullptr, collection);
    secret_service_lock_sync(secretService, objects, nullptr, nullptr, &error);
    g_list_free(objects);
    ASSERT_FALSE(error) << error->message;

    // Unlocking would need a prompt, which no one can answer here: the keyring is said to be locked,
    // whether saving or reading (where the service answers as if the item were not there).
    const auto saved = store.save(QStringLiteral("new"), account);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), Error(Error::Locked{}));
    EXPECT_EQ(saved.error().message(), QStringLiteral("The keyring is locked."));
    const auto read = store.secret(account);
    ASSERT_FALSE(read) << "a locked item is not handed out";
    EXPECT_EQ(read.error(), Error(Error::Locked{}));
    g_object_unref(collection);
    g_object_unref(secretService);
}

// A session bus of the test's own, where the services in `services` (a <servicedir> element, or
// nothing) can be started; its address, or nothing when it did not start.
QString startBus(QProcess& bus, const test::SocketTempDir& folder, const QByteArray& services = {})
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    test::writeFile(folder.filePath("bus.conf"),
                    "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                    " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                    // An abstract socket: a path below a long temporary folder is too long for one.
                    "<busconfig><type>session</type><listen>unix:abstract=quorvel-test-"
                        + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + "</listen>" + services
                        + "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                          "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
    bus.start(daemon, {"--config-file=" + folder.filePath("bus.conf"), "--nofork", "--print-address=1"});
    if (!bus.waitForStarted() || !test::runEventsUntil([&] { return bus.canReadLine(); }))
        return {};
    return QString::fromUtf8(bus.readLine()).trimmed();
}

// This test program, running only the cases of `filter`, on the bus at `address`, with `variable` set.
void startChild(QProcess& child, const QString& address, const QString& variable, const QString& filter)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    environment.insert(variable, QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
}

bool busToolsInstalled()
{
    return !QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("dbus-monitor")).isEmpty();
}

// Run by the test below in a process of its own, on a session bus where no Secret Service runs
// (the library keeps the first bus a process connects to).
TEST(KeychainWithoutSecretServiceChild, SaysThatNoKeyringIsRunning)
{
    if (!qEnvironmentVariableIsSet("QUORVEL_TEST_BUS_WITHOUT_SECRET_SERVICE"))
        GTEST_SKIP() << "run by KeychainWithoutSecretService";
    const KeychainQuickInputSecretStore store(QStringLiteral("me.brandelmoxtrine.Quorvel.tests.none"));
    const auto saved = store.save(QStringLiteral("secret"), QStringLiteral("A1B2/C3D4"));
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), Error(Error::ServiceUnavailable{}));
    EXPECT_EQ(saved.error().message(), QStringLiteral("No keyring (Secret Service) is running."));
    const auto read = store.secret(QStringLiteral("A1B2/C3D4"));
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), Error(Error::ServiceUnavailable{}));
}

// Without a keyring on the bus, whether the bus has none to start or one that never comes up (its
// service file starts a program that never takes the name, where a call would wait 25 s and time
// out), the store says that no keyring is running.
TEST(KeychainWithoutSecretService, SaysThatNoKeyringIsRunning)
{
    if (!busToolsInstalled())
        GTEST_SKIP() << "dbus-daemon or dbus-monitor is not installed";
    const QString monitor = QStandardPaths::findExecutable(QStringLiteral("dbus-monitor"));
    for (const bool startable : {false, true}) {
        SCOPED_TRACE(startable ? "a keyring that never comes up" : "nothing to start");
        // Listening in a folder short enough for its socket.
        test::SocketTempDir folder;
        QByteArray services;
        if (startable) {
            // Connected to the bus until it ends, and never the Secret Service.
            test::writeFile(folder.filePath("services/org.freedesktop.secrets.service"),
                            "[D-BUS Service]\nName=org.freedesktop.secrets\nExec=/bin/sh -c 'exec \""
                                + QFile::encodeName(monitor) + "\" --address \"$DBUS_STARTER_ADDRESS\"'\n");
            services = "<servicedir>" + QFile::encodeName(folder.filePath("services")) + "</servicedir>";
        }
        QProcess bus;
        const QString address = startBus(bus, folder, services);
        ASSERT_FALSE(address.isEmpty()) << "the session bus did not start";

        QProcess child;
        startChild(child, address, QStringLiteral("QUORVEL_TEST_BUS_WITHOUT_SECRET_SERVICE"),
                   QStringLiteral("KeychainWithoutSecretServiceChild.*"));
        EXPECT_TRUE(child.waitForFinished(test::hangDeadlineMs()));
        const QString output = QString::fromUtf8(child.readAll());
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
        child.kill();
        child.waitForFinished();
        bus.terminate();
        bus.waitForFinished();
    }
}

const char busInUse[] = "the store has used the session bus";

// Run by the test below on a session bus that goes away once the store has used it.
TEST(KeychainBusGoesAwayChild, TheStoreOutlivesItsSessionBus)
{
    if (!qEnvironmentVariableIsSet("QUORVEL_TEST_BUS_GOES_AWAY"))
        GTEST_SKIP() << "run by KeychainBusGoesAway";
    const KeychainQuickInputSecretStore store(QStringLiteral("me.brandelmoxtrine.Quorvel.tests.gone"));
    ASSERT_EQ(store.save(QStringLiteral("secret"), QStringLiteral("A1B2/C3D4")), std::unexpected(Error(Error::ServiceUnavailable{})));
    // The shared connection the store used; told of its close after GIO's own handler, which is
    // where GIO would end the process.
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    ASSERT_TRUE(bus);
    bool closed = false;
    g_signal_connect_data(bus, "closed",
                          G_CALLBACK(+[](GDBusConnection*, gboolean, GError*, gpointer flag) {
                              *static_cast<bool*>(flag) = true;
                          }),
                          &closed, nullptr, G_CONNECT_AFTER);
    std::printf("%s\n", busInUse);
    std::fflush(stdout);
    EXPECT_TRUE(test::runEventsUntil([&] { return closed; })) << "the bus did not go away";
    g_object_unref(bus);
    // With no bus at all, the store says that no keyring is running.
    EXPECT_EQ(store.secret(QStringLiteral("A1B2/C3D4")), std::unexpected(Error(Error::ServiceUnavailable{})));
}

// The user's session bus ends (it restarts, or the session ends without ending the program): the
// program, which the store connected to it, goes on and says that no keyring is running.
TEST(KeychainBusGoesAway, TheProgramOutlivesItsSessionBus)
{
    if (!busToolsInstalled())
        GTEST_SKIP() << "dbus-daemon or dbus-monitor is not installed";
    test::SocketTempDir folder;
    QProcess bus;
    const QString address = startBus(bus, folder);
    ASSERT_FALSE(address.isEmpty()) << "the session bus did not start";
    QProcess child;
    startChild(child, address, QStringLiteral("QUORVEL_TEST_BUS_GOES_AWAY"),
               QStringLiteral("KeychainBusGoesAwayChild.*"));
    QByteArray output;
    EXPECT_TRUE(test::runEventsUntil([&] {
        output += child.readAll();
        return output.contains(busInUse) || child.state() == QProcess::NotRunning;
    }));
    bus.terminate();
    bus.waitForFinished();
    EXPECT_TRUE(child.waitForFinished(test::hangDeadlineMs()));
    output += child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << "ended by a signal:\n" << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    child.kill();
    child.waitForFinished();
}

TEST(QuickInputSecretErrorTest, Messages)
{
    EXPECT_EQ(Error(Error::Keychain{-25308}).message(), QStringLiteral("The keyring refused the request (status -25308)."));
    EXPECT_EQ(Error(Error::Keychain{19}).message(), QStringLiteral("The keyring refused the request (status 19)."));
    EXPECT_EQ(Error(Error::NotFound{}).message(), QStringLiteral("The saved secret is missing from the keyring."));
    EXPECT_EQ(Error(Error::ServiceUnavailable{}).message(), QStringLiteral("No keyring (Secret Service) is running."));
    EXPECT_EQ(Error(Error::Locked{}).message(), QStringLiteral("The keyring is locked."));
}

} // namespace
} // namespace quorvel
