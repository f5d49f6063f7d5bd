#pragma once

#include <QGuiApplication>

#include <memory>

namespace quorvel::standin {

// The Qt application that drawing text and reading the X clipboard need. Only the verbs that do
// either make one, so every other verb starts without a display or fonts.
class GuiSession {
public:
    // Drawing only: the offscreen platform, which needs no display.
    static std::unique_ptr<QGuiApplication> offscreen();
    // The X server of $DISPLAY through xcb; nothing when there is no display to connect to (Qt
    // itself would abort).
    static std::unique_ptr<QGuiApplication> x11();
};

} // namespace quorvel::standin
