// A button that disables itself while busy gets the keyboard back when it is enabled again, unless
// the person moved the keyboard meanwhile or had moved it away before.

#include "RunEventsUntil.h"

#include "ui-kit/Theme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>
#include <string>

namespace quorvel {
namespace {

struct Row {
    QPushButton* busy;
    QPushButton* next;
    QPushButton* other;
    QWidget* box; // holds busy and next
    QWidget* dialog; // another window, as a confirmation is
};

// Brings a window to the front and waits until it is.
void activate(QWidget* window)
{
    window->show();
    window->activateWindow();
    ASSERT_TRUE(test::eventually([&] { return window->isActiveWindow(); }, "the window in front"));
}

struct ReturnCase {
    std::string name;
    // What happens while `busy` holds the keyboard; ends with `busy` enabled again.
    std::function<void(const Row&)> steps;
    // Which button has the keyboard afterwards.
    std::function<QPushButton*(const Row&)> expected;
};

void PrintTo(const ReturnCase& c, std::ostream* out)
{
    *out << c.name;
}

class FocusReturnTest : public ::testing::TestWithParam<ReturnCase> {};

} // namespace

TEST_P(FocusReturnTest, theKeyboardComesBackOnlyToTheControlThatLostItByBeingDisabled)
{
    Theme::useForApplication();
    QWidget window;
    QWidget dialog;
    auto* column = new QVBoxLayout(&window);
    auto* box = new QWidget(&window);
    auto* boxColumn = new QVBoxLayout(box);
    const Row row{new QPushButton(QStringLiteral("Set Location"), box), new QPushButton(QStringLiteral("Clear"), box),
                  new QPushButton(QStringLiteral("Copy")), box, &dialog};
    boxColumn->addWidget(row.busy);
    boxColumn->addWidget(row.next);
    column->addWidget(box);
    column->addWidget(row.other);
    new QPushButton(QStringLiteral("OK"), &dialog);
    window.show();
    window.activateWindow();
    WAIT_UNTIL(window.isActiveWindow());
    row.busy->setFocus(Qt::TabFocusReason);
    WAIT_UNTIL(row.busy->hasFocus());

    GetParam().steps(row);
    QCoreApplication::processEvents();
    QPushButton* expected = GetParam().expected(row);
    EXPECT_EQ(window.focusWidget(), expected) << "the keyboard is on \""
                                              << (window.focusWidget() ? qobject_cast<QPushButton*>(window.focusWidget())->text().toStdString() : "nothing")
                                              << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FocusReturnTest,
    ::testing::Values(
        ReturnCase{"backAfterTheButtonsOwnWork",
                   [](const Row& row) {
                       row.busy->setEnabled(false);
                       QCoreApplication::processEvents();
                       row.busy->setEnabled(true);
                   },
                   [](const Row& row) { return row.busy; }},
        ReturnCase{"backWhenEnabledInTheSameTurn",
                   [](const Row& row) {
                       row.busy->setEnabled(false);
                       row.busy->setEnabled(true);
                   },
                   [](const Row& row) { return row.busy; }},
        ReturnCase{"backAfterARowOfButtonsWasBusy",
                   [](const Row& row) {
                       row.busy->setEnabled(false);
                       row.next->setEnabled(false);
                       QCoreApplication::processEvents();
                       row.busy->setEnabled(true);
                       row.next->setEnabled(true);
                   },
                   [](const Row& row) { return row.busy; }},
        ReturnCase{"backAfterARowOfButtonsWasBusyEnabledInTurn",
                   [](const Row& row) {
                       row.busy->setEnabled(false);
                       row.next->setEnabled(false);
                       QCoreApplication::processEvents();
                       row.next->setEnabled(true);
                       row.busy->setEnabled(true);
                   },
                   [](const Row& row) { return row.busy; }},
        ReturnCase{"backAfterItsContainerWasBusy",
                   [](const Row& row) {
                       row.box->setEnabled(false);
                       QCoreApplication::processEvents();
                       row.box->setEnabled(true);
                   },
                   [](const Row& row) { return row.busy; }},
        ReturnCase{"backAfterWorkStartedFromAnotherWindow",
                   [](const Row& row) {
                       activate(row.dialog);
                       // The confirmation's answer starts the work before its window has gone.
                       row.box->setEnabled(false);
                       row.dialog->hide();
                       activate(row.busy->window());
                       row.box->setEnabled(true);
                   },
                   [](const Row& row) { return row.busy; }},
        ReturnCase{"staysWhereThePersonMovedItMeanwhile",
                   [](const Row& row) {
                       row.busy->setEnabled(false);
                       QCoreApplication::processEvents();
                       row.other->setFocus(Qt::TabFocusReason);
                       QCoreApplication::processEvents();
                       row.busy->setEnabled(true);
                   },
                   [](const Row& row) { return row.other; }},
        ReturnCase{"notTakenBackByAControlThePersonLeftBefore",
                   [](const Row& row) {
                       row.next->setFocus(Qt::TabFocusReason);
                       QCoreApplication::processEvents();
                       row.busy->setEnabled(false);
                       QCoreApplication::processEvents();
                       row.busy->setEnabled(true);
                   },
                   [](const Row& row) { return row.next; }},
        ReturnCase{"notTakenBackByAHiddenControl",
                   [](const Row& row) {
                       row.busy->setEnabled(false);
                       row.busy->hide();
                       QCoreApplication::processEvents();
                       row.busy->setEnabled(true);
                   },
                   [](const Row& row) { return row.next; }}),
    [](const ::testing::TestParamInfo<ReturnCase>& info) { return info.param.name; });

} // namespace quorvel
