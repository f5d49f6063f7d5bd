#pragma once

#include "QuickInputTestSupport.h"

#include "tools/quick-input/QuickInputFieldRow.h"
#include "tools/quick-input/QuickInputProfileEditor.h"
#include "tools/quick-input/QuickInputRowEditor.h"
#include "tools/quick-input/QuickInputView.h"

#include "selection/SimulatorPicker.h"
#include "ui-kit/ElidedLabel.h"
#include "ui-kit/Theme.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace quorvel::test {

// Lets the panel follow the model. What it follows is in-process: the scripted clipboard commands
// answer at once or through posted events. Work on the secret store's worker thread is waited for
// by its outcome instead (WAIT_UNTIL, finishBackgroundWork).
inline void settle()
{
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
}

// The texts of the labels below a widget, in the order they were made.
inline QStringList labelTexts(QWidget* widget)
{
    QStringList texts;
    for (QLabel* label : widget->findChildren<QLabel*>())
        if (!label->text().isEmpty())
            texts << label->text();
    return texts;
}

// A menu's items; "--" for a divider, " [checked]" after the item with the check mark, " (off)"
// after a disabled one.
inline QStringList menuTexts(QMenu* menu)
{
    QStringList texts;
    for (QAction* action : menu->actions()) {
        QString text = action->isSeparator() ? QStringLiteral("--") : action->text();
        if (action->property("symbolName").toString() == QLatin1String("checkmark"))
            text += QStringLiteral(" [checked]");
        if (!action->isEnabled())
            text += QStringLiteral(" (off)");
        texts << text;
    }
    return texts;
}

inline QAction* menuItem(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action;
    ADD_FAILURE() << "no menu item " << text.toStdString();
    return nullptr;
}

inline QStringList buttonTexts(QMessageBox* box)
{
    QStringList texts;
    for (QAbstractButton* button : box->buttons())
        texts << button->text();
    return texts;
}

inline QAbstractButton* buttonTitled(QMessageBox* box, const QString& text)
{
    for (QAbstractButton* button : box->buttons())
        if (button->text() == text)
            return button;
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
}

// The model's fixture with the panel on screen (offscreen), as wide as the tool panel.
struct PanelFixture : QuickInputFixture {
    std::unique_ptr<QuickInputView> view;

    void show()
    {
        view = std::make_unique<QuickInputView>(*model);
        view->resize(280, 700);
        view->show();
        QApplication::setActiveWindow(view.get());
        settle();
    }
    void willQuit() override
    {
        view.reset();
        QuickInputFixture::willQuit();
    }
    ~PanelFixture() override { view.reset(); }
};

} // namespace quorvel::test
