// A wrapping label breaks a word too wide for its line instead of cutting it at the edge, asks for
// no more width than a few characters, and otherwise wraps as a word-wrapped QLabel does.

#include "ui-kit/WrappingLabel.h"

#include <gtest/gtest.h>

#include <QVBoxLayout>
#include <QWidget>

namespace quorvel {

TEST(WrappingLabel, breaksOnlyAWordWiderThanItsLine)
{
    struct Case {
        const char* name;
        QString text;
        bool breaksWords;
    };
    for (const Case& c :
         {Case{"words that fit", QStringLiteral("Saved the key in the app's preferences on the device"), false},
          Case{"a key wider than the line",
               QStringLiteral("Saved com.example.demo.settings.onboardingCompletedOnFirstLaunch"), true}}) {
        SCOPED_TRACE(c.name);
        // In a column narrower than the key, as a narrow panel holds it.
        QWidget column;
        auto* layout = new QVBoxLayout(&column);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* label = new WrappingLabel(c.text, &column);
        layout->addWidget(label);
        const int width = label->fontMetrics().horizontalAdvance(QStringLiteral("Saved com.example.demo"));
        column.resize(width, 400);
        column.show();
        layout->activate();
        EXPECT_EQ(label->width(), width);
        EXPECT_EQ(label->breaksWords(), c.breaksWords);
        EXPECT_LE(label->minimumSizeHint().width(), width);
        const QStringList lines = label->linesAt(label->contentsRect().width());
        for (const QString& line : lines)
            EXPECT_LE(label->fontMetrics().horizontalAdvance(line), width) << line.toStdString();
        // Every character drawn, none cut off; the label as tall as its lines.
        EXPECT_EQ(lines.join(QString()).remove(u' '), QString(c.text).remove(u' '));
        if (c.breaksWords) {
            EXPECT_GE(label->height(), int(lines.size()) * label->fontMetrics().lineSpacing());
        }
        EXPECT_EQ(label->text(), c.text);
    }
}

} // namespace quorvel
