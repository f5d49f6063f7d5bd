// `spawn <device> defaults -container …` of the simulator stand-in, run as a child process.

#include "StandinFixture.h"

#include <QFileInfo>

namespace quorvel::test {
namespace {

// Runs each test on the demo apps, whose preference files come in both formats: binary for Notes,
// XML for Weather.
class DefaultsTool : public StandinFixture {
protected:
    void SetUp() override
    {
        StandinFixture::SetUp();
        // The base may have skipped the test, and its return does not stop this function, so the
        // demo is laid out only after checking.
        if (!IsSkipped())
            layOutDemo();
    }

    // Names the app whose container is used; the command brings its own domain. The two may
    // differ: {"delete", "com.example.Other"} with Notes looks for another domain inside the
    // container of Notes.
    QStringList defaults(const QString& bundleIdentifier, const QStringList& command,
                         const QString& device = kPhone) const
    {
        return QStringList {"spawn", device, "defaults", "-container", bundleIdentifier} + command;
    }

    // Asks for the container at each call and covers kPhone only. It gives the file of the domain
    // named after the app, which need not exist.
    QString preferences(const QString& bundleIdentifier) const
    {
        return container(kPhone, bundleIdentifier) + "/Library/Preferences/" + bundleIdentifier + ".plist";
    }

    // "-" sends the export to standard output. It is XML even when the file is binary, so tests
    // can search it for keys. The exit check is not fatal because fatal assertions need a function
    // returning void.
    QByteArray exported(const QString& bundleIdentifier) const
    {
        const StandinRun result = run(defaults(bundleIdentifier, {"export", bundleIdentifier, "-"}));
        EXPECT_EQ(result.exitCode, 0) << describe(result);
        return result.out;
    }
};

// Inserts the entries as they are, so the caller has to pass well-formed key and value elements.
QByteArray xmlDictionary(const QByteArray& entries)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + entries + "</dict></plist>\n";
}

// The texts a reader classifies a failed defaults call by, in the order it tests them: the first
// one found decides.
const char* firstClassifierText(const QByteArray& text, int exitCode)
{
    // Tested ahead of the exit code. A shut down device exits with 149 and prints the lookup text,
    // and is classified by the text, not as "149".
    static const char* const earlier[] = {"Could not find container with identifier", "device is not booted",
                                          "Unable to lookup in current state: Shutdown"};
    for (const char* phrase : earlier) {
        if (text.contains(phrase))
            return phrase;
    }
    // Reached only when none of the earlier texts was found. It also takes precedence over the
    // later phrases.
    if (exitCode == 149)
        return "149";
    for (const char* phrase : {"Could not find key", "not found.", "Could not parse", "was not a dictionary"}) {
        if (text.contains(phrase))
            return phrase;
    }
    return "";
}

TEST_F(DefaultsTool, EveryFailureCarriesTheTextItIsClassifiedBy)
{
    // Code 1 covers requests that were understood but failed, and 64 covers forms the tool does
    // not take. A domain written as a path fails with 1 but, like the 64 rows, carries none of the
    // texts.
    const struct {
        const char* name;
        QStringList arguments;
        QByteArray input;
        int exitCode;
        const char* classifiedAs; // "": by none of the texts
    } cases[] = {
        {"app not installed", defaults("com.example.Nope", {"export", "com.example.Nope", "-"}), {}, 1,
         "Could not find container with identifier"},
        {"device shut down", defaults("com.example.Notes", {"export", "com.example.Notes", "-"}, kSE), {}, 149,
         "Unable to lookup in current state: Shutdown"},
        {"missing key", defaults("com.example.Notes", {"delete", "com.example.Notes", "NoSuchKey"}), {}, 1,
         "Could not find key"},
        {"missing domain", defaults("com.example.Notes", {"delete", "com.example.Other"}), {}, 1, "not found."},
        {"key of a missing domain", defaults("com.example.Notes", {"delete", "com.example.Other", "Key"}), {}, 1,
         "not found."},
        {"input not a property list", defaults("com.example.Notes", {"import", "com.example.Notes", "-"}),
         "key = value", 1, "Could not parse"},
        {"empty input", defaults("com.example.Notes", {"import", "com.example.Notes", "-"}), "", 1,
         "Could not parse"},
        {"input an array", defaults("com.example.Notes", {"import", "com.example.Notes", "-"}),
         "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>", 1, "was not a dictionary"},
        {"domain a path", defaults("com.example.Notes", {"export", "../../x", "-"}), {}, 1, ""},
        {"unsupported command", defaults("com.example.Notes", {"read", "com.example.Notes"}), {}, 64, ""},
        {"export to a file", defaults("com.example.Notes", {"export", "com.example.Notes", "/tmp/x"}), {}, 64, ""},
        {"no container", {"spawn", kPhone, "defaults", "export", "com.example.Notes", "-"}, {}, 64, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const StandinRun result = runWithInput(c.arguments, c.input);
        EXPECT_EQ(result.exitCode, c.exitCode) << describe(result);
        // Compares the characters, not the pointers. A message that happened to contain an earlier
        // phrase would fail here even if it also held the expected one.
        EXPECT_STREQ(firstClassifierText(result.err, result.exitCode), c.classifiedAs) << describe(result);
        // Exports go to standard output, so a failed call must print nothing there that could pass
        // for data.
        EXPECT_TRUE(result.out.isEmpty()) << describe(result);
    }
    // Nothing above changed the preferences.
    EXPECT_TRUE(readFile(preferences("com.example.Notes")).startsWith("bplist00"));
    // Reads the domain back through the tool, since a file that kept its header could still have
    // lost a key to one of the failed deletes or imports.
    EXPECT_TRUE(exported("com.example.Notes").contains("<key>FontSize</key>"));
}

TEST_F(DefaultsTool, ChangesKeepTheFileFormatAndTouchNothingElse)
{
    // Read before the loop, which replaces and then deletes this file; the bytes serve as binary
    // input at the end.
    const QByteArray binaryDomain = readFile(preferences("com.example.Notes"));
    // One app per file format, so that a rewrite which always used a single format would fail for
    // one of them.
    const struct {
        const char* app;
        const char* magic;
        const char* kept;
        const char* deleted;
    } cases[] = {
        {"com.example.Notes", "bplist00", "<key>SortOrder</key>", "FontSize"},
        {"com.example.Weather", "<?xml", "<key>Units</key>", "RefreshMinutes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.app);
        const QString path = preferences(c.app);
        // Confirms the starting format; without it, the later checks would not show that the
        // format was kept.
        ASSERT_TRUE(readFile(path).startsWith(c.magic));

        const StandinRun removed = run(defaults(c.app, {"delete", c.app, c.deleted}));
        EXPECT_EQ(removed.exitCode, 0) << describe(removed);
        EXPECT_TRUE(readFile(path).startsWith(c.magic));
        // Checked on the export because the file itself may be binary, where the key does not
        // appear as an XML element.
        EXPECT_FALSE(exported(c.app).contains(QByteArray("<key>") + c.deleted + "</key>"));
        EXPECT_TRUE(exported(c.app).contains(c.kept));

        // An import replaces the whole domain, in the file's own format.
        const StandinRun imported = runWithInput(defaults(c.app, {"import", c.app, "-"}),
                                                 xmlDictionary("<key>Only</key><integer>7</integer>"));
        EXPECT_EQ(imported.exitCode, 0) << describe(imported);
        // The input was XML in both rounds, so for Notes this shows that the existing file decides
        // the format, not the input.
        EXPECT_TRUE(readFile(path).startsWith(c.magic));
        const QByteArray after = exported(c.app);
        EXPECT_TRUE(after.contains("<key>Only</key>") && after.contains("<integer>7</integer>")) << after.toStdString();
        // This key survived the delete above and is missing from the imported dictionary. Were the
        // import merged into the domain, it would still be there.
        EXPECT_FALSE(after.contains(c.kept));

        // Without a key the whole domain goes, and its file with it.
        const StandinRun cleared = run(defaults(c.app, {"delete", c.app}));
        EXPECT_EQ(cleared.exitCode, 0) << describe(cleared);
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_TRUE(exported(c.app).contains("<dict/>")); // a missing domain exports as empty
    }

    // A new domain is written binary, and a binary import is taken as well.
    const QString fresh = container(kPhone, "com.example.Shop") + "/Library/Preferences/com.example.Shop.extra.plist";
    // The domain is not the app's own identifier, yet its file lands in the container of Shop. The
    // input is the binary preferences of Notes, taken unchanged.
    const StandinRun created = runWithInput(defaults("com.example.Shop", {"import", "com.example.Shop.extra", "-"}),
                                            binaryDomain);
    EXPECT_EQ(created.exitCode, 0) << describe(created);
    EXPECT_TRUE(readFile(fresh).startsWith("bplist00"));
}

} // namespace
} // namespace quorvel::test
