// What a screen reader hears as the focus, recorded in process: every focus event Qt hands its
// AT-SPI bridge (each is "focused" for its object there), and every state change that tells an object
// it is focused now.
#pragma once

#include <QAccessible>
#include <QList>
#include <QString>
#include <QStringList>

namespace quorvel::test {

// Turns Qt's accessibility on while it lives, as a screen reader does, on the offscreen platform
// (which has no bridge of its own to turn it on), or on X once its bridge has turned it on (the
// recording hears in the bridge's place), and records what is heard as focused. One at a time.
class HeardFocus {
public:
    HeardFocus();
    ~HeardFocus();
    HeardFocus(const HeardFocus&) = delete;
    HeardFocus& operator=(const HeardFocus&) = delete;

    // Each fault in one line: a focus heard for what did not have the keyboard as it was heard,
    // and a last focus heard that is not what has the keyboard now (nothing heard counts).
    QStringList faults() const;
    // What was heard as focused before the keyboard came to where it was heard last, in order.
    QStringList heardOnTheWay() const;
    // The windows heard as focused themselves, rather than a control in them.
    QStringList heardWindows() const;

private:
    struct Heard {
        QString who;           // role, name and the widget behind it
        bool keyboard = false; // whether it had the keyboard as it was heard
        bool window = false;   // a window itself
    };

    static void record(QAccessibleEvent* event);

    QList<Heard> m_heard;
    QAccessible::UpdateHandler m_previous = nullptr;
    bool m_wasActive = false;
};

} // namespace quorvel::test
