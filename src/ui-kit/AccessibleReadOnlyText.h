#pragma once

#include <QAccessible>
#include <QRect>
#include <QString>

namespace quorvel {

// A Text interface over a text that is shown but not edited: what assistive technology reads as an
// object's text beside its name (a row's value, a picker's choice). Qt's AT-SPI bridge hands the
// Text interface over, while the text of QAccessible::Value never reaches a screen reader.
class AccessibleReadOnlyText : public QAccessibleTextInterface {
public:
    // The text as read now.
    virtual QString readOnlyText() const = 0;

    QString text(int start, int end) const override { return readOnlyText().mid(start, end - start); }
    int characterCount() const override { return int(readOnlyText().size()); }
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override { }
    void removeSelection(int) override { }
    void setSelection(int, int, int) override { }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override { }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override { }
    QString attributes(int, int* start, int* end) const override
    {
        *start = 0;
        *end = characterCount();
        return {};
    }
};

} // namespace quorvel
