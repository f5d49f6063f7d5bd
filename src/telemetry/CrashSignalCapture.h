#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace quorvel {

// The program's own crash capture: the system hands a Linux program no crash diagnostics. On
// SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP or SIGSYS a handler on an alternate stack
// writes a record (a header made at launch, the signal, the time, the return addresses) to a
// file opened at launch, then lets the signal kill the process as before.
class CrashSignalCapture {
public:
    // What the record says about the program, fixed at launch.
    struct Header {
        QString identifier;
        QString version;
        QString build;
        QString osVersion;
        QString architecture; // the machine name of uname(2)
    };

    // Opens "crash-<pid>-<ms>.record" in `folder` (made 0700) and installs the handlers. Once per
    // process; false when the file cannot be opened or a capture is installed already.
    static bool install(const QString& folder, const Header& header);
    // Restores the earlier handlers and removes the record file when nothing was written.
    static void uninstall();
    // The open record file of this process; empty without a capture.
    static QString recordPath();

    // The header as the record carries it, with the images loaded now.
    static QByteArray headerText(const Header& header);
};

// The diagnostic document (see the README) of one crash record; none when the record is
// damaged. Signals and exception types take the numbers crash reports use.
std::optional<nlohmann::json> crashDiagnosticDocument(const QByteArray& record);

} // namespace quorvel
