/*
 * Lays out a fixed set of devices with three sample apps and replaces the set of an earlier run.
 * The run function retires the old device folders, builds the app bundles once in a temporary
 * folder, and has layOutDevice create each device, install the apps from there and fill their
 * containers with preferences, documents and a database. The content uses fixed dates and values,
 * so it is the same after each run. A step that fails ends the command with an error, and the
 * temporary folder is removed on that path as well.
 */
#include "DemoCommand.h"

#include "AppInstaller.h"
#include "DeviceCatalog.h"
#include "FileSystem.h"
#include "PropertyList.h"

#include <sqlite3.h>

#include <cstdint>

#include <nlohmann/json.hpp>

namespace quorvel::standin::DemoCommand {

namespace {

// The identifier is fixed, not generated, because run finds the device folders of an earlier
// layout by it. Type and runtime must be known to DeviceCatalog, since layOutDevice uses the
// results of the lookup without testing them.
struct DemoDevice {
    std::string udid;
    std::string name;
    std::string deviceType;
    std::string runtime;
    bool booted;
};

const std::vector<DemoDevice>& demoDevices()
{
    // The two prefixes must be initialised before the list below, which builds its identifiers
    // from them.
    static const std::string type = "com.apple.CoreSimulator.SimDeviceType.";
    static const std::string runtime = "com.apple.CoreSimulator.SimRuntime.";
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
    // The name also gives the bundle its folder, such as "Notes.app", both when it is built and
    // when it is installed. The identifiers are repeated in fillContainer, in the preference file
    // names and in the summary of run, so a change here has to be made there too.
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

// Seconds since 1970 of 2024-06-03 09:30 UTC, less some days.
std::int64_t demoDate(int daysAgo)
{
    // Widened to 64 bits before multiplying. demoDate(1) is 1717407000 - 86400 = 1717320600, which
    // is 2024-06-02 09:30 UTC.
    return 1'717'407'000 - std::int64_t(daysAgo) * 86'400;
}

bool writeText(const std::string& path, const std::string& text)
{
    return FileSystem::writeAtomically(path, text);
}

bool fillNotes(const InstalledApp& app)
{
    // Holds one value of each kind the helpers make: string, boolean, integer, real, date, list,
    // dictionary and data. The data value passes its length of 16 explicitly because its first
    // byte is zero; without the length the string would end there and be empty.
    const auto preferences = PropertyList::dictionary({
        {"SortOrder", PropertyList::makeString("modified")},
        {"ShowPreviews", PropertyList::makeBool(true)},
        {"FontSize", PropertyList::makeInteger(15)},
        {"LineSpacing", PropertyList::makeReal(1.25)},
        {"LastSyncDate", PropertyList::makeDate(demoDate(1))},
        {"RecentSearches", PropertyList::makeStrings({"groceries", "meeting"})},
        {"Account", PropertyList::makeDictionary({{"Name", PropertyList::makeString("Alex Example")},
                                                  {"Plan", PropertyList::makeString("pro")}})},
        {"DeviceToken", PropertyList::makeData(std::string("\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\xaa\xbb\xcc\xdd\xee\xff", 16))},
    });
    // Written as binary, like the preferences of Shop, while those of Weather are XML, so the demo
    // set has a file of either format. The chain stops at the first write that fails.
    return preferences.writeFile(app.dataContainer + "/Library/Preferences/com.example.Notes.plist", true)
           && writeText(app.dataContainer + "/Documents/Welcome.txt",
                        "Welcome to Notes.\nThis note lives in the app's Documents folder.\n")
           && writeText(app.dataContainer + "/Documents/Ideas.md",
                        "# Ideas\n\n- Try the data inspector\n- Export a note\n");
}

bool fillWeather(const InstalledApp& app)
{
    const auto preferences = PropertyList::dictionary({
        {"Units", PropertyList::makeString("metric")},
        {"Cities", PropertyList::makeStrings({"Lisbon", "Oslo", "Tokyo"})},
        {"RefreshMinutes", PropertyList::makeInteger(30)},
        {"ShowAlerts", PropertyList::makeBool(false)},
    });
    // The ordered variant keeps the keys in the order in which they are set here. The last day has
    // an additional "alert" key with a null value, so the entries do not all have the same shape.
    nlohmann::ordered_json forecast;
    forecast["city"] = "Lisbon";
    forecast["updated"] = "2024-06-03T09:30:00Z"; // demoDate(0)
    forecast["days"] = nlohmann::ordered_json::array({
        {{"date", "2024-06-03"}, {"high", 24.5}, {"low", 16}, {"summary", "Sunny"}},
        {{"date", "2024-06-04"}, {"high", 22}, {"low", 15.5}, {"summary", "Clouds"}},
        {{"date", "2024-06-05"}, {"high", 19}, {"low", 14}, {"summary", "Rain"}, {"alert", nullptr}},
    });
    return preferences.writeFile(app.dataContainer + "/Library/Preferences/com.example.Weather.plist", false)
           && FileSystem::writeJson(app.dataContainer + "/Documents/forecast.json", forecast);
}

bool fillShopDatabase(const std::string& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        // SQLite usually supplies a handle even when opening fails, and it has to be closed;
        // closing a null handle does nothing.
        sqlite3_close(db);
        return false;
    }
    // One transaction, so the 450 generated rows are committed together and an error part way
    // leaves no tables behind. The tables must not exist yet, or CREATE TABLE fails. Product
    // numbers run from 1 to 5 and match the products table. Each third movement is negative: row 3
    // gives -(3 % 7) - 1 = -4, row 1 gives (1 % 11) + 1 = 2, and no row gives 0. Rows are 97
    // minutes apart, so row 1 falls on 2024-05-01 at 01:37.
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
    // The close comes first in the condition so that it happens even after a failed statement; its
    // own result counts as well.
    return sqlite3_close(db) == SQLITE_OK && ok;
}

bool fillShop(const InstalledApp& app)
{
    const auto preferences = PropertyList::dictionary({
        {"Currency", PropertyList::makeString("EUR")},
        {"OnboardingDone", PropertyList::makeBool(true)},
        {"CartItemCount", PropertyList::makeInteger(2)},
        {"LastOrderDate", PropertyList::makeDate(demoDate(2))},
    });
    const std::string support = app.dataContainer + "/Library/Application Support";
    // SQLite creates the database file but not its folder, so the folder has to be made first. The
    // receipt agrees with order 1001 in the database: 2 beans at 12.5 make 25.00.
    return preferences.writeFile(app.dataContainer + "/Library/Preferences/com.example.Shop.plist", true)
           && FileSystem::makeFolder(support) && fillShopDatabase(support + "/Shop.sqlite")
           && writeText(app.dataContainer + "/Documents/Receipts/receipt-1001.txt",
                        "Order 1001\n2 × Espresso beans  25.00 EUR\n");
}

bool fillContainer(const InstalledApp& app)
{
    if (app.bundleIdentifier == "com.example.Notes")
        return fillNotes(app);
    if (app.bundleIdentifier == "com.example.Weather")
        return fillWeather(app);
    // Whatever is neither Notes nor Weather gets the content of Shop. A further demo app needs a
    // branch of its own above.
    return fillShop(app);
}

std::expected<DeviceRecord, SimctlFailure> layOutDevice(const StandinState& state, const DemoDevice& demo,
                                                        const std::string& bundlesFolder)
{
    const AppInstaller installer(state);
    auto device = installer.createDevice(demo.udid, demo.name, *DeviceCatalog::findDeviceType(demo.deviceType),
                                         *DeviceCatalog::findRuntime(demo.runtime));
    if (!device)
        return device;
    AppRegistry registry = state.registry(*device);
    for (const AppBundleDescription& bundle : demoApps()) {
        // Installs from the shared temporary bundles, so each device gets its own installation of
        // the same three apps. The registry is passed along from app to app and saved once after
        // the loop.
        auto app = installer.install(*device, registry, bundlesFolder + "/" + bundle.name + ".app");
        if (!app)
            return std::unexpected(app.error());
        if (bundle.bundleIdentifier == "com.example.Notes") {
            const auto group = installer.makeGroupContainer(*device);
            if (!group)
                return std::unexpected(AppInstaller::stateWriteFailure());
            // Entered in the registry because that is what saveApps writes below. Only Notes gets
            // a group container.
            registry.apps[bundle.bundleIdentifier].groupContainers["group.com.example.notes"] = *group;
        }
        if (!fillContainer(*app))
            return std::unexpected(AppInstaller::stateWriteFailure());
    }
    // Changes just the record in memory; saveDevice below stores it. A device that is not booted
    // keeps the state createDevice gave it.
    if (demo.booted) {
        device->state = "Booted";
        device->lastBootedAt = FileSystem::isoNow();
    }
    if (!state.saveApps(*device, registry) || !state.saveDevice(*device))
        return std::unexpected(AppInstaller::stateWriteFailure());
    return device;
}

} // namespace

CommandResult run(const StandinState& state, const Strings&)
{
    // Has to come before the layout, which creates devices under the same identifiers. Other
    // devices in the state folder are not touched.
    for (const DemoDevice& demo : demoDevices())
        FileSystem::retireItem(state.deviceFolder(demo.udid));

    // A new UUID in the name keeps this run apart from a folder that an interrupted run may have
    // left. From here on, each return has to remove the folder first.
    const std::string bundles = state.home() + "/.demo-bundles-" + FileSystem::newUuid();
    for (const AppBundleDescription& bundle : demoApps()) {
        if (!AppBundleBuilder::build(bundle, bundles + "/" + bundle.name + ".app")) {
            FileSystem::removeItem(bundles);
            return std::unexpected(AppInstaller::stateWriteFailure());
        }
    }
    std::string summary = "Demo set laid out in " + state.home() + ":\n";
    for (const DemoDevice& demo : demoDevices()) {
        const auto device = layOutDevice(state, demo, bundles);
        if (!device) {
            FileSystem::removeItem(bundles);
            return std::unexpected(device.error());
        }
        // Uses the returned record, not the demo description, so the line shows the state that was
        // saved.
        summary += "    " + device->name + " (" + device->udid + ") (" + device->state + ") " + DeviceCatalog::runtimeName(device->runtimeIdentifier) + "\n";
    }
    FileSystem::removeItem(bundles);
    summary += "Apps: com.example.Notes, com.example.Shop, com.example.Weather\n";
    return summary;
}

} // namespace quorvel::standin::DemoCommand
