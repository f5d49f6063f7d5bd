// A row of buttons in a card too narrow for it goes on to a second line instead of pressing its
// buttons under their size; with room it is one line, the trailing button at the far end.

#include "ui-kit/WrappingRow.h"

#include <gtest/gtest.h>

#include <QPushButton>

namespace quorvel {

TEST(WrappingRow, goesOnToAFurtherLineRatherThanCutItsButtons)
{
    QWidget row;
    auto* layout = new WrappingRow(&row, 6);
    QList<QPushButton*> buttons;
    for (const char* text : {"Launch", "Terminate", "Containers"}) {
        buttons << new QPushButton(QString::fromLatin1(text));
        layout->addWidget(buttons.last());
    }
    auto* copy = new QPushButton(QStringLiteral("Copy"));
    layout->addTrailingWidget(copy);
    const int oneLine = layout->sizeHint().width();
    struct Case {
        const char* name;
        int width;
        bool wraps;
    };
    for (const Case& c : {Case{"room to spare", oneLine + 80, false}, Case{"squeezed", oneLine * 2 / 3, true}}) {
        SCOPED_TRACE(c.name);
        row.resize(c.width, layout->heightForWidth(c.width));
        layout->setGeometry(row.rect());
        for (QPushButton* button : buttons + QList<QPushButton*>{copy}) {
            EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString() << " is cut";
            EXPECT_TRUE(row.rect().contains(button->geometry())) << button->text().toStdString() << " is outside";
        }
        EXPECT_EQ(copy->geometry().right(), row.rect().right()) << "the trailing button at the far end";
        EXPECT_EQ(buttons.last()->y() > buttons.first()->y() || copy->y() > buttons.first()->y(), c.wraps);
        EXPECT_EQ(layout->heightForWidth(c.width) > buttons.first()->sizeHint().height(), c.wraps);
    }
}

} // namespace quorvel
