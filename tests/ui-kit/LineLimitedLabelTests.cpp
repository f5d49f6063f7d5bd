// A name wrapped onto at most two lines: a short one shows whole, a long one ends its second line
// with an ellipsis and keeps the whole in its text and tool tip, and the label asks for no more
// height than the lines it draws.

#include "ui-kit/LineLimitedLabel.h"

#include <gtest/gtest.h>

#include <QChar>

namespace quorvel {

TEST(LineLimitedLabel, wrapsOntoTwoLinesAtMostAndKeepsTheWholeTextInReach)
{
    const QString longName = QStringLiteral("Contoso Enterprise Field Service Scheduling and Dispatch Companion Pro "
                                            "for Regional Technicians Ltd");
    struct Case {
        const char* name;
        QString text;
        int lines;
        bool shortened;
    };
    for (const Case& c : {Case{"short", QStringLiteral("Notes"), 1, false}, Case{"long", longName, 2, true}}) {
        SCOPED_TRACE(c.name);
        LineLimitedLabel label(2);
        label.setText(c.text);
        const int width = label.fontMetrics().horizontalAdvance(QStringLiteral("Contoso Enterprise Field"));
        label.resize(width, label.heightForWidth(width));
        label.show();
        const QStringList lines = label.shownLines();
        EXPECT_EQ(lines.size(), c.lines) << lines.join(u'|').toStdString();
        EXPECT_EQ(label.heightForWidth(width), c.lines * label.fontMetrics().lineSpacing());
        for (const QString& line : lines)
            EXPECT_LE(label.fontMetrics().horizontalAdvance(line), width) << line.toStdString();
        EXPECT_EQ(lines.last().endsWith(QChar(0x2026)), c.shortened) << lines.last().toStdString();
        EXPECT_EQ(label.text().toStdString(), c.text.toStdString());
        EXPECT_EQ(label.toolTip().toStdString(), (c.shortened ? c.text : QString()).toStdString());
    }
}

} // namespace quorvel
