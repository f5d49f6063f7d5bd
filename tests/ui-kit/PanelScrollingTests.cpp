// A panel's scrolling column is no Tab stop: Tab goes to its controls and the column scrolls to
// the one with the keyboard, also when Tab wraps round into the column from outside it; a click
// moves nothing under the pointer.
#include "ui-kit/ToolPanelColumn.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace quorvel {
namespace {

// A field above a column of buttons far taller than the area that shows them.
struct Page {
    QWidget window;
    QLineEdit* field = new QLineEdit(&window);
    QScrollArea* area = new QScrollArea(&window);
    std::vector<QPushButton*> buttons;

    Page()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        layout->addWidget(area);
        const ToolPanelColumn page = ToolPanelColumn::make(*area);
        for (int i = 0; i < 20; ++i) {
            buttons.push_back(new QPushButton(QStringLiteral("Button %1").arg(i + 1), page.content));
            page.column->addWidget(buttons.back());
        }
        area->setWidget(page.content);
        window.resize(300, 200);
        window.show();
        QApplication::setActiveWindow(&window);
    }

    // Wholly in view: not cut by the area's edges.
    bool shows(const QWidget* control) const
    {
        const QRect shown(control->mapTo(area->viewport(), QPoint()), control->size());
        return area->viewport()->rect().contains(shown);
    }
    int scrolled() const { return area->verticalScrollBar()->value(); }
};

void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
}

TEST(PanelScrollingTest, theColumnScrollsToTheControlTabBringsTheKeyboardToAndNotToAClickedOne)
{
    struct Row {
        const char* name;
        // Scrolls the column and moves the keyboard; answers the control that should have it.
        std::function<QWidget*(Page&)> move;
        bool scrolls;
    };
    const std::vector<Row> table{
        {"Tab from the field above into a column scrolled to its end",
         [](Page& page) -> QWidget* {
             page.area->verticalScrollBar()->setValue(page.area->verticalScrollBar()->maximum());
             page.field->setFocus(Qt::OtherFocusReason);
             press(Qt::Key_Tab);
             return page.buttons.front();
         },
         true},
        {"Backtab round from the field to the last button of a column at its start",
         [](Page& page) -> QWidget* {
             page.area->verticalScrollBar()->setValue(0);
             page.field->setFocus(Qt::OtherFocusReason);
             press(Qt::Key_Backtab, Qt::ShiftModifier);
             return page.buttons.back();
         },
         true},
        {"Tab within the column",
         [](Page& page) -> QWidget* {
             page.buttons[0]->setFocus(Qt::OtherFocusReason);
             page.area->verticalScrollBar()->setValue(page.area->verticalScrollBar()->maximum());
             press(Qt::Key_Tab);
             return page.buttons[1];
         },
         true},
        {"a click on a button cut by the area's lower edge",
         [](Page& page) -> QWidget* {
             page.area->verticalScrollBar()->setValue(0);
             QPushButton* cut = nullptr;
             for (QPushButton* button : page.buttons)
                 if (!page.shows(button)) {
                     cut = button;
                     break;
                 }
             if (!cut)
                 return nullptr;
             QTest::mouseClick(cut, Qt::LeftButton, Qt::NoModifier, QPoint(cut->width() / 2, 2));
             return cut;
         },
         false},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        Page page;
        EXPECT_EQ(page.area->focusPolicy(), Qt::NoFocus) << "the area is a Tab stop of its own";
        QWidget* expected = row.move(page);
        ASSERT_NE(expected, nullptr);
        ASSERT_EQ(QApplication::focusWidget(), expected);
        QApplication::processEvents();
        if (row.scrolls)
            EXPECT_TRUE(page.shows(expected)) << "the button with the keyboard is out of view";
        else
            EXPECT_EQ(page.scrolled(), 0) << "the click scrolled the column";
    }
}

} // namespace
} // namespace quorvel
