#include "StandinSupport.h"
#include "StandinScreen.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cstdio>

namespace quorvel::test {

namespace {

// A path as it stands inside a JSON string.
QByteArray jsonString(const QString& path)
{
    // Qt does the escaping: the path becomes a one-element array, and the two characters at each
    // end, [" and "], are cut off. For /a/b the array is ["/a/b"], 8 bytes, and mid(2, 4) gives
    // /a/b.
    const QByteArray array = QJsonDocument(QJsonArray{path}).toJson(QJsonDocument::Compact);
    return array.mid(2, array.size() - 4);
}

bool copyTemplate(const QString& from, const QString& to)
{
    const QByteArray fromPath = QFile::encodeName(from);
    const QByteArray fromJson = jsonString(from);
    const QByteArray toJson = jsonString(to);
    if (!QDir().mkpath(to)) {
        ADD_FAILURE() << "cannot make " << to.toStdString();
        return false;
    }
    QDirIterator items(from, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
    while (items.hasNext()) {
        const QFileInfo item = items.nextFileInfo();
        // The part below the template keeps its leading slash: with `from` /t/demo, the item
        // /t/demo/devices/x.json gives /devices/x.json, appended to `to`.
        const QString target = to + item.filePath().mid(from.size());
        // The link test comes first because isDir and isFile follow a link and would accept one
        // that points at a file or folder.
        if (item.isSymLink() || !(item.isDir() || item.isFile())) {
            ADD_FAILURE() << "the demo set's template holds more than files and folders: " << item.filePath().toStdString();
            return false;
        }
        if (item.isDir()) {
            if (!QDir().mkpath(target) || !QFile::setPermissions(target, item.permissions())) {
                ADD_FAILURE() << "cannot make " << target.toStdString();
                return false;
            }
            continue;
        }
        QFile in(item.filePath());
        if (!in.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "cannot read " << item.filePath().toStdString();
            return false;
        }
        QByteArray bytes = in.readAll();
        // The stand-in keeps its apps' absolute paths in its JSON files; a path anywhere else would
        // need a rewrite that this copy cannot make safely.
        if (bytes.contains(fromPath)) {
            // A JSON file passes only when it holds the path in its escaped form, the one the
            // replacement below looks for.
            if (!item.fileName().endsWith(QLatin1String(".json")) || !bytes.contains(fromJson)) {
                ADD_FAILURE() << "the demo set's template names its own folder in " << item.filePath().toStdString();
                return false;
            }
            bytes.replace(fromJson, toJson);
        }
        QFile out(target);
        // NewOnly refuses a file that already exists, so a copy never overwrites a state; the size
        // check turns a short write into a failure.
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly) || out.write(bytes) != bytes.size()
            || !out.setPermissions(item.permissions())) {
            ADD_FAILURE() << "cannot write " << target.toStdString();
            return false;
        }
    }
    return true;
}

} // namespace

QString standinXcrun()
{
    return QStringLiteral(QUORVEL_STANDIN_XCRUN);
}

ProcessRunner::Output simctl(const QStringList& arguments)
{
    // Only a run without a result fails here. A command's own exit status is left to the caller,
    // as layOutStandinDemo checks it.
    auto result = await(ProcessRunner::run(standinXcrun(), QStringList{QStringLiteral("simctl")} + arguments));
    EXPECT_TRUE(result) << arguments.join(' ').toStdString();
    return result ? *result : ProcessRunner::Output{};
}

bool layOutStandinDemo(const QString& stateFolder)
{
    // A state already there is reset by the stand-in itself, which keeps the devices made since.
    if (QFileInfo::exists(stateFolder + QStringLiteral("/devices"))) {
        // Must stay in scope until simctl returns, since the child takes its state folder from
        // this variable.
        const ScopedVariable home("SIMCTL_STANDIN_HOME", QFile::encodeName(stateFolder));
        const ProcessRunner::Output demo = simctl({QStringLiteral("standin-demo")});
        EXPECT_EQ(demo.terminationStatus, 0) << demo.stderrData.toStdString();
        return demo.succeeded();
    }
    // The target is made absolute and clean because it is written into the JSON files as well as
    // used for the copy.
    return copyTemplate(QStringLiteral(QUORVEL_STANDIN_DEMO_TEMPLATE), QDir::cleanPath(QDir(stateFolder).absolutePath()));
}

void showStandinScreen(const QString& stateFolder, const QString& udid, const QImage& picture)
{
    // The new picture is written beside the old one, since rename replaces a file in one step only
    // within a file system. The format is named in save because the suffix .new tells Qt nothing.
    const QString services = stateFolder + QStringLiteral("/devices/") + udid + QStringLiteral("/services");
    const QString next = services + QStringLiteral("/.screen.png.new");
    ASSERT_TRUE(QDir().mkpath(services)) << services.toStdString();
    ASSERT_TRUE(picture.save(next, "PNG")) << next.toStdString();
    ASSERT_EQ(::rename(QFile::encodeName(next).constData(),
                       QFile::encodeName(services + QStringLiteral("/screen.png")).constData()),
              0);
}

void showSmallStandinScreen(const QString& stateFolder, const QString& udid)
{
    QImage picture(65, 49, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    showStandinScreen(stateFolder, udid, picture);
}

// Both variables are put back when the object goes, so a child started later no longer sees this
// folder.
StandinHome::StandinHome(const QString& stateFolder)
    : m_folder(stateFolder)
    , m_home("SIMCTL_STANDIN_HOME", QFile::encodeName(stateFolder))
    , m_xcrun("QUORVEL_XCRUN", QUORVEL_STANDIN_XCRUN)
{ }

bool StandinHome::layOutDemo() const
{
    return layOutStandinDemo(m_folder);
}

} // namespace quorvel::test
