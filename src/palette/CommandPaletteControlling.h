#pragma once

// What the application delegate calls of the command palette's window controller,
// CommandPaletteWindowController; tests give the delegate a scripted one.

class QWidget;

namespace quorvel {

class CommandPaletteControlling {
public:
    virtual ~CommandPaletteControlling() = default;

    // Shows the palette with a fresh command list.
    virtual void present() = 0;
    // The same, asked from outside the program (a later launch of it): the palette takes the
    // keyboard from whichever window has it.
    virtual void presentFromOutside() { present(); }
    // Installs the Ctrl+K key monitor, once.
    virtual void start() = 0;
    // Removes the key monitor and closes the panel; the last step at quit.
    virtual void tearDown() = 0;
    // While the palette has the keyboard: the window of ours that had it when the palette was
    // presented, where it goes back once a window a command opened closes. None otherwise.
    virtual QWidget* keyboardOrigin() const { return nullptr; }
};

} // namespace quorvel
