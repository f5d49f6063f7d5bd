#pragma once

#include "ui-kit/Theme.h"

#include <QDialog>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;

namespace quorvel {

// The consent and crash-prompt windows: fixed to their content's size as far as the screen allows
// (the rest scrolls), centred unless that puts them under our panels, without a title bar and so
// without a close button; dragging the background moves them. Closing from outside is ignored,
// except when the program quits: then they close without an answer. Return presses nothing;
// Escape calls the cancel action of the moment.
class TelemetryDialog : public QDialog {
    Q_OBJECT
public:
    explicit TelemetryDialog(const QString& title, QWidget* parent = nullptr);

    // What the window shows; the window takes it.
    void setContent(QWidget* content);
    QScrollArea* scrollArea() const { return m_scroll; }
    // Sizes the window to its content, no larger than the screen's available area nor wider than
    // the room it was last given.
    void fitToContent();
    void setCancelAction(std::function<void()> cancel) { m_cancel = std::move(cancel); }
    // Fits and places the window on its screen and brings it to the front.
    void present();

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QScrollArea* m_scroll = nullptr;
    // The content's own fixed width (0 for none), the most the window may be wide, and the width the
    // last fitting gave.
    int m_contentWidth = 0;
    std::optional<int> m_widthLimit;
    int m_fittedWidth = 0;
    std::function<void()> m_cancel;
};

// A wrapping label in a text style and foreground level.
QLabel* makeTelemetryLabel(const QString& text, TextStyle style, FontWeight weight, HierarchicalStyle level,
                           QWidget* parent);
// A label in the title-2 size, semibold.
QLabel* makeTelemetryTitle(const QString& text, QWidget* parent);
// A flat button drawn as a link.
QPushButton* makeLinkButton(const QString& text, QWidget* parent);
// A push button that never becomes the default.
QPushButton* makeDialogButton(const QString& text, QWidget* parent);
// The application's icon at 48 × 48, hidden from accessibility; none without an icon.
QLabel* makeAppIconLabel(QWidget* parent);
// A symbol followed by a text, as one row.
QWidget* makeSymbolLabel(const QString& symbol, const QString& text, HierarchicalStyle level, QWidget* parent);

} // namespace quorvel
