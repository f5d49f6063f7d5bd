// Every library may include only itself and the libraries below it; tools may use one another
// sideways, never in a circle.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <functional>
#include <optional>

namespace {

// Low to high. Libraries on one level may not include each other, but for the tools.
const QList<QStringList>& layers()
{
    static const QList<QStringList> order{
        {"platform"},
        {"process"},
        {"simulator"},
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

// The library a source path (relative to src/) belongs to: "tools/apps/AppPicker.h" is
// "tools/apps", whose level is the tools' unless it is listed on its own.
QString libraryOf(const QString& path)
{
    const QStringList parts = path.split(u'/');
    if (parts.size() == 1)
        return QStringLiteral("app"); // main.cpp
    if (parts[0] == u"tools" && parts.size() > 2)
        return parts[0] + u'/' + parts[1];
    return parts[0];
}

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

struct Include {
    QString file;
    int line;
    QString header;
};

QList<Include> includesUnder(const QString& root)
{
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
    for (const QString& entry : QDir(sourceRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        EXPECT_TRUE(levelOf(entry).has_value()) << entry.toStdString();
}

TEST(Layers, NoIncludeReachesUp)
{
    for (const Include& include : includesUnder(sourceRoot)) {
        if (!include.header.contains(u'/'))
            continue; // a header beside the file
        const QString from = libraryOf(include.file);
        const QString to = libraryOf(include.header);
        if (from == to)
            continue;
        const auto fromLevel = levelOf(from);
        const auto toLevel = levelOf(to);
        ASSERT_TRUE(fromLevel && toLevel) << include.file.toStdString() << ": " << include.header.toStdString();
        const bool sidewaysTools = from.startsWith(u"tools") && to.startsWith(u"tools") && *fromLevel == *toLevel;
        EXPECT_TRUE(*toLevel < *fromLevel || sidewaysTools)
            << include.file.toStdString() << ':' << include.line << " (" << from.toStdString() << ") includes "
            << include.header.toStdString() << " (" << to.toStdString() << ")";
    }
}

TEST(Layers, ToolsUseEachOtherWithoutACircle)
{
    QHash<QString, QSet<QString>> uses;
    for (const Include& include : includesUnder(sourceRoot)) {
        const QString from = libraryOf(include.file);
        const QString to = include.header.contains(u'/') ? libraryOf(include.header) : from;
        if (from != to && from.startsWith(u"tools") && to.startsWith(u"tools"))
            uses[from].insert(to);
    }
    QHash<QString, int> state; // 1 on the path, 2 done
    QStringList path;
    std::function<void(const QString&)> visit = [&](const QString& tool) {
        state[tool] = 1;
        path.append(tool);
        for (const QString& next : uses.value(tool)) {
            if (state.value(next) == 1)
                ADD_FAILURE() << "circle: " << path.join(QStringLiteral(" -> ")).toStdString() << " -> "
                              << next.toStdString();
            else if (state.value(next) == 0)
                visit(next);
        }
        path.removeLast();
        state[tool] = 2;
    };
    for (const QString& tool : uses.keys()) {
        if (state.value(tool) == 0)
            visit(tool);
    }
}

} // namespace
