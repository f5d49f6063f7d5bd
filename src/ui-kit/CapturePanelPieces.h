#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <optional>

class QTimer;

namespace quorvel {

// How a capture panel's button is drawn: filled with its tint, outlined, or as plain content.
enum class CaptureButtonStyle { prominent, bordered, plain };

// The buttons of the capture panels. A full-width button takes all the width its row gives it
// (fullWidthLabel and fullWidthText); an icon-only one shows its symbol and keeps its title as its
// tooltip and accessible name (iconOnlyLabel).
class CaptureButton : public QPushButton {
    Q_OBJECT
public:
    struct Look {
        std::optional<QString> systemImage{};
        CaptureButtonStyle style = CaptureButtonStyle::bordered;
        std::optional<QColor> tint{}; // the accent colour when absent
        bool iconOnly = false;
        bool small = false; // the small control size
    };

    CaptureButton(const QString& title, Look look, std::function<void()> action, QWidget* parent = nullptr);

    QString title() const { return m_title; }
    const Look& look() const { return m_look; }
    void setTitle(const QString& title);

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyLook();

    QString m_title;
    Look m_look;
    QColor m_face; // what the button is filled with, for the focus ring
    std::function<void()> m_action;
    bool m_applyingLook = false;
};

// One line of text cut in the middle when it does not fit; text() keeps the whole.
class MiddleElidedLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override { return QSize(0, QLabel::minimumSizeHint().height()); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// "Save to" with the folder, and a chevron: the destination row of both panels, a plain button. The
// folder is read each time the row is drawn.
class DestinationRow : public QAbstractButton {
    Q_OBJECT
public:
    DestinationRow(std::function<QString()> folder, std::function<void()> choose, QWidget* parent = nullptr);
    QString shownFolder() const { return m_folder->text(); }
    // Reads the folder again.
    void refresh();
    QSize sizeHint() const override;
    // Between the row's edge and its texts: the focus ring and a pixel beside it.
    static constexpr int ringRoom = 4;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<QString()> m_readFolder;
    std::function<void()> m_choose;
    MiddleElidedLabel* m_folder = nullptr;
};

namespace CapturePanel {

// A symbol over a message, centred; `hint` adds a third line below.
QWidget* placeholder(const QString& systemImage, const QString& message, std::optional<QString> hint, QWidget* parent);
// A progress indicator over a caption ("Capturing…", "Finalizing…").
QWidget* progress(const QString& caption, QWidget* parent);

// Rows that come and go keep their space while hidden, and each one-line text the height of a line
// of its font even when empty, so the buttons around them never move.
void keepPlaces(std::initializer_list<QWidget*> rows, std::initializer_list<QLabel*> lines);

// Seconds truncated to whole ones as "m:ss"; minutes are not folded into hours.
QString elapsedText(double seconds);
// A folder's path with the home folder written "~".
QString abbreviatingHomeDirectory(const QString& path);
// The current locale's medium date ("Mar 2, 2025") and medium time ("2:05:09 PM").
QString mediumDate(const QDateTime& date);
QString mediumTime(const QDateTime& date);
// Width and height as plain integers: "1179 × 2556".
QString pixelSize(int width, int height);

} // namespace CapturePanel
} // namespace quorvel
