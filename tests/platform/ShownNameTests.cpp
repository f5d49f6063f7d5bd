/*
 * Checks how a stored name is turned into text that can be shown. A table pairs stored names with
 * the exact result: unchanged, or wrapped in a direction isolate with troublesome characters
 * replaced by visible marks. Two further checks on each result look for leftover control and
 * direction characters without using the expected column, so a row that wrongly expects one still
 * fails.
 */
#include "platform/ShownName.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quorvel {
namespace {

TEST(ShownName, IsolatesNamesFromOutsideAndShowsTheirControlCharactersAsMarks)
{
    // U+2068 opens an isolate whose direction comes from its first strong character and U+2069
    // closes it, so the name cannot reorder the text around it.
    const QString fsi(u'\u2068');
    const QString pdi(u'\u2069');
    // C0 controls map to the picture at U+2400 plus their code (0x1B gives U+241B) and delete to
    // U+2421; the other replaced characters become U+FFFD. Each row with a replacement is isolated
    // too, even with no right-to-left letter in it. In new rows, mind that a \x escape swallows
    // every hex digit after it.
    const struct {
        const char* name;
        QString stored;
        QString shown;
    } cases[] = {
        {"plain ASCII stays as it is", "iPhone 15 Pro", "iPhone 15 Pro"},
        {"right-to-left letters are isolated", QString::fromUtf8("טלפון 15"),
         fsi + QString::fromUtf8("טלפון 15") + pdi},
        {"a right-to-left override", QString::fromUtf8("Evil\u202Eder"),
         fsi + QString::fromUtf8("Evil\uFFFDder") + pdi},
        {"an isolate that tries to close early", QString::fromUtf8("a\u2069b\u2067c"),
         fsi + QString::fromUtf8("a\uFFFDb\uFFFDc") + pdi},
        {"an escape sequence", QString::fromUtf8("Phone\x1B[31mRED"),
         fsi + QString::fromUtf8("Phone\u241B[31mRED") + pdi},
        {"a bell", QString::fromUtf8("Ring\x07"), fsi + QString::fromUtf8("Ring\u2407") + pdi},
        {"a newline and a carriage return", QString::fromUtf8("two\r\nlines"),
         fsi + QString::fromUtf8("two\u240D\u240Alines") + pdi},
        {"delete and a C1 control", QString::fromUtf8("x\x7Fy\u0085z"),
         fsi + QString::fromUtf8("x\u2421y\uFFFDz") + pdi},
        {"a line separator", QString::fromUtf8("a\u2028b"), fsi + QString::fromUtf8("a\uFFFDb") + pdi},
        {"an accented name keeps its letters", QString::fromUtf8("Zoë’s iPad"), QString::fromUtf8("Zoë’s iPad")},
        {"a name told apart by its id's end", QString::fromUtf8("iPhone 15 · …2222"),
         QString::fromUtf8("iPhone 15 · …2222")},
        {"Arabic digits are isolated", QString::fromUtf8("Phone ١٢"), fsi + QString::fromUtf8("Phone ١٢") + pdi},
        // A direction mark would set the direction the whole name is laid out in ("!" before
        // "Phone 15"), and a screen reader would read it.
        {"a left-to-right mark", QString::fromUtf8("Pay\u200E.exe"), fsi + QString::fromUtf8("Pay\uFFFD.exe") + pdi},
        {"a right-to-left mark", QString::fromUtf8("\u200FPhone 15!"),
         fsi + QString::fromUtf8("\uFFFDPhone 15!") + pdi},
        {"an Arabic letter mark", QString::fromUtf8("Phone\u061C 15!"),
         fsi + QString::fromUtf8("Phone\uFFFD 15!") + pdi},
        {"marks beside right-to-left letters", QString::fromUtf8("\u200Eטלפון\u200F 15"),
         fsi + QString::fromUtf8("\uFFFDטלפון\uFFFD 15") + pdi},
    };
    const auto isDirectionControl = [](QChar c) {
        const char16_t u = c.unicode();
        return u == 0x200E || u == 0x200F || u == 0x061C || (u >= 0x202A && u <= 0x202E)
            || (u >= 0x2066 && u <= 0x2069);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString shown = shownName(c.stored);
        EXPECT_EQ(shown, c.shown);
        // The marks are symbols and pass. This check sees only category Cc; direction controls are
        // Cf and need the one below.
        for (const QChar character : shown)
            EXPECT_FALSE(character.category() == QChar::Other_Control) << int(character.unicode());
        // None is left inside the isolate that sets the name apart.
        const QString inside = shown.startsWith(fsi) && shown.endsWith(pdi) ? shown.mid(1, shown.size() - 2) : shown;
        // The outer pair is itself in the range U+2066 to U+2069 and would trip this check, so it
        // is cut off first.
        EXPECT_FALSE(std::ranges::any_of(inside, isDirectionControl)) << inside.toStdString();
    }
}

} // namespace
} // namespace quorvel
