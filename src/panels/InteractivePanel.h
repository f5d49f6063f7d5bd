#pragma once

#include "panels/PanelSettings.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace quorvel {

// The floating panel of the toolbar and of the tool panel, never a main window of its own. The
// toolbar never takes the keyboard. The tool panel takes it only when clicked, so that the tools'
// text fields take typing, and gives it up again once another window has it: the window manager
// never hands it the focus on its own (after the docking window was minimised, say). When a window
// of ours that held the keyboard goes away (the palette after a command, a dialog), a shown tool
// panel takes the keyboard, as the next key window would on the Mac, so that Ctrl+K still reaches us.
class InteractivePanel : public QWidget {
    Q_OBJECT
public:
    enum class Focus { never, whenClicked };

    explicit InteractivePanel(Focus focus, QWidget* parent = nullptr);

    Focus focus() const { return m_focus; }
    // Whether the window manager may give the panel the keyboard now.
    bool acceptsFocusNow() const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setAcceptsFocus(bool accepts);
    void focusWindowChanged(QWindow* now);

    Focus m_focus;
    QPointer<QWindow> m_lastFocusWindow;
    bool m_hadFocusWindow = false;
};

// The toolbar panel, for a column of the given height.
std::unique_ptr<InteractivePanel> makeToolbarPanel(double columnHeight, PanelPresentation presentation);
std::unique_ptr<InteractivePanel> makeToolPanel(PanelPresentation presentation);

} // namespace quorvel
