/*
 * Turns the property list that simctl prints for the installed apps into SimulatorApp rows, and
 * orders the rows a picker shows. parseListAppsOutput decodes the bytes, visits the entries in key
 * order, leaves out those that give no row, and passes the others to makeApp, which reads the
 * fields through plistStringValue and plistBoolValue. visibleApps works later on such a list and
 * returns a new one, so its input stays as it was.
 */
#include "simulator/ListAppsParseResult.h"

#include "platform/PropertyList.h"
#include "simulator/CodePointOrder.h"

#include <QCollator>
#include <QLocale>

#include <QSet>
#include <algorithm>

namespace quorvel {

// Gives nullopt for an absent key as well as for a value with no text form here, so the result of
// a find can be passed in unchecked. An integer 42 reads as "42", a real 1.5 as "1.5".
std::optional<QString> plistStringValue(const PlistValue* value)
{
    if (!value)
        return std::nullopt;
    if (const QString* text = value->string())
        return *text;
    if (const std::int64_t* number = value->integer())
        return QString::number(*number);
    if (const double* number = value->real())
        return QString::number(*number, 'g', QLocale::FloatingPointShortest);
    if (const bool* flag = value->boolean())
        return *flag ? QStringLiteral("1") : QStringLiteral("0");
    return std::nullopt;
}

bool plistBoolValue(const PlistValue* value)
{
    if (!value)
        return false;
    // Text is true only as "1" or as "true" in any case: "2" is false, although the integer 2 is
    // true below.
    if (const QString* text = value->string())
        return *text == QLatin1String("1") || text->toLower() == QLatin1String("true");
    if (const bool* flag = value->boolean())
        return *flag;
    if (const std::int64_t* number = value->integer())
        return *number != 0;
    if (const double* number = value->real())
        return *number != 0;
    return false;
}

namespace {

SimulatorApp makeApp(QString bundleIdentifier, const PlistDictionary& entry)
{
    SimulatorApp app;
    app.bundleIdentifier = std::move(bundleIdentifier);
    // An empty display name is kept, not replaced by the bundle name.
    app.displayName = plistStringValue(entry.find(QStringLiteral("CFBundleDisplayName")));
    if (!app.displayName)
        app.displayName = plistStringValue(entry.find(QStringLiteral("CFBundleName")));
    app.bundlePath = plistStringValue(entry.find(QStringLiteral("Path")));
    const std::optional<QString> applicationType = plistStringValue(entry.find(QStringLiteral("ApplicationType")));
    // An absent type compares unequal to the text, so such an app counts as a non-system one.
    app.isSystemApp = applicationType == QLatin1String("System");
    app.kind = simulatorAppKind(applicationType);
    app.isDeveloperApp = plistBoolValue(entry.find(QStringLiteral("IsDeveloperApp")));
    app.version = plistStringValue(entry.find(QStringLiteral("CFBundleShortVersionString")));
    app.build = plistStringValue(entry.find(QStringLiteral("CFBundleVersion")));
    app.executableName = plistStringValue(entry.find(QStringLiteral("CFBundleExecutable")));
    if (const PlistValue* removable = entry.find(QStringLiteral("IsRemovable")))
        app.isRemovable = plistBoolValue(removable);
    if (const PlistValue* firstParty = entry.find(QStringLiteral("IsFirstParty")))
        app.isFirstParty = plistBoolValue(firstParty);
    app.isAppClip = plistBoolValue(entry.find(QStringLiteral("IsAppClip")));
    // Only presence counts: an empty path still gives true.
    app.hasDataContainer = plistStringValue(entry.find(QStringLiteral("DataContainer"))).has_value();
    return app;
}

} // namespace

std::expected<ListAppsParseResult, ProcessRunnerError> parseListAppsOutput(const QByteArray& bytes)
{
    auto parsed = parsePropertyList(bytes);
    if (!parsed)
        return std::unexpected(ProcessRunnerError(ProcessRunnerError::DecodingFailed{parsed.error().message}));
    const PlistDictionary* top = parsed->dictionary();
    if (!top)
        return std::unexpected(ProcessRunnerError(
            ProcessRunnerError::DecodingFailed{QStringLiteral("listapps output was not a dictionary")}));

    // These point into parsed, which has to outlive the vector; sorting them copies no dictionary.
    std::vector<const PlistDictionary::Entry*> entries;
    entries.reserve(top->size());
    for (const auto& entry : top->entries())
        entries.push_back(&entry);
    // The visiting order decides which of two entries with one identifier is kept. With keys "a"
    // and "b" both naming com.x, the entry of "a" gives the row and com.x is reported once as a
    // duplicate, whichever came first in the listing.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto* a, const auto* b) { return lessByCodePoint(a->first, b->first); });

    ListAppsParseResult result;
    result.apps.reserve(qsizetype(entries.size()));
    QSet<QString> seen;
    for (const PlistDictionary::Entry* entry : entries) {
        const PlistDictionary* app = entry->second.dictionary();
        if (!app) {
            ++result.unreadableEntryCount;
            continue;
        }
        // A present but empty identifier is not "missing": the key does not stand in for it.
        const QString bundleIdentifier =
            plistStringValue(app->find(QStringLiteral("CFBundleIdentifier"))).value_or(entry->first);
        if (bundleIdentifier.isEmpty()) {
            ++result.unreadableEntryCount;
            continue;
        }
        // Asked before the duplicate check, so a hidden entry neither takes the identifier from a
        // later visible one nor counts as a duplicate.
        if (plistBoolValue(app->find(QStringLiteral("IsHidden"))))
            continue;
        if (seen.contains(bundleIdentifier)) {
            result.duplicateBundleIdentifiers.append(bundleIdentifier);
            continue;
        }
        seen.insert(bundleIdentifier);
        result.apps.append(makeApp(bundleIdentifier, *app));
    }
    // The sort by key is not enough, as an identifier may differ from its key: keys "a" and "b"
    // with identifiers "z" and "c" arrive here as z, c and leave as c, z.
    std::stable_sort(result.apps.begin(), result.apps.end(), [](const SimulatorApp& a, const SimulatorApp& b) {
        return lessByCodePoint(a.bundleIdentifier, b.bundleIdentifier);
    });
    return result;
}

QList<SimulatorApp> visibleApps(const QList<SimulatorApp>& apps)
{
    QList<SimulatorApp> visible;
    for (const SimulatorApp& app : apps)
        if (!app.isSystemApp)
            visible.append(app);
    if (visible.isEmpty())
        visible = apps;

    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const auto sortName = [](const SimulatorApp& app) -> const QString& {
        return app.label();
    };
    // Equal names keep their input order, which after parseListAppsOutput is that of the bundle
    // identifiers.
    std::stable_sort(visible.begin(), visible.end(), [&](const SimulatorApp& a, const SimulatorApp& b) {
        if (a.isDeveloperApp != b.isDeveloperApp)
            return a.isDeveloperApp;
        return collator.compare(sortName(a), sortName(b)) < 0;
    });
    return visible;
}

} // namespace quorvel
