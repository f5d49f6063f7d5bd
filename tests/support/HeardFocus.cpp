#include "HeardFocus.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>

#include <gtest/gtest.h>

// Qt's platform accessibility, whose switch a platform's bridge turns when a screen reader listens.
// Its header is not installed; these members are exported. The offscreen platform keeps Qt's own
// one, which the base integration makes, whatever the integration.
QT_BEGIN_NAMESPACE
class QPlatformAccessibility {
public:
    void setActive(bool active);
};
class QPlatformIntegration {
public:
    QPlatformAccessibility* accessibility() const;
};
class QGuiApplicationPrivate {
public:
    static QPlatformIntegration* platform_integration;
};
QT_END_NAMESPACE

namespace quorvel::test {
namespace {

HeardFocus* recording = nullptr;

void setAccessibilityActive(bool active)
{
    if (QPlatformIntegration* integration = QGuiApplicationPrivate::platform_integration)
        if (QPlatformAccessibility* accessibility = integration->accessibility())
            accessibility->setActive(active);
}

// A line naming the interface as heard.
QString describe(QAccessibleInterface* interface)
{
    if (!interface)
        return QStringLiteral("nothing");
    QString line = QString::number(int(interface->role()), 16).prepend(QStringLiteral("role 0x")) + QStringLiteral(" \"")
        + interface->text(QAccessible::Name) + u'"';
    QObject* object = interface->object();
    QAccessibleInterface* parent = object ? nullptr : interface->parent();
    if (!object && parent) {
        object = parent->object();
        line += QStringLiteral(" row %1 of").arg(parent->indexOfChild(interface));
    }
    if (object)
        line += u' ' + QString::fromLatin1(object->metaObject()->className())
            + (object->objectName().isEmpty() ? QString() : u' ' + object->objectName());
    return line;
}

// Whether the interface stands for what has the keyboard: the focused widget, or the row a focused
// list has its keyboard on.
bool hasKeyboard(QAccessibleInterface* interface)
{
    QWidget* focus = QApplication::focusWidget();
    if (!interface || !focus)
        return false;
    if (QObject* object = interface->object(); object && object->isWidgetType())
        return object == focus;
    // A row, or a menu's item: it reads its own focus.
    return interface->state().focused;
}

bool isWindow(QAccessibleInterface* interface)
{
    QObject* object = interface->object();
    return object && object->isWidgetType() && static_cast<QWidget*>(object)->isWindow();
}

// The interface that tells of what has the keyboard now: the focused widget's, or the row of it
// that has it.
QAccessibleInterface* keyboardHolder()
{
    QWidget* focus = QApplication::focusWidget();
    QAccessibleInterface* holder = focus ? QAccessible::queryAccessibleInterface(focus) : nullptr;
    if (QAccessibleInterface* inner = holder ? holder->focusChild() : nullptr; inner && inner->parent() == holder)
        return inner;
    return holder;
}

} // namespace

HeardFocus::HeardFocus()
{
    EXPECT_EQ(recording, nullptr) << "one focus recording at a time";
    // On X the bridge turns accessibility on, as under a screen reader: the recording hears in its place.
    EXPECT_TRUE(QGuiApplication::platformName() == QLatin1String("offscreen")
                || QGuiApplication::platformName() == QLatin1String("xcb"))
        << "only the offscreen and the X platforms' accessibility is turned on here";
    recording = this;
    m_wasActive = QAccessible::isActive();
    setAccessibilityActive(true);
    m_previous = QAccessible::installUpdateHandler(&HeardFocus::record);
}

HeardFocus::~HeardFocus()
{
    QAccessible::installUpdateHandler(m_previous);
    if (!m_wasActive)
        setAccessibilityActive(false);
    recording = nullptr;
}

void HeardFocus::record(QAccessibleEvent* event)
{
    if (!recording)
        return;
    if (recording->m_previous)
        recording->m_previous(event);
    QAccessibleInterface* interface = event->accessibleInterface();
    if (!interface || !interface->isValid())
        return;
    bool heard = event->type() == QAccessible::Focus;
    if (event->type() == QAccessible::StateChanged)
        heard = static_cast<QAccessibleStateChangeEvent*>(event)->changedStates().focused && interface->state().focused;
    if (heard)
        recording->m_heard.append({describe(interface), hasKeyboard(interface), isWindow(interface)});
}

QStringList HeardFocus::faults() const
{
    QStringList faults;
    for (const Heard& heard : m_heard)
        if (!heard.keyboard)
            faults << QStringLiteral("heard as focused without the keyboard: ") + heard.who;
    const QString holder = describe(keyboardHolder());
    if (m_heard.isEmpty())
        faults << QStringLiteral("nothing heard as focused; the keyboard is on ") + holder;
    else if (m_heard.last().who != holder)
        faults << QStringLiteral("last heard as focused: ") + m_heard.last().who + QStringLiteral("; the keyboard is on ")
                + holder;
    return faults;
}

QStringList HeardFocus::heardOnTheWay() const
{
    QStringList way;
    for (const Heard& heard : m_heard)
        if (heard.who != m_heard.last().who)
            way << heard.who;
    return way;
}

QStringList HeardFocus::heardWindows() const
{
    QStringList windows;
    for (const Heard& heard : m_heard)
        if (heard.window)
            windows << heard.who;
    return windows;
}

} // namespace quorvel::test
