/*
 * Words each app-operation error for the user, and condenses the standard error of a failed simctl
 * run into one short line. The two are separate: message() puts a case's reason into its sentence
 * as it stands, so a reason has to be shortened before the error is made. The helpers at the top
 * split text into lines and recognise blank ones for cleanedDiagnostic().
 */
#include "simulator/SimulatorAppError.h"

#include "platform/GraphemeText.h"
#include "platform/Overloaded.h"
#include "simulator/SimctlRunner.h"

#include <QRegularExpression>
#include <QStringList>

namespace quorvel {

namespace {

bool isLineBreak(char32_t c)
{
    // Line feed, carriage return, vertical tab, form feed, next line, and the Unicode line and
    // paragraph separators.
    return c == '\n' || c == '\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Blanks, tabs and the other space separators (not line breaks).
bool isBlank(QChar c)
{
    // Unicode classes the tab as a control character, not a space separator, so it needs its own
    // test.
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

// Cuts the text at each line break and keeps the pieces that hold something: "a", CR, LF, LF, "b"
// gives "a" and "b".
QStringList nonEmptyLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isLineBreak(text.at(i).unicode()))
            continue;
        if (i > start)
            lines.append(text.mid(start, i - start));
        start = i + 1; // CR LF yields an empty piece between them, which is dropped
    }
    // The last line may end without a break, so the loop has not added it yet.
    if (text.size() > start)
        lines.append(text.mid(start));
    return lines;
}

// The caller already drops lines that start with a plain space or a tab, so this matters for those
// that open with another space, such as a no-break space.
bool isBlankOnly(const QString& line)
{
    for (QChar c : line)
        if (!isBlank(c))
            return false;
    return true;
}

} // namespace

QString SimulatorAppError::message() const
{
    // There is no catch-all handler, so a case added to the variant does not compile until it has
    // a message here.
    return std::visit(
        Overloaded{
            [](const AppNotInstalled& e) {
                return e.bundleIdentifier + QStringLiteral(" is not installed on this simulator.");
            },
            [](const LaunchFailed& e) {
                return QStringLiteral("Couldn't launch ") + e.bundleIdentifier
                    + QStringLiteral(". It may not be installed or may not be launchable.");
            },
            [](const NothingToTerminate& e) { return e.bundleIdentifier + QStringLiteral(" isn't running."); },
            [](const TerminateFailed& e) {
                return QStringLiteral("Couldn't terminate ") + e.bundleIdentifier + QStringLiteral(": ") + e.reason;
            },
            [](const InstallFailed& e) { return QStringLiteral("Install failed: ") + e.reason; },
            [](const UninstallNotAllowed& e) {
                return e.bundleIdentifier + QStringLiteral(" is a system app and can't be uninstalled.");
            },
            [](const UninstallNotConfirmed& e) {
                return QStringLiteral("The simulator did not remove ") + e.bundleIdentifier + QLatin1Char('.');
            },
            [](const UninstallFailed& e) {
                return QStringLiteral("Couldn't uninstall ") + e.bundleIdentifier + QStringLiteral(": ") + e.reason;
            },
            [](const ContainerUnavailable& e) {
                return e.bundleIdentifier + QStringLiteral(" has no such container on this simulator.");
            },
            [](const MalformedAppList& e) { return QStringLiteral("Couldn't read the app list: ") + e.reason; },
            [](const SimctlFailed& e) {
                return QStringLiteral("simctl failed (exit ") + QString::number(e.status) + QStringLiteral("): ")
                    + e.reason;
            },
            [](const CouldNotRun& e) { return QStringLiteral("Couldn't run simctl: ") + e.reason; },
            [](const NoSimulatorSelected&) { return QStringLiteral("Choose a booted simulator."); },
            [](const SimulatorNotBooted&) { return QStringLiteral("The selected simulator is not booted."); },
            [](const InvalidBundleIdentifier&) { return QStringLiteral("That bundle identifier isn't valid."); },
            [](const InstallSourceInvalid&) {
                return QStringLiteral("Choose a built .app bundle (a folder ending in .app).");
            },
            [](const InstallNotAnAppBundle&) {
                return QStringLiteral("That folder isn't an app bundle: it has no readable Info.plist.");
            },
            [](const StaleTarget&) { return QStringLiteral("The selected simulator changed. Try again."); },
            [](const Cancelled&) { return QStringLiteral("Cancelled."); },
            [](const NotAnswering& e) { return notAnsweringText(e.after); },
            [](const SimulatorStateUnknown& e) { return e.reason; },
        },
        value);
}

QString cleanedDiagnostic(const QByteArray& standardError)
{
    // Matches from a slash that follows no letter or digit, through one path component and a
    // second slash, to the end of the line. "Cannot open /a/b: denied" becomes "Cannot open
    // <path>", losing the words after the path as well, while "and/or" and a lone "/tmp" stay.
    static const QRegularExpression absolutePath(QStringLiteral("(?<![A-Za-z0-9])/[A-Za-z0-9_.~-]+/.*$"));

    // Bytes that are not valid UTF-8 become replacement characters, so a damaged message still
    // gives text.
    const QStringList lines = nonEmptyLines(QString::fromUtf8(standardError));
    QStringList kept;
    for (const QString& line : lines) {
        // simctl's detail lines are indented or name the underlying error; keep the headlines.
        if (line.startsWith(QLatin1String("An error was encountered"))
            || line.startsWith(QLatin1String("Underlying error")) || line.startsWith(QLatin1Char('\t'))
            || line.startsWith(QLatin1Char(' ')) || isBlankOnly(line))
            continue;
        kept.append(line);
    }
    // When the filter has dropped every line, the unfiltered ones are used, so output made up of
    // indented detail alone still tells the user something.
    const QStringList& chosen = kept.isEmpty() ? lines : kept;
    QStringList parts;
    for (qsizetype i = 0; i < chosen.size() && i < 2; ++i) {
        QString line = chosen.at(i);
        line.replace(absolutePath, QStringLiteral("<path>"));
        parts.append(line);
    }
    const QString joined = parts.join(QLatin1Char(' '));
    // Reached when standard error is empty or holds only line breaks, as there is then no line to
    // choose.
    if (joined.isEmpty())
        return QStringLiteral("no diagnostic");
    // The cut comes after the paths are replaced: a path cut off before its second slash would no
    // longer match the pattern, and its start would show.
    return GraphemeText::left(joined, 200);
}

} // namespace quorvel
