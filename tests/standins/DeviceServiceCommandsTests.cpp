// push, privacy and location of the simulator stand-in, run as a child process.

#include "StandinFixture.h"

#include <QRegularExpression>

namespace quorvel::test {
namespace {

class DeviceServiceCommands : public StandinFixture {
protected:
    void SetUp() override
    {
        StandinFixture::SetUp();
        // A skip requested in the base SetUp ends only that function, so control comes back here
        // and the demo must not be laid out for a skipped test.
        if (!IsSkipped())
            layOutDemo();
    }

    // The path is always that of kPhone. Commands sent to kSE are therefore judged by their exit
    // code and error text, not by these files.
    QString servicesFile(const QString& name) const { return home() + "/devices/" + kPhone + "/services/" + name; }

    nlohmann::json servicesJson(const QString& name) const
    {
        const QByteArray bytes = readFile(servicesFile(name));
        // Parsing empty text would throw, so empty bytes become a null value, which differs from
        // the empty object {} that a full reset leaves.
        return bytes.isEmpty() ? nlohmann::json() : nlohmann::json::parse(bytes.toStdString());
    }
};

TEST_F(DeviceServiceCommands, PushDeliversThePayloadBytesUnchanged)
{
    // Each oddity would be lost if the payload were parsed and written again: the leading blank,
    // the spacing, 1.50 turning into 1.5, and the two line feeds at the end. The umlaut and ß
    // check that the UTF-8 bytes survive.
    const QByteArray payload = " {\"aps\": {\"alert\": \"Grüße / hi\"}, \"n\": 1.50}\n\n";
    writeFile(home() + "/payload.apns", payload);
    writeFile(home() + "/array.apns", "[{\"aps\": {}}]");
    writeFile(home() + "/broken.apns", "{\"aps\": ");
    // Only the first row delivers. An array is valid JSON but gets the same refusal as broken
    // JSON, since a payload has to be an object at the top level.
    const struct {
        const char* name;
        QStringList arguments;
        int exitCode;
        const char* stderrText;
    } cases[] = {
        {"delivered", {"push", kPhone, "com.example.Notes", home() + "/payload.apns"}, 0, ""},
        {"app not installed", {"push", kPhone, "com.example.Nope", home() + "/payload.apns"}, 3,
         "An error was encountered processing the command (domain=NSPOSIXErrorDomain, code=3):\n"},
        {"an array", {"push", kPhone, "com.example.Notes", home() + "/array.apns"}, 1, "not a JSON object"},
        {"not JSON", {"push", kPhone, "com.example.Notes", home() + "/broken.apns"}, 1, "not a JSON object"},
        {"no such file", {"push", kPhone, "com.example.Notes", home() + "/none.apns"}, 2, "no such file"},
        {"device shut down", {"push", kSE, "com.example.Notes", home() + "/payload.apns"}, 149,
         "Unable to lookup in current state: Shutdown"},
        {"missing file argument", {"push", kPhone, "com.example.Notes"}, 64, "Incorrect number of arguments."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const StandinRun result = run(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << describe(result);
        EXPECT_TRUE(result.err.contains(c.stderrText)) << describe(result);
    }
    // One stored line that ends in a line feed splits into two pieces, the line and an empty rest.
    // A refused row that had written anything would make it more.
    const QList<QByteArray> lines = readFile(servicesFile("pushes.ndjson")).split('\n');
    ASSERT_EQ(lines.size(), 2) << "one delivery and the last line feed";
    const auto delivery = nlohmann::json::parse(lines[0].toStdString());
    EXPECT_EQ(delivery["bundleIdentifier"], "com.example.Notes");
    // The payload is stored as a JSON string, which keeps its line feeds escaped so that a
    // delivery stays on one line. Reading the string back must give the original bytes.
    EXPECT_EQ(QByteArray::fromStdString(delivery["payload"].get<std::string>()), payload);
}

TEST_F(DeviceServiceCommands, PrivacyKeepsEachAppsDecisions)
{
    // A marker for refused rows. It is a JSON string, so it cannot equal any of the objects listed
    // as file content.
    const nlohmann::json unchanged = "unchanged";
    // The rows are cumulative. After the first three, Notes holds two decisions and Shop one;
    // "reset photos" takes one from Notes, and "reset all" then drops the Notes key altogether.
    // Without an app identifier a reset applies to every app: "reset media-library" removes Shop,
    // whose only decision it was, and the final "reset all" leaves an empty object.
    const struct {
        QStringList arguments;
        int exitCode;
        nlohmann::json grants; // privacy.json afterwards
    } steps[] = {
        {{"grant", "photos", "com.example.Notes"}, 0, {{"com.example.Notes", {{"photos", "granted"}}}}},
        {{"revoke", "location-always", "com.example.Notes"},
         0,
         {{"com.example.Notes", {{"location-always", "revoked"}, {"photos", "granted"}}}}},
        {{"grant", "media-library", "com.example.Shop"},
         0,
         {{"com.example.Notes", {{"location-always", "revoked"}, {"photos", "granted"}}},
          {"com.example.Shop", {{"media-library", "granted"}}}}},
        {{"reset", "photos", "com.example.Notes"},
         0,
         {{"com.example.Notes", {{"location-always", "revoked"}}}, {"com.example.Shop", {{"media-library", "granted"}}}}},
        {{"reset", "all", "com.example.Notes"}, 0, {{"com.example.Shop", {{"media-library", "granted"}}}}},
        {{"grant", "contacts-limited", "com.example.Notes"},
         0,
         {{"com.example.Notes", {{"contacts-limited", "granted"}}}, {"com.example.Shop", {{"media-library", "granted"}}}}},
        {{"reset", "media-library"}, 0, {{"com.example.Notes", {{"contacts-limited", "granted"}}}}},
        // Refused, changing nothing.
        {{"grant", "all", "com.example.Notes"}, 64, unchanged},
        {{"grant", "camera", "com.example.Notes"}, 64, unchanged},
        {{"grant", "Location", "com.example.Notes"}, 64, unchanged},
        {{"allow", "photos", "com.example.Notes"}, 64, unchanged},
        {{"grant", "photos"}, 64, unchanged},
        {{"grant", "photos", "com.example.Nope"}, 3, unchanged},
        {{"reset", "all"}, 0, nlohmann::json::object()},
    };
    nlohmann::json expected;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.arguments.join(' ').toStdString());
        const StandinRun result = run(QStringList {"privacy", kPhone} + step.arguments);
        EXPECT_EQ(result.exitCode, step.exitCode) << describe(result);
        // On a refused row expected keeps the content of the last accepted one, so the comparison
        // below shows that the refusal did not touch the file.
        if (step.grants != unchanged)
            expected = step.grants;
        EXPECT_EQ(servicesJson("privacy.json"), expected);
    }

    const StandinRun shutDown = run({"privacy", kSE, "grant", "photos", "com.example.Notes"});
    EXPECT_EQ(shutDown.exitCode, 149) << describe(shutDown);
    // Not installed reads as appinfo's answer does.
    const StandinRun appInfo = run({"appinfo", kPhone, "com.example.Nope"});
    // Compared with appinfo's live answer rather than a fixed text, so the two verbs cannot drift
    // apart in how they report an app that is not installed.
    const StandinRun privacy = run({"privacy", kPhone, "revoke", "siri", "com.example.Nope"});
    EXPECT_EQ(privacy.exitCode, appInfo.exitCode);
    EXPECT_EQ(privacy.err, appInfo.err);
}

// The scenario table as a reader takes it apart: the header line begins with "Name" and holds
// "Description", whose position is the column of the descriptions; rules of "=" are skipped.
std::vector<std::pair<QString, QString>> parseScenarioTable(const QString& text)
{
    std::vector<std::pair<QString, QString>> rows;
    // -1 means the header has not been seen yet. Lines before it are skipped, and the check after
    // the loop fails if it never came.
    qsizetype column = -1;
    for (const QString& line : text.split('\n')) {
        const QString trimmed = line.trimmed();
        if (column < 0) {
            // The header is recognised on the trimmed line, but the column is measured on the full
            // line, because the rows below are cut at that same offset.
            if (trimmed.startsWith("Name") && trimmed.contains("Description"))
                column = line.indexOf("Description");
            continue;
        }
        if (trimmed.isEmpty() || trimmed.count('=') == trimmed.size())
            continue;
        // A name long enough to reach the description column would be cut in the wrong place; the
        // blank before the column shows that it ended in time.
        EXPECT_EQ(line[column - 1], ' ') << line.toStdString();
        rows.emplace_back(line.left(column).trimmed(), line.mid(column).trimmed());
    }
    // A fatal assertion cannot be used in a function that returns a value, so a missing header is
    // recorded here and the caller gets no rows.
    EXPECT_GE(column, 0) << text.toStdString();
    return rows;
}

TEST_F(DeviceServiceCommands, LocationKeepsWhatTheDeviceSimulates)
{
    const StandinRun list = run({"location", kPhone, "list"});
    ASSERT_EQ(list.exitCode, 0) << describe(list);
    const auto scenarios = parseScenarioTable(QString::fromUtf8(list.out));
    ASSERT_FALSE(scenarios.empty());
    EXPECT_EQ(scenarios[0], std::pair(QString("City Run"), QString("A run through the city")));

    const nlohmann::json unchanged = "unchanged";
    // Points with a negative latitude follow "--" in the start row, while set takes "-33.5,-0.25"
    // directly. A start without --speed stores no speed key. Among the refusals, a route of one
    // point is too short, a speed of 0 is not accepted, latitude 91 lies beyond 90, and "nan" is
    // no coordinate. nlohmann compares integers and floating-point numbers by value, so -1 here
    // also matches a stored -1.0.
    const struct {
        QStringList arguments;
        int exitCode;
        nlohmann::json state; // location.json afterwards
    } steps[] = {
        {{"set", "48.137154,11.576124"}, 0, {{"mode", "point"}, {"latitude", 48.137154}, {"longitude", 11.576124}}},
        {{"set", "-33.5,-0.25"}, 0, {{"mode", "point"}, {"latitude", -33.5}, {"longitude", -0.25}}},
        {{"clear"}, 0, {{"mode", "none"}}},
        {{"start", "--speed=12.5", "--", "-1,2", "3,-4", "5,6"},
         0,
         {{"mode", "route"}, {"speed", 12.5}, {"points", {{-1, 2}, {3, -4}, {5, 6}}}}},
        {{"start", "1,2", "1e-05,2"}, 0, {{"mode", "route"}, {"points", {{1, 2}, {1e-05, 2}}}}},
        {{"run", "City Bicycle Ride"}, 0, {{"mode", "scenario"}, {"scenario", "City Bicycle Ride"}}},
        // Refused, changing nothing.
        {{"run", "Nowhere"}, 1, unchanged},
        {{"start", "--", "1,2"}, 64, unchanged},
        {{"start", "--speed=0", "--", "1,2", "3,4"}, 64, unchanged},
        {{"start", "--interval=2", "--", "1,2", "3,4"}, 64, unchanged},
        {{"set", "91,0"}, 64, unchanged},
        {{"set", "1,2,3"}, 64, unchanged},
        {{"set", "1.5;2"}, 64, unchanged},
        {{"set", "nan,2"}, 64, unchanged},
        {{"wander"}, 64, unchanged},
    };
    nlohmann::json expected;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.arguments.join(' ').toStdString());
        const StandinRun result = run(QStringList {"location", kPhone} + step.arguments);
        EXPECT_EQ(result.exitCode, step.exitCode) << describe(result);
        if (step.state != unchanged)
            expected = step.state;
        EXPECT_EQ(servicesJson("location.json"), expected);
    }

    const StandinRun unknown = run({"location", kPhone, "run", "Nowhere"});
    // Compares the whole text, so nothing may stand before or after this one line.
    EXPECT_EQ(unknown.err, "Could not find scenario Nowhere\n");
    const StandinRun shutDown = run({"location", kSE, "set", "1,2"});
    EXPECT_EQ(shutDown.exitCode, 149) << describe(shutDown);
}

} // namespace
} // namespace quorvel::test
