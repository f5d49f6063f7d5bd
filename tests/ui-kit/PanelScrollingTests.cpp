// A panel's scrolling column is no Tab stop: Tab goes to its controls and the column scrolls to
// the one with the keyboard, also when Tab wraps round into the column from outside it, or the
// program places the keyboard; a click moves nothing under the pointer, nor does the column jump
// back from where the person scrolled it.
#include "ui-kit/ToolPanelColumn.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>

namespace quorvel {
namespace {

// A field above a column of buttons far taller than the area that shows them.
struct Page {
    QWidget window;
    QLineEdit* field = new QLineEdit(&window);
    QScrollArea* area = new QScrollArea(&window);
    QVBoxLayout* column = nullptr;
    std::vector<QPushButton*> buttons;

    Page()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        layout->addWidget(area);
        const ToolPanelColumn page = ToolPanelColumn::make(*area);
        column = page.column;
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

TEST(PanelScrollingTest, theControlTheProgramGivesTheKeyboardToComesIntoViewUntilThePersonScrollsAway)
{
    Page page;
    QPushButton* last = page.buttons.back();
    ASSERT_FALSE(page.shows(last));
    last->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.shows(last); }, 10000))
        << "the control the program gave the keyboard to stays out of view";

    // The person scrolls back up with the wheel; then the content grows below.
    QWheelEvent wheel(QPointF(10, 10), page.area->viewport()->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 120 * 20),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(page.area->viewport(), &wheel);
    page.area->verticalScrollBar()->setValue(0);
    const int before = page.area->widget()->height();
    page.column->addWidget(new QPushButton(QStringLiteral("Added"), page.area->widget()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.area->widget()->height() > before; }, 10000));
    for (int turn = 0; turn < 3; ++turn)
        QApplication::processEvents();
    EXPECT_EQ(page.scrolled(), 0) << "the panel jumped back from where the person scrolled it";
}

} // namespace
} // namespace quorvel
