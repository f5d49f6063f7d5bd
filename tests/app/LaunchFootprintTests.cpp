// What the program itself has loaded once launched and at rest: the libraries that only one tool's
// rarer work needs are not among them, nor the program's own libraries, whose code the executable
// holds; and the modules it loads later name none of those libraries.
#include "platform/UserDefaults.h"
#include "process/ProcessRunner.h"
#include "telemetry/AnalyticsSettingsStore.h"
#include "telemetry/CrashReportSettingsStore.h"

#include "ChildProcess.h"
#include "MappedFiles.h"
#include "RunEventsUntil.h"
#include "SelectionTestSupport.h"
#include "StandinInvocations.h"
#include "StandinSupport.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <elf.h>

#include <cstring>
#include <optional>
#include <vector>

#ifdef QUORVEL_EXECUTABLE

namespace quorvel {
namespace {

using namespace test;

// The program launched once against the stand-in, at rest, with what it has mapped.
class LaunchFootprint : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        home = new TempDir;
        {
            // Both questions answered: no window opens.
            UserDefaults defaults(home->filePath("config/Quorvel/Quorvel.plist"));
            defaults.setBoolean(AnalyticsSettingsStore::enabledKey, false);
            defaults.setBoolean(CrashReportSettingsStore::enabledKey, false);
        }
        QDir().mkpath(home->filePath("run"));
        QDir().mkpath(home->filePath("tmp"));
        QFile::setPermissions(home->filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ScopedVariable standin("SIMCTL_STANDIN_HOME", QFile::encodeName(home->filePath("standin")));
        if (!layOutStandinDemo(home->filePath("standin"))) {
            failure = "the stand-in's demo set was not laid out";
            return;
        }
        const QMap<QByteArray, QByteArray> environment{
            {"HOME", QFile::encodeName(home->path())},
            {"XDG_CONFIG_HOME", QFile::encodeName(home->filePath("config"))},
            {"XDG_DATA_HOME", QFile::encodeName(home->filePath("data"))},
            {"XDG_CACHE_HOME", QFile::encodeName(home->filePath("cache"))},
            {"XDG_RUNTIME_DIR", QFile::encodeName(home->filePath("run"))},
            // A temporary folder of its own: a launch clears what no running copy holds there.
            {"TMPDIR", QFile::encodeName(home->filePath("tmp"))},
            {"QT_QPA_PLATFORM", "offscreen"},
            {"QUORVEL_XCRUN", QUORVEL_STANDIN_XCRUN},
            {"SIMCTL_STANDIN_HOME", QFile::encodeName(home->filePath("standin"))},
        };
        auto quorvel = ChildProcess::start({QUORVEL_EXECUTABLE}, environment);
        if (!quorvel) {
            failure = "the program did not start";
            return;
        }
        if (!runEventsUntil(
                [&] { return QFileInfo(home->filePath("data/Quorvel/CrashReports/session.json")).isFile(); })) {
            failure = "the launch never finished";
            return;
        }
        // The launch's own background work has answered: the devices are listed.
        if (!runEventsUntil([&] { return standinIsIdleAfterADeviceList(home->filePath("standin")); })) {
            failure = "the launch never read its device list";
            return;
        }
        loaded = mappedFiles(quorvel->pid());
        running = quorvel->isRunning();
    }

    static void TearDownTestSuite()
    {
        delete home;
        home = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(failure.empty()) << failure;
        // The maps were read: the program itself is among them.
        ASSERT_TRUE(loaded.contains(QFileInfo(QStringLiteral(QUORVEL_EXECUTABLE)).fileName()))
            << loaded.join(u' ').toStdString();
        EXPECT_TRUE(running);
    }

    static inline TempDir* home = nullptr;
    static inline std::string failure;
    static inline QStringList loaded;
    static inline bool running = false;
};

// Nor libcrypto (update signatures), SQLite (the database inspector) or Qt Network with Kerberos
// (telemetry's requests).
TEST_F(LaunchFootprint, AtRestNoMoviePdfOrSecretsLibraryIsLoaded)
{
    for (const QString& library : loaded) {
        for (const char* unwanted :
             {"libavformat.so", "libavcodec.so", "libavutil.so", "libQt6Multimedia.so", "libQt6Pdf.so",
              "libQt6PdfWidgets.so", "libquorvel_tools_capture_player.so", "libquorvel_ui_kit_pdf.so",
              "libsecret-1.so", "libcrypto.so", "libsqlite3.so", "libQt6Network.so", "libgssapi_krb5.so",
              "libquorvel_telemetry_network.so"})
            EXPECT_FALSE(library.startsWith(QLatin1String(unwanted))) << library.toStdString();
    }
}

// The executable holds the program's code: looking up symbols across its own libraries took about
// as long as a bare window's whole start.
TEST_F(LaunchFootprint, TheProgramLoadsNoneOfItsOwnLibraries)
{
    for (const QString& library : loaded)
        EXPECT_FALSE(library.startsWith(QLatin1String("libquorvel_"))) << library.toStdString();
}

// The libraries a shared object names to be loaded with it.
QStringList neededLibraries(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("<unreadable>")};
    const QByteArray bytes = file.readAll();
    const auto at = [&](std::uint64_t offset, std::size_t size) {
        return offset + size <= std::uint64_t(bytes.size()) ? bytes.constData() + offset : nullptr;
    };
    Elf64_Ehdr header;
    if (!at(0, sizeof header))
        return {QStringLiteral("<not an ELF file>")};
    std::memcpy(&header, bytes.constData(), sizeof header);
    std::vector<Elf64_Phdr> segments(header.e_phnum);
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const char* segment = at(header.e_phoff + i * sizeof(Elf64_Phdr), sizeof(Elf64_Phdr));
        if (!segment)
            return {QStringLiteral("<truncated>")};
        std::memcpy(&segments[i], segment, sizeof(Elf64_Phdr));
    }
    // An address of the loaded object as an offset in the file.
    const auto fileOffset = [&](std::uint64_t address) -> std::optional<std::uint64_t> {
        for (const Elf64_Phdr& segment : segments) {
            if (segment.p_type == PT_LOAD && address >= segment.p_vaddr
                && address < segment.p_vaddr + segment.p_filesz)
                return address - segment.p_vaddr + segment.p_offset;
        }
        return std::nullopt;
    };
    std::vector<Elf64_Dyn> entries;
    for (const Elf64_Phdr& segment : segments) {
        if (segment.p_type != PT_DYNAMIC)
            continue;
        for (std::uint64_t offset = 0; offset + sizeof(Elf64_Dyn) <= segment.p_filesz; offset += sizeof(Elf64_Dyn)) {
            Elf64_Dyn entry;
            const char* raw = at(segment.p_offset + offset, sizeof entry);
            if (!raw)
                break;
            std::memcpy(&entry, raw, sizeof entry);
            if (entry.d_tag == DT_NULL)
                break;
            entries.push_back(entry);
        }
    }
    std::optional<std::uint64_t> strings;
    for (const Elf64_Dyn& entry : entries) {
        if (entry.d_tag == DT_STRTAB)
            strings = fileOffset(entry.d_un.d_ptr);
    }
    QStringList needed;
    for (const Elf64_Dyn& entry : entries) {
        if (entry.d_tag != DT_NEEDED)
            continue;
        const char* name = strings ? at(*strings + entry.d_un.d_val, 1) : nullptr;
        needed << (name ? QString::fromLocal8Bit(name) : QStringLiteral("<unreadable name>"));
    }
    return needed;
}

// A module takes the program's functions from the process that opens it: were it to name a library
// of the program, opening it beside the executable would load a second copy of that library, with
// second copies of its singletons.
TEST(ProgramModules, NameNoLibraryOfTheProgram)
{
    for (const char* module : {QUORVEL_CAPTURE_PLAYER_MODULE, QUORVEL_PDF_VIEW_MODULE, QUORVEL_NETWORK_MODULE}) {
        const QStringList needed = neededLibraries(QString::fromLocal8Bit(module));
        EXPECT_FALSE(needed.isEmpty()) << module;
        for (const QString& library : needed)
            EXPECT_FALSE(library.startsWith(QLatin1String("libquorvel_")) || library.startsWith(u'<'))
                << module << ": " << library.toStdString();
    }
}

} // namespace
} // namespace quorvel

#endif
