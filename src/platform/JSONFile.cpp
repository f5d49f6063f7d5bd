#include "platform/JSONFile.h"

#include "platform/PlatformLog.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <sys/stat.h>

#include <cerrno>

namespace quorvel {
namespace {

constexpr auto ownerOnlyFolder = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr auto ownerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// mkdir -p where every folder it creates gets 0700.
void makeOwnerOnlyPath(const QString& folder)
{
    const QString absolute = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QString path;
    const QStringList parts = absolute.split(u'/', Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        path += u'/' + part;
        const QByteArray native = QFile::encodeName(path);
        if (::mkdir(native.constData(), 0700) == 0)
            ::chmod(native.constData(), 0700); // past the umask
        else if (errno != EEXIST)
            return;
    }
}

} // namespace

void writeJSONFile(const nlohmann::json& value, const QString& filePath, const QString& storeDirectory)
{
    makeOwnerOnlyPath(QFileInfo(filePath).absolutePath());
    QFile::setPermissions(storeDirectory, ownerOnlyFolder);

    std::string encoded;
    try {
        encoded = value.dump(); // compact; nlohmann::json keeps object keys sorted
    } catch (const nlohmann::json::exception& error) {
        qCWarning(platformLog) << "Could not encode" << filePath << ":" << error.what();
        return;
    }

    QSaveFile file(filePath);
    bool saved = false;
    if (file.open(QIODevice::WriteOnly)) {
        // The temporary file is owner-only before any byte lands in it.
        file.setPermissions(ownerOnlyFile);
        if (file.write(encoded.data(), static_cast<qint64>(encoded.size())) == static_cast<qint64>(encoded.size()))
            saved = file.commit();
        else
            file.cancelWriting();
    }
    if (!saved)
        qCWarning(platformLog) << "Could not write" << filePath << ":" << file.errorString();
    QFile::setPermissions(filePath, ownerOnlyFile);
}

} // namespace quorvel
