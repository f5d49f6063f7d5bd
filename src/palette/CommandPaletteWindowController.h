#pragma once

#include "palette/CommandPaletteControlling.h"
#include "palette/CommandPaletteLayout.h"
#include "platform/Geometry.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QKeyEvent;

namespace quorvel {

class AttachmentTracking;
class CommandEnvironmentProviding;
class CommandPalettePanel;
class CommandPaletteView;
class CommandPaletteViewModel;

// Owns the palette's panel, the Ctrl+K monitor and each presentation: it resets the view model,
// takes a fresh context and catalogue, places the panel on the screen the user works on, shows it
// and puts the cursor in the search field. Layout works in the Mac's screen space and converts
// once, when the panel is moved. Main thread only; one per process, made by the application
// delegate.
class CommandPaletteWindowController : public QObject, public CommandPaletteControlling {
    Q_OBJECT
public:
    struct Options {
        // Whose attached window the palette opens beside; the mouse pointer's screen without one.
        AttachmentTracking* attachmentTracker{};
        // The screens in Qt's order, and the main one's visible frame; the live ones when absent.
        std::function<std::vector<CommandPaletteLayout::Screen>()> screens{};
        std::function<std::optional<Rect>()> mainVisibleFrame{};
        std::function<Point()> mouseLocation{};
    };

    CommandPaletteWindowController(CommandEnvironmentProviding& environment, CommandPaletteViewModel& viewModel,
                                   Options options, QObject* parent = nullptr);
    ~CommandPaletteWindowController() override;

    void start() override;
    // Afresh, even when the panel is shown.
    void present() override;
    void presentFromOutside() override;
    void tearDown() override;
    QWidget* keyboardOrigin() const override;
    void dismiss();

    // Ctrl+K with no other modifier (Caps Lock off too): brings a shown panel forward without
    // resetting it, or presents a hidden one. Answers whether the key was taken.
    bool handleKeyDown(QKeyEvent* event);
    bool isMonitoring() const { return m_keyMonitor != nullptr; }

    CommandPalettePanel& panel() const { return *m_panel; }
    // Made at the first presentation.
    CommandPaletteView* view() const;

    void refreshEntries();
    void layoutPanel();
    void focusSearchField();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void takeKeyboardOnceShown();

    CommandEnvironmentProviding& m_environment;
    CommandPaletteViewModel& m_viewModel;
    Options m_options;
    std::unique_ptr<CommandPalettePanel> m_panel;
    // Parented to the application, which deletes it if it goes first.
    QPointer<QObject> m_keyMonitor;
    QPointer<CommandPaletteView> m_view;
    // Presented from outside: takes the keyboard once the window server shows it.
    bool m_takesKeyboardWhenShown = false;
    // The window of ours that had the keyboard when the palette was last presented.
    QPointer<QWidget> m_keyboardOrigin;
};

} // namespace quorvel
