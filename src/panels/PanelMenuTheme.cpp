#include "panels/PanelMenuTheme.h"

#include "ui-kit/Theme.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>

namespace quorvel {

namespace {

const char* const panelProperty = "quorvelPanel";

bool isPanelWindow(const QWidget* window)
{
    return window && window->property(panelProperty).toBool();
}

class PanelMenuTheme : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Polished once, before the first aboutToShow: entries built then already see the colours.
        if (event->type() == QEvent::Polish) {
            if (auto* menu = qobject_cast<QMenu*>(watched)) {
                QWidget* opener = menu->parentWidget();
                if (opener && isPanelWindow(opener->window())) {
                    // The panel palette itself, not the opener's: a menu is a window of its own
                    // and would resolve its colours from the application's default, and an opener
                    // may tint a role for itself alone.
                    Theme::usePanelPalette(menu);
                    // Its submenus follow it.
                    menu->setProperty(panelProperty, true);
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void markAsPanel(QWidget* window)
{
    window->setProperty(panelProperty, true);
}

void themeMenusOpenedFromPanels()
{
    static bool installed = false;
    if (installed || !qApp)
        return;
    installed = true;
    qApp->installEventFilter(new PanelMenuTheme(qApp));
}

} // namespace quorvel
