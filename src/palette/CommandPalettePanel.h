#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QKeyEvent;

namespace quorvel {

// The palette's floating panel: frameless, above other windows, taking the keyboard without
// becoming a main window. Escape (without Shift, Ctrl, Alt or Meta; Caps Lock does not matter)
// calls onCancel before any view sees it, except while an input method composes in the focused
// field: then the Escape goes on so that the input method can cancel its composition.
class CommandPalettePanel : public QWidget {
    Q_OBJECT
public:
    explicit CommandPalettePanel(QWidget* parent = nullptr);
    ~CommandPalettePanel() override;

    void setOnCancel(std::function<void()> onCancel) { m_onCancel = std::move(onCancel); }
    // Whether an input method holds uncommitted text in a field of this panel.
    bool isComposing() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isInPanel(QObject* object) const;
    bool handleKeyPress(QKeyEvent* event);

    std::function<void()> m_onCancel;
    QPointer<QWidget> m_composingWidget;
};

} // namespace quorvel
