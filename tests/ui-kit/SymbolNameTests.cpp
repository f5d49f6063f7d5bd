// Every symbol name the program draws has a glyph in the symbol table: a name without one draws
// nothing, and the gap shows only where the symbol should be. Read from the source tree: the
// names handed to the symbol functions and widgets, and every dotted name made of the words that
// symbol names are made of.

#include "ui-kit/SymbolTable.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <map>

namespace quorvel {
namespace {

const QString sourceRoot = QStringLiteral(QUORVEL_SOURCE_DIR "/src");

// The words of the table's names ("exclamationmark", "triangle", "fill"…).
QSet<QString> symbolWords()
{
    QSet<QString> words;
    for (const QString& name : SymbolTable::symbolNames())
        for (const QString& word : name.split(u'.'))
            words.insert(word);
    return words;
}

// Each symbol name the source uses, with the places it is used ("tools/x/View.cpp:12").
std::map<QString, QStringList> symbolNamesInSource()
{
    // The first argument of the functions and widgets that take a symbol name first, and the second
    // of the action button's.
    static const QRegularExpression passed(QString::fromLatin1(
        R"re(\b(?:SymbolTable::(?:icon|pixmap|text|makeLabel|glyph)|symbolButton|SecondaryIconButton)re"
        R"re(|iconButton|makeIconButton|makeSymbolLabel|makeRowSymbol|symbolLine|symbolRow)re"
        R"re(|SymbolTextLine|ArrowButton)\s*\(\s*(?:QStringLiteral\(\s*|u)?"([^"\n]*)")re"
        R"re(|\bQuorvelActionButton\s*\(\s*[^,;]+,\s*(?:QString\()?(?:QStringLiteral\(\s*|u)?"([^"\n]*)")re"));
    static const QRegularExpression literal(QString::fromLatin1(R"re("([a-z][a-z0-9]*(?:\.[a-z0-9]+)+)")re"));
    static const QRegularExpression symbolShape(QStringLiteral("^[a-z][a-z0-9.]*$"));
    const QSet<QString> words = symbolWords();
    std::map<QString, QStringList> names;
    QDirIterator it(sourceRoot, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(QStringLiteral("ui-kit/SymbolTable.cpp")))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        const QString where = path.mid(sourceRoot.size() + 1);
        const auto lineOf = [&](qsizetype offset) {
            return QString::number(text.left(offset).count(u'\n') + 1);
        };
        for (auto match = passed.globalMatch(text); match.hasNext();) {
            const QRegularExpressionMatch found = match.next();
            const int group = found.hasCaptured(1) ? 1 : 2;
            // A title or a label beside the symbol is no symbol name.
            if (symbolShape.match(found.captured(group)).hasMatch())
                names[found.captured(group)] << where + u':' + lineOf(found.capturedStart(group));
        }
        for (auto match = literal.globalMatch(text); match.hasNext();) {
            const QRegularExpressionMatch found = match.next();
            const QStringList parts = found.captured(1).split(u'.');
            if (std::all_of(parts.begin(), parts.end(), [&](const QString& part) { return words.contains(part); }))
                names[found.captured(1)] << where + u':' + lineOf(found.capturedStart(1));
        }
    }
    return names;
}

TEST(SymbolNameTest, everySymbolNameTheSourceUsesHasAGlyph)
{
    const std::map<QString, QStringList> names = symbolNamesInSource();
    // The reading finds the names where the panels use them, or it checks nothing.
    for (const char* known : {"arrow.clockwise", "doc.on.doc", "exclamationmark.triangle.fill", "trash"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(known))) << known << " was not found in the source";
    for (const auto& [name, places] : names)
        EXPECT_TRUE(SymbolTable::glyph(name).has_value())
            << "\"" << name.toStdString() << "\" has no glyph, used at " << places.join(", ").toStdString();
}

} // namespace
} // namespace quorvel
