// pbcopy, pbpaste and pbsync of the simulator stand-in, run as a child process.

#include "StandinFixture.h"

#include "RunEventsUntil.h"

#include <QStandardPaths>

namespace quorvel::test {
namespace {

class PasteboardCommands : public StandinFixture {
protected:
    // The demo devices are laid out only if the base SetUp did not skip the test.
    void SetUp() override
    {
        StandinFixture::SetUp();
        if (!IsSkipped())
            layOutDemo();
    }

    // Where a device's copied bytes are stored. The tests read its mode, and its absence shows
    // that a refused or failed command stored nothing.
    QString pasteboardFile(const QString& udid) const { return home() + "/devices/" + udid + "/services/pasteboard"; }
};

TEST_F(PasteboardCommands, PasteGivesBackExactlyTheBytesThatWereCopied)
{
    // The copies go to the same device one after another, so each must replace the one before it
    // completely. The case that is not text gives its length, 8, because the zero byte within it
    // would otherwise end the array after two bytes.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", ""},
        {"plain", "4111 1111 1111 1111"},
        {"line ends and blanks kept", "  two\r\nlines\n\n"},
        {"UTF-8", "Grüße, 東京 ✓"},
        {"not text", QByteArray("\xff\xfe\x00\x01tail", 8)},
        {"large", QByteArray(300000, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const StandinRun copy = runWithInput({"pbcopy", kPhone}, c.bytes);
        ASSERT_EQ(copy.exitCode, 0) << describe(copy);
        EXPECT_TRUE(copy.out.isEmpty());
        // Only the owner may read or write the file. The check holds for the empty copy too, so
        // that one must also leave a file.
        EXPECT_EQ(modeOf(pasteboardFile(kPhone)), 0600u);
        const StandinRun paste = run({"pbpaste", "booted"});
        ASSERT_EQ(paste.exitCode, 0) << describe(paste);
        EXPECT_EQ(paste.out, c.bytes);
    }
    // Each device has its own pasteboard.
    EXPECT_EQ(run({"pbpaste", kPad}).out, QByteArray());
}

TEST_F(PasteboardCommands, DevicesThatAreNotBootedOrDoNotExistAreRefused)
{
    const struct {
        QStringList arguments;
        int exitCode;
    } cases[] = {
        {{"pbcopy", kSE}, 149},
        {{"pbpaste", kSE}, 149},
        {{"pbsync", "host", kSE}, 149},
        {{"pbpaste", "00000000-0000-0000-0000-000000000000"}, 164},
        {{"pbsync", kPhone, "host"}, 64}, // only host to device
        {{"pbpaste"}, 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        // Each command gets the same input, so the refused pbcopy has something it could wrongly
        // store.
        const StandinRun result = runWithInput(c.arguments, "text");
        EXPECT_EQ(result.exitCode, c.exitCode) << describe(result);
        EXPECT_FALSE(result.err.isEmpty());
    }
    EXPECT_FALSE(QFile::exists(pasteboardFile(kSE)));
}

TEST_F(PasteboardCommands, AlteredFaultAddsALineEndThatWasNotCopied)
{
    ASSERT_EQ(runWithInput({"pbcopy", kPhone}, "secret").exitCode, 0);
    // The switch is set for this one child only; the paste after it runs without the fault and
    // shows the stored bytes.
    const StandinRun paste = run({"pbpaste", kPhone}, {{"SIMCTL_STANDIN_FAULT_PBPASTE", "altered"}});
    EXPECT_EQ(paste.exitCode, 0) << describe(paste);
    EXPECT_EQ(paste.out, "secret\n");
    // What was stored is unchanged.
    EXPECT_EQ(run({"pbpaste", kPhone}).out, "secret");
}

TEST_F(PasteboardCommands, SyncWithoutADisplayFailsWithOneLine)
{
    // One display name is empty, the other is a number on which the test counts on finding no
    // server.
    for (const char* display : {"", ":4093"}) {
        SCOPED_TRACE(display);
        const StandinRun sync = run({"pbsync", "host", kPhone}, {{"DISPLAY", display}});
        EXPECT_EQ(sync.exitCode, 1) << describe(sync);
        EXPECT_EQ(sync.err.count('\n'), 1) << describe(sync);
    }
    EXPECT_FALSE(QFile::exists(pasteboardFile(kPhone)));
}

// A private X server, and xclip owning its CLIPBOARD as another program on the desktop would.
class HostClipboard {
public:
    ~HostClipboard()
    {
        // The owner is stopped first, while its server still runs. Each wait is limited to 5
        // seconds, and for a process that was not started both calls do nothing.
        for (QProcess* process : {&m_owner, &m_server}) {
            process->terminate();
            process->waitForFinished(5000);
        }
    }

    // With -displayfd 1 the server chooses a free display itself and writes its number to standard
    // output, so tests running side by side need not agree on one. "99\n" makes display() return
    // ":99".
    bool start()
    {
        // -noreset: the stand-in's display probe is the first client to leave, and a server that
        // resets then refuses the connection Qt opens right after it on a busy machine.
        m_server.start(QStringLiteral("Xvfb"),
                       {"-displayfd", "1", "-nolisten", "tcp", "-noreset", "-screen", "0", "640x480x24"});
        // The number may arrive in pieces, and only the line feed tells that it is whole. The wait
        // also stops when the server has ended or could not start, so the line feed is looked for
        // once more to tell success from that.
        return runEventsUntil([&] {
            m_number += m_server.readAllStandardOutput();
            return m_number.endsWith('\n') || m_server.state() == QProcess::NotRunning;
        }) && m_number.endsWith('\n');
    }
    QString display() const { return ':' + QString::fromLatin1(m_number.trimmed()); }

    // Waits until xclip serves the text.
    bool own(const QByteArray& text)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", display());
        m_owner.setProcessEnvironment(environment);
        // With -quiet xclip stays in the foreground, so m_owner remains the process that holds the
        // clipboard and the destructor can end it.
        m_owner.start(QStringLiteral("xclip"), {"-selection", "clipboard", "-target", "UTF8_STRING", "-quiet", "-i"});
        if (!m_owner.waitForStarted(hangDeadlineMs()))
            return false;
        m_owner.write(text);
        // xclip reads its input to the end before it offers the text, so the channel has to be
        // closed.
        m_owner.closeWriteChannel();
        m_owner.waitForBytesWritten(hangDeadlineMs()); // QProcess writes only while it is waited for
        // Each look runs a reader of its own; a longer pause spares the server.
        return runEventsUntil(
            [&] {
                QProcess reader;
                reader.setProcessEnvironment(environment);
                reader.start(QStringLiteral("xclip"), {"-selection", "clipboard", "-target", "UTF8_STRING", "-o"});
                // Until the owner has taken the clipboard, the reader's output differs from the
                // text and the look is repeated.
                return reader.waitForFinished(hangDeadlineMs()) && reader.readAllStandardOutput() == text;
            },
            hangDeadlineMs(), 50);
    }

private:
    QProcess m_server;
    QProcess m_owner;
    QByteArray m_number;
};

TEST_F(PasteboardCommands, SyncCopiesTheHostClipboardTextOntoTheDevice)
{
    // A machine without these programs skips the test before any process is started.
    if (QStandardPaths::findExecutable("Xvfb").isEmpty() || QStandardPaths::findExecutable("xclip").isEmpty())
        GTEST_SKIP() << "needs Xvfb and xclip";
    // Being a local object, it stops both processes on leaving the test, also when an ASSERT
    // returns early.
    HostClipboard host;
    ASSERT_TRUE(host.start()) << "Xvfb did not report its display";
    const Environment onDisplay {{"DISPLAY", host.display()}};

    // The server is there but nobody owns its clipboard yet. That must fail just as a missing
    // display does, with exit code 1 and a single line.
    const StandinRun empty = run({"pbsync", "host", kPhone}, onDisplay);
    EXPECT_EQ(empty.exitCode, 1) << describe(empty);
    EXPECT_EQ(empty.err.count('\n'), 1) << describe(empty);

    // The text has a character of several bytes and a line feed within it but none at the end, so
    // a changed encoding or an added line end would show in the comparison.
    const QByteArray text = "from the host ✓\nsecond line";
    ASSERT_TRUE(host.own(text));
    const StandinRun sync = run({"pbsync", "host", "booted"}, onDisplay);
    ASSERT_EQ(sync.exitCode, 0) << describe(sync);
    EXPECT_TRUE(sync.err.isEmpty()) << describe(sync);
    // The paste runs without the private display, so the text must come from what the sync stored
    // on the device.
    EXPECT_EQ(run({"pbpaste", kPhone}).out, text);
    EXPECT_EQ(modeOf(pasteboardFile(kPhone)), 0600u);
}

} // namespace
} // namespace quorvel::test
