#pragma once

#include <QString>

#include <expected>

namespace quorvel {

struct StandardFolderError {
    enum class Code {
        CouldNotCreate, // mkdir or mkdtemp failed (errorNumber tells why)
        NotADirectory, // something else is in the way
        IsSymlink, // a link where our private folder should be
        WrongOwner, // the folder belongs to another user
        CouldNotCheck, // lstat, open or chmod failed
        InvalidName, // a sub-folder prefix that is not a plain name
    };
    Code code = Code::CouldNotCreate;
    QString path;
    int errorNumber = 0;

    bool operator==(const StandardFolderError&) const = default;
    QString message() const;
};

// Where the program keeps its files. Everything follows the XDG variables and TMPDIR as Qt reads
// them at the time of the call, so tests point them at temporary folders.
class StandardFolders {
public:
    StandardFolders() = delete;

    // QStandardPaths::GenericDataLocation + "/Quorvel" (~/.local/share/Quorvel), created with
    // mode 0700 when missing.
    static std::expected<QString, StandardFolderError> supportRoot();

    // The XDG Pictures and Movies folders; not created.
    static QString pictures();
    static QString movies();

    // QDir::tempPath() + "/quorvel-<uid>": the private root of every temporary path, because the
    // system's temporary folder is shared on Linux. Checked on each call, see ensurePrivateFolder.
    // When something that is not ours holds that name (another user's folder or file, a link), the
    // run goes on with a fresh "quorvel-<uid>-XXXXXX" folder (mkdtemp), the same one for every call.
    static std::expected<QString, StandardFolderError> temporaryRoot();

    // A new, empty folder "<prefix>XXXXXX" (mode 0700) below temporaryRoot(). `prefix` is a plain
    // name ("Quorvel-Reset-"), without "/".
    static std::expected<QString, StandardFolderError> makeTemporaryFolder(const QString& prefix);

    // Creates `path` with mode 0700 if missing, then checks that it is a directory (not a link)
    // owned by this user with mode 0700; a wrong mode on our own folder is put right, anything
    // else is refused.
    static std::expected<QString, StandardFolderError> ensurePrivateFolder(const QString& path);
};

} // namespace quorvel
