// Every library may include only itself and the libraries below it. Tools are leaves: only the
// composers use other tools, through their services and models, never their views. No library
// links a tool it does not use.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

// Low to high. Libraries on one level may not include each other, but for the tools.
const QList<QStringList>& layers()
{
    // The position in this list is the level: "platform" is 0, "tools" 8, "tools/workspaces" 10
    // and "app" 11. A new folder directly under src/ must be added here, or EveryLibraryHasALevel
    // fails.
    static const QList<QStringList> order{
        {"platform"},
        {"process"},
        {"simulator"},
        {"values"},
        {"ui-kit"},
        {"selection", "attachment"},
        {"toolbar"},
        {"panels"},
        {"tools"},
        {"palette", "telemetry"},
        {"tools/workspaces"},
        {"app"},
    };
    return order;
}

// The library a source path (relative to src/) belongs to: "selection/AppPicker.h" is
// "tools/apps", whose level is the tools' unless it is listed on its own.
QString libraryOf(const QString& path)
{
    // A header written without a folder would come out as "app" too, so callers deal with those
    // before they ask.
    const QStringList parts = path.split(u'/');
    if (parts.size() == 1)
        return QStringLiteral("app"); // main.cpp
    // Three parts or more name one tool: "tools/capture/X.h" is "tools/capture". With two, as in
    // "tools/X.h", the file lies in the shared folder itself and the library is "tools".
    if (parts[0] == u"tools" && parts.size() > 2)
        return parts[0] + u'/' + parts[1];
    return parts[0];
}

// The exact name is looked up first, so "tools/workspaces" gets its own level 10. Any other
// "tools/..." falls back to "tools" and gets 8; that second call cannot recurse again, as "tools"
// has no slash. An unlisted library gives nullopt, which callers must check.
std::optional<int> levelOf(const QString& library)
{
    for (int level = 0; level < layers().size(); ++level) {
        if (layers()[level].contains(library))
            return level;
    }
    if (library.startsWith(u"tools/"))
        return levelOf(QStringLiteral("tools"));
    return std::nullopt;
}

// One quoted include: `file` is relative to the scanned root, `line` counts from 1, and `header`
// is the text between the quotes, unresolved.
struct Include {
    QString file;
    int line;
    QString header;
};

QList<Include> includesUnder(const QString& root)
{
    // Only quoted includes are taken; those in angle brackets are left out of every rule here. The
    // anchor skips an include behind `//`. The `re` delimiter is needed because the pattern itself
    // contains `)"`, which would end a plain raw string.
    static const QRegularExpression include(QStringLiteral(R"re(^\s*#\s*include\s+"([^"]+)")re"));
    QList<Include> found;
    QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        int line = 0;
        while (!file.atEnd()) {
            ++line;
            const auto match = include.match(QString::fromUtf8(file.readLine()));
            if (match.hasMatch())
                found.append({QDir(root).relativeFilePath(path), line, match.captured(1)});
        }
    }
    return found;
}

const QString sourceRoot = QStringLiteral(QUORVEL_SOURCE_DIR "/src");

TEST(Layers, EveryLibraryHasALevel)
{
    // Only the folders directly under src/ are asked about. The single tools need no entry, since
    // levelOf() gives them the level of "tools".
    for (const QString& entry : QDir(sourceRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        EXPECT_TRUE(levelOf(entry).has_value()) << entry.toStdString();
}

TEST(Layers, NoIncludeReachesUp)
{
    for (const Include& include : includesUnder(sourceRoot)) {
        if (!include.header.contains(u'/'))
            continue; // a header beside the file
        const QString from = libraryOf(include.file);
        // This works on the header as written, so an include across libraries has to be spelled
        // from src/, not with "../".
        const QString to = libraryOf(include.header);
        if (from == to)
            continue;
        const auto fromLevel = levelOf(from);
        const auto toLevel = levelOf(to);
        // Must come before the levels are dereferenced below. It also reports an include whose
        // first folder is no known library.
        ASSERT_TRUE(fromLevel && toLevel) << include.file.toStdString() << ": " << include.header.toStdString();
        // Tools on one level pass here and are judged by ToolsAreLeaves instead. "palette"
        // including "telemetry" fails, both being on 9, and so does "tools/capture" including
        // "tools/workspaces", since 10 is not below 8.
        const bool sidewaysTools = from.startsWith(u"tools") && to.startsWith(u"tools") && *fromLevel == *toLevel;
        EXPECT_TRUE(*toLevel < *fromLevel || sidewaysTools)
            << include.file.toStdString() << ':' << include.line << " (" << from.toStdString() << ") includes "
            << include.header.toStdString() << " (" << to.toStdString() << ")";
    }
}

// The tools that put other tools together by design.
const QStringList composers{QStringLiteral("tools/scenarios"), QStringLiteral("tools/workspaces"),
                            QStringLiteral("tools/screenshot-sessions")};

// A header that declares widgets, going by the names the tree gives them.
bool isViewHeader(const QString& header)
{
    // The word must come right before ".h" and with its capital: "AppPicker.h" is a view,
    // "AppPickerModel.h" and "Preview.h" are not. A widget header with another ending needs its
    // word added here.
    static const QRegularExpression view(
        QStringLiteral(R"re((View|Panel|Pieces|Row|Picker|Chooser|Sheet|Controller|Window|Button|Badge|Label)\.h$)re"));
    return view.match(header).hasMatch();
}

TEST(Layers, ToolsAreLeaves)
{
    for (const Include& include : includesUnder(sourceRoot)) {
        if (!include.header.contains(u'/'))
            continue;
        const QString from = libraryOf(include.file);
        const QString to = libraryOf(include.header);
        // "tools" alone is the library all tools share (the links the environment fills in).
        if (from == to || !from.startsWith(u"tools/") || !to.startsWith(u"tools/"))
            continue;
        // Both conditions must hold: the including tool is a composer and the header is no view.
        // "tools/workspaces" is held to this as well, although its higher level already satisfies
        // NoIncludeReachesUp.
        EXPECT_TRUE(composers.contains(from) && !isViewHeader(include.header))
            << include.file.toStdString() << ':' << include.line << " includes " << include.header.toStdString()
            << (composers.contains(from) ? ", a view of another tool" : ": only the composers use other tools");
    }
}

// quorvel_tools_push_privacy is src/tools/push-privacy.
QString folderOfTarget(const QString& target)
{
    // The prefix is cut by length, unchecked, so the target must begin with "quorvel_", as the
    // pattern in the test below ensures. Only the underscore after "tools" becomes a slash; the
    // rest become hyphens.
    QString folder = target.mid(QStringLiteral("quorvel_").size());
    if (folder.startsWith(u"tools_"))
        folder = QStringLiteral("tools/") + folder.mid(6);
    return folder.replace(u'_', u'-');
}

TEST(Layers, NoLibraryLinksAToolItDoesNotInclude)
{
    // The first capture is the library's folder, the second its whole DEPS list, which may run
    // over several lines because `[^)]` matches line breaks.
    static const QRegularExpression library(QStringLiteral(R"re(quorvel_library\(\s*(\S+)\s+DEPS([^)]*)\))re"));
    static const QRegularExpression toolTarget(QStringLiteral(R"re(\bquorvel_tools_[a-z_]+\b)re"));
    const QList<Include> includes = includesUnder(sourceRoot);
    QDirIterator it(sourceRoot, {QStringLiteral("CMakeLists.txt")}, QDir::Files, QDirIterator::Subdirectories);
    int checked = 0;
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const auto declaration = library.match(QString::fromUtf8(file.readAll()));
        if (!declaration.hasMatch())
            continue;
        const QString folder = declaration.captured(1);
        for (auto link = toolTarget.globalMatch(declaration.captured(2)); link.hasNext();) {
            const QString used = folderOfTarget(link.next().captured(0));
            ++checked;
            // One include from any file of the library is enough to justify the link. The slash
            // after the folder keeps "tools/app" from being satisfied by a header in "tools/apps".
            const bool included = std::any_of(includes.begin(), includes.end(), [&](const Include& include) {
                return libraryOf(include.file) == folder && include.header.startsWith(used + u'/');
            });
            EXPECT_TRUE(included) << folder.toStdString() << " links " << used.toStdString()
                                  << " but includes none of it";
        }
    }
    // If the CMake files came to be written differently, the patterns would match nothing and the
    // loop would pass without checking a link.
    EXPECT_GT(checked, 0) << "no tool link found: the reading of the CMake files is wrong";
}

// A tool is its folder: the folder declares its registration to the build, which writes the one
// list the application calls, so nothing outside the folder names the registration.
TEST(Layers, ToolsRegisterFromTheirOwnFolders)
{
    static const QRegularExpression registration(QStringLiteral(R"re(^tools/[^/]+/[^/]+Registration\.h$)re"));
    // The target, HEADER and a numeric QUIT_ORDER must all be there in this order. A call that
    // lacks one does not match, and its header is reported as undeclared.
    static const QRegularExpression declared(
        QStringLiteral(R"re(quorvel_tool_registration\(\s*\w+\s+HEADER\s+(\S+)\s+QUIT_ORDER\s+\d+\s*\))re"));
    for (const Include& include : includesUnder(sourceRoot)) {
        // A folder's own files may include the header by its bare name, which this pattern does
        // not match.
        if (!registration.match(include.header).hasMatch())
            continue;
        EXPECT_EQ(libraryOf(include.file), libraryOf(include.header))
            << include.file.toStdString() << ':' << include.line << " names the registration "
            << include.header.toStdString();
    }
    int registrations = 0;
    QDirIterator it(sourceRoot + QStringLiteral("/tools"), {QStringLiteral("*Registration.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo header(it.next());
        ++registrations;
        // The CMakeLists.txt must lie right beside the header; a declaration in a parent folder
        // does not count.
        QFile cmake(header.dir().filePath(QStringLiteral("CMakeLists.txt")));
        ASSERT_TRUE(cmake.open(QIODevice::ReadOnly)) << header.filePath().toStdString();
        QStringList headers;
        for (auto match = declared.globalMatch(QString::fromUtf8(cmake.readAll())); match.hasNext();)
            headers.append(match.next().captured(1));
        EXPECT_TRUE(headers.contains(header.fileName()))
            << cmake.fileName().toStdString() << " does not declare " << header.fileName().toStdString();
    }
    EXPECT_GT(registrations, 0) << "no registration found: the reading of the tool folders is wrong";
}

TEST(Layers, ToolsUseEachOtherWithoutACircle)
{
    // An edge leads from a tool to each tool it includes. A bare header counts as the file's own
    // library and adds none.
    QHash<QString, QSet<QString>> uses;
    for (const Include& include : includesUnder(sourceRoot)) {
        const QString from = libraryOf(include.file);
        const QString to = include.header.contains(u'/') ? libraryOf(include.header) : from;
        if (from != to && from.startsWith(u"tools") && to.startsWith(u"tools"))
            uses[from].insert(to);
    }
    QHash<QString, int> state; // 1 on the path, 2 done
    QStringList path;
    // Walks depth first. With a using b and b using a, visit(a) marks a 1, visit(b) finds a still
    // on the path and reports "a -> b -> a". It is a std::function so that the lambda can call
    // itself.
    std::function<void(const QString&)> visit = [&](const QString& tool) {
        state[tool] = 1;
        path.append(tool);
        // value() gives an empty set for a tool that uses none, without adding a key.
        for (const QString& next : uses.value(tool)) {
            if (state.value(next) == 1)
                ADD_FAILURE() << "circle: " << path.join(QStringLiteral(" -> ")).toStdString() << " -> "
                              << next.toStdString();
            else if (state.value(next) == 0)
                visit(next);
        }
        path.removeLast();
        // A tool marked done is not walked again, so one reached by two separate routes is neither
        // a circle nor visited twice.
        state[tool] = 2;
    };
    // Starting from every tool that uses another finds circles in parts of the graph that are not
    // connected.
    for (const QString& tool : uses.keys()) {
        if (state.value(tool) == 0)
            visit(tool);
    }
}

} // namespace
