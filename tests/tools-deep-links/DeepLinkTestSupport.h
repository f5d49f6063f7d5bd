#pragma once

#include "SelectionTestSupport.h"

#include "tools/deep-links/DeepLinkLauncherViewModel.h"

#include "platform/MacPasteboardAccessing.h"
#include "platform/PropertyList.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QMap>

#include <cctype>
#include <memory>
#include <ostream>
#include <string>

namespace quorvel::test {

// Apps of the scripted simulators: one with a scheme, one with two and the web's, one with none.
inline const QString notes = QStringLiteral("com.example.notes");
inline const QString shop = QStringLiteral("com.example.shop");
inline const QString plain = QStringLiteral("com.example.plain");

// Answers every command line with the one result the test set.
class ScriptedRun : public FakeRunClosure {
public:
    ProcessRunner::Result next = exitWith(0);

protected:
    std::optional<ProcessRunner::Result> scriptedAnswer(const QStringList&) override { return next; }
};

// A parameterised case's name: its label with everything but letters and digits turned into "_".
inline std::string caseName(const char* label)
{
    std::string name = label;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

inline QString describe(const DeepLinkOpenState& state)
{
    if (const auto* success = state.as<DeepLinkOpenState::Success>())
        return QStringLiteral("success: ") + success->result.urlString + QStringLiteral(" on ")
            + success->simulatorName;
    if (const auto* failure = state.as<DeepLinkOpenState::Failure>())
        return QStringLiteral("failure: ") + failure->error.message();
    return state.is<DeepLinkOpenState::Opening>() ? QStringLiteral("opening") : QStringLiteral("idle");
}

inline QString describe(const DeepLinkSchemePhase& phase)
{
    if (const auto* loaded = phase.as<DeepLinkSchemePhase::Loaded>()) {
        QStringList schemes;
        for (const DeclaredURLScheme& scheme : loaded->schemes)
            schemes << scheme.scheme;
        return QStringLiteral("loaded: ") + schemes.join(u',');
    }
    if (const auto* failed = phase.as<DeepLinkSchemePhase::Failed>())
        return QStringLiteral("failed: ") + failed->error.message();
    return phase.is<DeepLinkSchemePhase::Loading>() ? QStringLiteral("loading") : QStringLiteral("no app");
}

// An Info.plist declaring URL types, one list of schemes per type.
inline QByteArray infoPlist(const QList<QStringList>& types, bool binary = false)
{
    PlistArray array;
    for (const QStringList& schemes : types) {
        PlistArray items;
        for (const QString& scheme : schemes)
            items.emplace_back(scheme);
        PlistDictionary type;
        type.insert(QStringLiteral("CFBundleURLSchemes"), PlistValue(std::move(items)));
        array.emplace_back(std::move(type));
    }
    PlistDictionary root;
    root.insert(QStringLiteral("CFBundleIdentifier"), PlistValue(QStringLiteral("com.example.any")));
    root.insert(QStringLiteral("CFBundleURLTypes"), PlistValue(std::move(array)));
    const auto bytes = binary ? writeBinaryPropertyList(PlistValue(std::move(root)))
                              : writeXmlPropertyList(PlistValue(std::move(root)));
    return bytes ? *bytes : QByteArray();
}

// A scripted simctl whose app listings carry names and bundle paths, whose bundles are real folders
// below the fixture's container root (so Info.plist files are read from disk), and which answers
// `openurl` with success unless told otherwise.
class FakeDeepLinkSimctl : public FakeSimulator {
public:
    struct App {
        QString bundleIdentifier;
        std::optional<QString> displayName;
    };
    QMap<QString, QList<App>> installed; // by UDID

    QString bundlePath(const QString& udid, const QString& bundleIdentifier) const
    {
        return containerRoot + u'/' + udid + u'/' + bundleIdentifier;
    }

    void writeInfoPlist(const QString& udid, const QString& bundleIdentifier, const QByteArray& bytes) const
    {
        writeFile(bundlePath(udid, bundleIdentifier) + QStringLiteral("/Info.plist"), bytes);
    }

protected:
    std::optional<ProcessRunner::Result> scriptedAnswer(const QStringList& arguments) override
    {
        const QString verb = arguments.value(1);
        if (verb == QLatin1String("listapps") && !answers.contains(verb) && !deferred.contains(verb)) {
            const QString udid = arguments.value(2);
            QByteArray listing = "{\n";
            for (const App& app : installed.value(udid)) {
                listing += "    \"" + app.bundleIdentifier.toUtf8() + "\" = {\n        CFBundleIdentifier = \""
                    + app.bundleIdentifier.toUtf8() + "\";\n        ApplicationType = User;\n";
                if (app.displayName)
                    listing += "        CFBundleDisplayName = \"" + app.displayName->toUtf8() + "\";\n";
                listing += "        Path = \"" + bundlePath(udid, app.bundleIdentifier).toUtf8() + "\";\n    };\n";
            }
            return exitWith(0, listing + "}\n");
        }
        return FakeSimulator::scriptedAnswer(arguments);
    }
};

// The pasteboard, kept in memory; it refuses every text while `refuses` is set.
class FakePasteboard : public MacPasteboardAccessing {
public:
    std::optional<QString> text;
    bool refuses = false;
    int writes = 0;

    bool writeString(const QString& value) override
    {
        ++writes;
        text.reset();
        if (refuses)
            return false;
        text = value;
        return true;
    }
    std::optional<QString> readString() const override { return text; }
    void clear() override { text.reset(); }
};

inline const QString phoneUDID = QStringLiteral("PHONE-0001");
inline const QString tabletUDID = QStringLiteral("TABLET-0002");
inline const QString offUDID = QStringLiteral("OFF-0003");

// The model over the real shared selection, a scripted simctl and a defaults file of its own:
// a booted phone and tablet, and a simulator that is shut down.
struct ModelFixture : SelectionParts {
    TempDir folder;
    FakeDeepLinkSimctl simctl;
    std::unique_ptr<DeepLinkLauncherViewModel> model;

    ModelFixture()
    {
        simctl.containerRoot = folder.filePath(QStringLiteral("containers"));
        simctl.devices = {{phoneUDID, QStringLiteral("iPhone 15 Pro")},
                          {tabletUDID, QStringLiteral("iPad Air")},
                          {offUDID, QStringLiteral("iPhone SE"), QStringLiteral("Shutdown")}};
    }
    // The model and the selection go before the fake they ask.
    virtual ~ModelFixture()
    {
        model.reset();
        dropSelection();
    }

    // What the environment does at launch, then a first read of the devices.
    void start()
    {
        const SimctlRunner run = simctl.closure();
        buildSelection(folder.filePath(QStringLiteral("Quorvel.plist")), run);
        model = std::make_unique<DeepLinkLauncherViewModel>(
            *selection, DeepLinkLauncherService(run), DeepLinkHistoryStore(defaults.get()),
            DeepLinkFavoriteStore(defaults.get()), AppURLSchemeService(run));
        model->setRecents(model->historyStore().load());
        model->setFavorites(model->favoriteStore().load());
        reconcileOnRefresh();
        selection->reconcileSimulatorSelection();
        await(discovery->refresh());
    }

    // Chooses a simulator and waits for its app list.
    void choose(const QString& udid)
    {
        selection->selectSimulator(udid);
        WAIT_UNTIL(selection->appDiscovery().loadedForUDID() == udid);
    }

    void chooseApp(const QString& bundleIdentifier)
    {
        selection->selectApp(bundleIdentifier);
        processEvents();
    }

    void install(const QString& udid, const QString& bundleIdentifier, const QList<QStringList>& types,
                 std::optional<QString> displayName = std::nullopt)
    {
        simctl.installed[udid].append({bundleIdentifier, std::move(displayName)});
        simctl.writeInfoPlist(udid, bundleIdentifier, infoPlist(types));
    }

    void loadSchemes() { await(model->loadSchemes()); }

    QStringList recentURLs() const
    {
        QStringList urls;
        for (const DeepLinkHistoryEntry& entry : model->recents())
            urls << entry.urlString;
        return urls;
    }
};

} // namespace quorvel::test
