#pragma once

#include "FakeRunClosure.h"
#include "TestSupport.h"

#include "tools/app-data/AppDataFileOperations.h"
#include "tools/app-data/AppDataResetPlan.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>

namespace quorvel::test {

inline const QString simulatorUDID = demo::phone;
inline const QString notes = QStringLiteral("com.example.Notes");
inline const QString runtime17 = QStringLiteral("com.apple.CoreSimulator.SimRuntime.iOS-17-5");

// An Info.plist in XML with the given keys; a value that starts with "<" is written as it is.
inline QByteArray infoPlist(const QList<std::pair<QString, QString>>& entries)
{
    QByteArray body;
    for (const auto& [key, value] : entries) {
        body += "<key>" + key.toUtf8() + "</key>";
        body += value.startsWith(u'<') ? value.toUtf8() : "<string>" + value.toUtf8() + "</string>";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + body + "</dict></plist>\n";
}

// A built .app folder: an Info.plist, an executable and a resource folder.
inline QString writeAppBundle(const QString& path, const QString& bundleIdentifier,
                              QList<std::pair<QString, QString>> extra = {})
{
    QList<std::pair<QString, QString>> entries{{QStringLiteral("CFBundleIdentifier"), bundleIdentifier},
                                               {QStringLiteral("MinimumOSVersion"), QStringLiteral("17.0")}};
    entries << extra;
    writeFile(path + QStringLiteral("/Info.plist"), infoPlist(entries));
    writeFile(path + QStringLiteral("/Notes"), "#!/bin/sh\n");
    writeFile(path + QStringLiteral("/Base.lproj/Main.strings"), "\"Title\" = \"Notes\";\n");
    return path;
}

inline SimulatorApp userApp(const QString& bundleIdentifier = notes,
                            std::optional<QString> displayName = QStringLiteral("Notes"))
{
    SimulatorApp app;
    app.bundleIdentifier = bundleIdentifier;
    app.displayName = std::move(displayName);
    app.kind = SimulatorAppKind::user;
    return app;
}

inline AppDataTarget target(SimulatorApp app = userApp(), std::optional<QString> runtime = runtime17)
{
    return AppDataTarget{simulatorUDID, QStringLiteral("iPhone 15 Pro"), std::move(runtime), std::move(app)};
}

// A plan as the preparation builds it, without checking any bundle.
inline AppDataResetPlan plan(AppDataResetKind kind, AppDataInstallSource source, bool relaunch = false,
                             bool resetPermissions = false, SimulatorApp app = userApp())
{
    AppDataResetPlan plan;
    plan.id = QUuid::createUuid();
    plan.kind = kind;
    plan.simulatorUDID = simulatorUDID;
    plan.simulatorName = QStringLiteral("iPhone 15 Pro");
    plan.runtimeIdentifier = runtime17;
    plan.app = std::move(app);
    plan.source = std::move(source);
    plan.relaunch = relaunch;
    plan.steps = AppDataResetPlan::stepsFor(kind, plan.source, relaunch, resetPermissions);
    plan.resetPermissions = plan.steps.contains(AppDataResetStep::resetPermissions);
    return plan;
}

// The "Quorvel-Reset-" folders below a staging root.
inline QStringList stagingFolders(const QString& root)
{
    return QDir(root).entryList({AppDataFileOperations::folderPrefix() + QStringLiteral("*")},
                                QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// A scripted simctl for one app on one simulator that keeps whether the app is installed: uninstall
// removes it, install puts it back, appinfo tells. A verb's queued answers come first (each may
// leave the app installed or not); verbs in `deferred` wait for the test; `onCall` sees every call
// before it is answered.
class FakeAppSimctl : public FakeRunClosure {
public:
    struct Scripted {
        std::int32_t status = 0;
        QByteArray standardError = {};
        std::optional<bool> installedAfter = std::nullopt;
    };

    bool installed = true;
    QString bundlePath; // what get_app_container … app answers
    QString dataPath; // and … data
    QMap<QString, std::deque<Scripted>> scripted;
    QSet<QString> deferred;
    std::function<void(const QStringList& arguments)> onCall;

    QStringList verbs() const
    {
        QStringList verbs;
        for (const Call& call : calls)
            verbs << call.arguments.value(1);
        return verbs;
    }
    int count(const QString& verb) const { return int(verbs().count(verb)); }

    void script(const QString& verb, Scripted answer) { scripted[verb].push_back(std::move(answer)); }

    // Answers the oldest waiting call of a verb as the simulator would.
    bool completeNext(const QString& verb)
    {
        for (auto it = pending.begin(); it != pending.end(); ++it) {
            if ((*it)->arguments.value(1) != verb || (*it)->isCompleted())
                continue;
            const auto waiting = *it;
            pending.erase(it);
            waiting->complete(answer(waiting->arguments));
            return true;
        }
        return false;
    }

protected:
    std::optional<ProcessRunner::Result> scriptedAnswer(const QStringList& arguments) override
    {
        if (onCall)
            onCall(arguments);
        if (deferred.contains(arguments.value(1)))
            return std::nullopt;
        return answer(arguments);
    }

private:
    ProcessRunner::Result answer(const QStringList& arguments)
    {
        const QString verb = arguments.value(1);
        if (auto it = scripted.find(verb); it != scripted.end() && !it->empty()) {
            const Scripted next = it->front();
            it->pop_front();
            if (next.installedAfter)
                installed = *next.installedAfter;
            return exitWith(next.status, {}, next.standardError);
        }
        if (verb == QLatin1String("appinfo"))
            return exitWith(installed ? 0 : 3);
        if (verb == QLatin1String("get_app_container")) {
            if (!installed)
                return exitWith(2);
            const QString path = arguments.value(4) == QLatin1String("app") ? bundlePath : dataPath;
            return exitWith(0, (path + QLatin1Char('\n')).toUtf8());
        }
        if (verb == QLatin1String("uninstall"))
            installed = false;
        else if (verb == QLatin1String("install"))
            installed = true;
        else if (verb == QLatin1String("launch"))
            return exitWith(installed ? 0 : 4,
                            installed ? (notes + QStringLiteral(": 4242\n")).toUtf8() : QByteArray());
        else if (verb == QLatin1String("terminate"))
            return exitWith(3); // not running
        return exitWith(0);
    }
};

} // namespace quorvel::test
