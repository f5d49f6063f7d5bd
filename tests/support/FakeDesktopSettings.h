#pragma once

#include "platform/DesktopSettings.h"

namespace quorvel::test {

// The desktop's settings as a test sets them; each change is announced as the desktop's would be.
class FakeDesktopSettings : public DesktopSettings {
public:
    bool reducesMotion() const override { return m_reducesMotion; }
    DesktopColorScheme colorScheme() const override { return m_colorScheme; }

    void setReducesMotion(bool value)
    {
        if (value == m_reducesMotion)
            return;
        m_reducesMotion = value;
        emit reducesMotionChanged();
    }
    void setColorScheme(DesktopColorScheme value)
    {
        if (value == m_colorScheme)
            return;
        m_colorScheme = value;
        emit colorSchemeChanged();
    }

private:
    bool m_reducesMotion = false;
    DesktopColorScheme m_colorScheme = DesktopColorScheme::noPreference;
};

} // namespace quorvel::test
