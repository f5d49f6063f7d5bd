#include "DemoCommand.h"

#include "AppInstaller.h"
#include "DeviceCatalog.h"
#include "FileSystem.h"
#include "PropertyList.h"

#include <QDateTime>
#include <QFile>

#include <sqlite3.h>

#include <nlohmann/json.hpp>

namespace quorvel::standin::DemoCommand {

namespace {

struct DemoDevice {
    QString udid;
    QString name;
    QString deviceType;
    QString runtime;
    bool booted;
};

const std::vector<DemoDevice>& demoDevices()
{
    static const QString type = QStringLiteral("com.apple.CoreSimulator.SimDeviceType.");
    static const QString runtime = QStringLiteral("com.apple.CoreSimulator.SimRuntime.");
    // Booted in this order, so "booted" names the iPhone 15 Pro.
    static const std::vector<DemoDevice> devices {
        {"D3A0C1E5-15F0-4C2B-9E61-0000000000A2", "iPad Air 11-inch (M2)", type + "iPad-Air-11-inch-M2",
         runtime + "iOS-18-0", true},
        {"D3A0C1E5-15F0-4C2B-9E61-0000000000A1", "iPhone 15 Pro", type + "iPhone-15-Pro", runtime + "iOS-17-5", true},
        {"D3A0C1E5-15F0-4C2B-9E61-0000000000A3", "iPhone SE (3rd generation)", type + "iPhone-SE-3rd-generation",
         runtime + "iOS-17-5", false},
    };
    return devices;
}

std::vector<AppBundleDescription> demoApps()
{
    return {
        {"com.example.Notes", "Notes", "Notes", "Notes", "2.1", "57", {"notes"},
         {{"Plain text", {"public.plain-text"}, {"txt"}}, {"Markdown", {"net.daringfireball.markdown"}, {"md"}}},
         AppIcon::notes, true},
        {"com.example.Shop", "Shop", "Shop", "Shop", "3.0", "300", {"shop", "shop-demo"},
         {{"Receipt", {"com.adobe.pdf"}, {"pdf"}}}, AppIcon::shop, true},
        {"com.example.Weather", "Weather", "Weather", "Weather", "1.4", "1.4", {"weather"},
         {{"Forecast", {"public.json"}, {}}}, AppIcon::weather, false},
    };
}

QDateTime demoDate(int daysAgo)
{
    return QDateTime(QDate(2024, 6, 3), QTime(9, 30), Qt::UTC).addDays(-daysAgo);
}

bool writeText(const QString& path, const QString& text)
{
    return FileSystem::writeAtomically(path, text.toUtf8());
}

bool fillNotes(const InstalledApp& app)
{
    const auto preferences = PropertyList::dictionary({
        {"SortOrder", PropertyList::makeString(QStringLiteral("modified"))},
        {"ShowPreviews", PropertyList::makeBool(true)},
        {"FontSize", PropertyList::makeInteger(15)},
        {"LineSpacing", PropertyList::makeReal(1.25)},
        {"LastSyncDate", PropertyList::makeDate(demoDate(1))},
        {"RecentSearches", PropertyList::makeStrings({QStringLiteral("groceries"), QStringLiteral("meeting")})},
        {"Account", PropertyList::makeDictionary({{"Name", PropertyList::makeString(QStringLiteral("Alex Example"))},
                                                  {"Plan", PropertyList::makeString(QStringLiteral("pro"))}})},
        {"DeviceToken", PropertyList::makeData(QByteArray::fromHex("00112233445566778899aabbccddeeff"))},
    });
    return preferences.writeFile(app.dataContainer + "/Library/Preferences/com.example.Notes.plist", true)
           && writeText(app.dataContainer + "/Documents/Welcome.txt",
                        QStringLiteral("Welcome to Notes.\nThis note lives in the app's Documents folder.\n"))
           && writeText(app.dataContainer + "/Documents/Ideas.md",
                        QStringLiteral("# Ideas\n\n- Try the data inspector\n- Export a note\n"));
}

bool fillWeather(const InstalledApp& app)
{
    const auto preferences = PropertyList::dictionary({
        {"Units", PropertyList::makeString(QStringLiteral("metric"))},
        {"Cities", PropertyList::makeStrings({QStringLiteral("Lisbon"), QStringLiteral("Oslo"), QStringLiteral("Tokyo")})},
        {"RefreshMinutes", PropertyList::makeInteger(30)},
        {"ShowAlerts", PropertyList::makeBool(false)},
    });
    nlohmann::ordered_json forecast;
    forecast["city"] = "Lisbon";
    forecast["updated"] = demoDate(0).toString(Qt::ISODate).toStdString();
    forecast["days"] = nlohmann::ordered_json::array({
        {{"date", "2024-06-03"}, {"high", 24.5}, {"low", 16}, {"summary", "Sunny"}},
        {{"date", "2024-06-04"}, {"high", 22}, {"low", 15.5}, {"summary", "Clouds"}},
        {{"date", "2024-06-05"}, {"high", 19}, {"low", 14}, {"summary", "Rain"}, {"alert", nullptr}},
    });
    return preferences.writeFile(app.dataContainer + "/Library/Preferences/com.example.Weather.plist", false)
           && FileSystem::writeJson(app.dataContainer + "/Documents/forecast.json", forecast);
}

bool fillShopDatabase(const QString& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    static const char* schema = R"sql(
        BEGIN;
        CREATE TABLE products (id INTEGER PRIMARY KEY, name TEXT NOT NULL, price REAL NOT NULL, stock INTEGER NOT NULL);
        CREATE TABLE orders (id INTEGER PRIMARY KEY, product_id INTEGER NOT NULL REFERENCES products(id),
                             quantity INTEGER NOT NULL, ordered_at TEXT NOT NULL, note TEXT);
        CREATE VIEW order_totals AS
            SELECT orders.id, products.name, orders.quantity * products.price AS total
            FROM orders JOIN products ON products.id = orders.product_id;
        INSERT INTO products VALUES (1, 'Espresso beans', 12.5, 40), (2, 'Pour-over kettle', 39.0, 6),
                                    (3, 'Ceramic mug', 9.95, 120), (4, 'Paper filters', 4.2, 300),
                                    (5, 'Hand grinder', 64.0, 0);
        INSERT INTO orders VALUES (1001, 1, 2, '2024-05-28T10:12:00Z', NULL),
                                  (1002, 3, 4, '2024-05-30T16:40:00Z', 'gift wrap'),
                                  (1003, 2, 1, '2024-06-01T08:05:00Z', NULL);
        CREATE TABLE stock_movements (id INTEGER PRIMARY KEY, product_id INTEGER NOT NULL, change INTEGER NOT NULL,
                                      moved_at TEXT NOT NULL);
        WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 450)
        INSERT INTO stock_movements
            SELECT i, (i % 5) + 1, CASE WHEN i % 3 = 0 THEN -(i % 7) - 1 ELSE (i % 11) + 1 END,
                   strftime('%Y-%m-%dT%H:%M:00Z', '2024-05-01', '+' || (i * 97) || ' minutes')
            FROM n;
        COMMIT;
    )sql";
    const bool ok = sqlite3_exec(db, schema, nullptr, nullptr, nullptr) == SQLITE_OK;
    return sqlite3_close(db) == SQLITE_OK && ok;
}

bool fillShop(const InstalledApp& app)
{
    const auto preferences = PropertyList::dictionary({
        {"Currency", PropertyList::makeString(QStringLiteral("EUR"))},
        {"OnboardingDone", PropertyList::makeBool(true)},
        {"CartItemCount", PropertyList::makeInteger(2)},
        {"LastOrderDate", PropertyList::makeDate(demoDate(2))},
    });
    const QString support = app.dataContainer + "/Library/Application Support";
    return preferences.writeFile(app.dataContainer + "/Library/Preferences/com.example.Shop.plist", true)
           && FileSystem::makeFolder(support) && fillShopDatabase(support + "/Shop.sqlite")
           && writeText(app.dataContainer + "/Documents/Receipts/receipt-1001.txt",
                        QStringLiteral("Order 1001\n2 × Espresso beans  25.00 EUR\n"));
}

bool fillContainer(const InstalledApp& app)
{
    if (app.bundleIdentifier == QLatin1String("com.example.Notes"))
        return fillNotes(app);
    if (app.bundleIdentifier == QLatin1String("com.example.Weather"))
        return fillWeather(app);
    return fillShop(app);
}

std::expected<DeviceRecord, SimctlFailure> layOutDevice(const StandinState& state, const DemoDevice& demo,
                                                        const QString& bundlesFolder)
{
    const AppInstaller installer(state);
    auto device = installer.createDevice(demo.udid, demo.name, *DeviceCatalog::findDeviceType(demo.deviceType),
                                         *DeviceCatalog::findRuntime(demo.runtime));
    if (!device)
        return device;
    AppRegistry registry = state.registry(*device);
    for (const AppBundleDescription& bundle : demoApps()) {
        auto app = installer.install(*device, registry, bundlesFolder + "/" + bundle.name + ".app");
        if (!app)
            return std::unexpected(app.error());
        if (bundle.bundleIdentifier == QLatin1String("com.example.Notes")) {
            const auto group = installer.makeGroupContainer(*device);
            if (!group)
                return std::unexpected(AppInstaller::stateWriteFailure());
            registry.apps[bundle.bundleIdentifier].groupContainers[QStringLiteral("group.com.example.notes")] = *group;
        }
        if (!fillContainer(*app))
            return std::unexpected(AppInstaller::stateWriteFailure());
    }
    if (demo.booted) {
        device->state = QStringLiteral("Booted");
        device->lastBootedAt = FileSystem::isoNow();
    }
    if (!state.saveApps(*device, registry) || !state.saveDevice(*device))
        return std::unexpected(AppInstaller::stateWriteFailure());
    return device;
}

} // namespace

CommandResult run(const StandinState& state, const QStringList&)
{
    for (const DemoDevice& demo : demoDevices())
        FileSystem::retireItem(state.deviceFolder(demo.udid));

    const QString bundles = state.home() + "/.demo-bundles-" + FileSystem::newUuid();
    for (const AppBundleDescription& bundle : demoApps()) {
        if (!AppBundleBuilder::build(bundle, bundles + "/" + bundle.name + ".app")) {
            FileSystem::removeItem(bundles);
            return std::unexpected(AppInstaller::stateWriteFailure());
        }
    }
    QString summary = QStringLiteral("Demo set laid out in %1:\n").arg(state.home());
    for (const DemoDevice& demo : demoDevices()) {
        const auto device = layOutDevice(state, demo, bundles);
        if (!device) {
            FileSystem::removeItem(bundles);
            return std::unexpected(device.error());
        }
        summary += QStringLiteral("    %1 (%2) (%3) %4\n")
                       .arg(device->name, device->udid, device->state, DeviceCatalog::runtimeName(device->runtimeIdentifier));
    }
    FileSystem::removeItem(bundles);
    summary += QStringLiteral("Apps: com.example.Notes, com.example.Shop, com.example.Weather\n");
    return summary.toUtf8();
}

} // namespace quorvel::standin::DemoCommand
