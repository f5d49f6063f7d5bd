#pragma once

#include "attachment/WindowSnapshot.h"
#include "panels/PanelSettings.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace quorvel {

// The floating panel of the toolbar and of the tool panel, never a main window of its own. The
// toolbar never takes the keyboard. The tool panel takes it when clicked, so that the tools' text
// fields take typing, and when the user opens it (takeKeyboard), as a dialog would; it gives it up
// again once another window has it: the window manager never hands it the focus on its own (after
// the docking window was minimised, say). When a window of ours that held the keyboard goes away
// (the palette after a command, a dialog), a shown tool panel takes the keyboard, as the next key
// window would on the Mac, so that Ctrl+K still reaches us; after a dialog, menu, file chooser or
// window opened from the panel the focus goes back to the control that opened it.
class InteractivePanel : public QWidget {
    Q_OBJECT
public:
    enum class Focus { never, whenClicked };

    explicit InteractivePanel(Focus focus, QWidget* parent = nullptr);
    ~InteractivePanel() override;

    Focus focus() const { return m_focus; }
    // Whether the window manager may give the panel the keyboard now.
    bool acceptsFocusNow() const;

    // The user opened what the panel shows: the panel becomes the key window with the focus on the
    // first field of view (firstKeyboardField), and hands the keyboard back to the widget of ours
    // that had it when it hides. A window of another program gets it back from the window manager,
    // which focuses the window that had it before. A view still loading gets its field once it shows,
    // unless the user has typed or clicked in the panel meanwhile.
    void takeKeyboard(QWidget* view);
    // What the panel shows was made anew while the keyboard was in it: the keyboard goes to the new
    // view's first field (or control), as when the user opened it, not to the next stop that is left
    // (the panel's close button, where the next Space would close it).
    void keepKeyboardIn(QWidget* view);
    // A window opened from the panel by way of another window of ours (About, from the palette
    // opened over the panel): the keyboard comes back to the panel when it closes, as after a
    // dialog opened from the panel itself.
    void noteOpened(QWidget* window);
    // Runs on an Escape that nothing in the panel took (an editor, a popup), without modifiers.
    void setOnCancel(std::function<void()> onCancel) { m_onCancel = std::move(onCancel); }
    // The application in front, which our own panels taking the keyboard leave unchanged. A panel
    // opened before it was on screen asks for the keyboard once it is, unless this has changed
    // meanwhile: the user went to another application while a busy machine was still showing it.
    void setFrontmostApp(std::function<std::optional<FrontmostApp>()> frontmostApp)
    {
        m_frontmostApp = std::move(frontmostApp);
    }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    bool pressKeyOfView(const QKeyEvent* event);
    void setAcceptsFocus(bool accepts);
    void activate();
    void focusWindowChanged(QWindow* now);
    bool holdsKeyboard() const;
    bool opensFromPanel(const QWidget* window) const;
    void returnToOpener();
    void focusFirstField();
    bool frontmostChangedSinceOpening() const;

    Focus m_focus;
    QPointer<QWindow> m_lastFocusWindow;
    bool m_hadFocusWindow = false;
    std::function<void()> m_onCancel;
    // Where the keyboard was before takeKeyboard, to give it back on hiding.
    QPointer<QWidget> m_keyboardReturn;
    // The view whose first field takes the keyboard once it shows; none once it has or the user acted.
    QPointer<QWidget> m_awaitedView;
    QPointer<QWidget> m_meanwhileControl; // given the keyboard while the first field is awaited
    bool m_firstFieldCheckQueued = false;
    bool m_activationPending = false;
    std::function<std::optional<FrontmostApp>()> m_frontmostApp;
    std::optional<FrontmostApp> m_frontmostAtOpening;
    // The dialogs, menus and file choosers open from the panel, and the control that opened them.
    QList<QPointer<QWidget>> m_opened;
    QPointer<QWidget> m_opener;
    QPointer<QWidget> m_focusAtOpening; // the panel's own focused control when the first one opened
    // The control last pressed in the panel: a click opens a menu from a control that takes no focus.
    QPointer<QWidget> m_lastPressed;
};

// The first place typing goes in a view, as a dialog would choose it: the first text field in the
// focus chain that takes typing, else the first list or tree, else (unless fieldsOnly) the first
// control Tab reaches; nothing when there is none.
QWidget* firstKeyboardField(QWidget* root, bool fieldsOnly = false);

// The toolbar panel, for a column of the given height.
std::unique_ptr<InteractivePanel> makeToolbarPanel(double columnHeight, PanelPresentation presentation);
std::unique_ptr<InteractivePanel> makeToolPanel(PanelPresentation presentation);

} // namespace quorvel
