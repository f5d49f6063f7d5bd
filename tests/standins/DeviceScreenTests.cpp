// What the simulator-window stand-in draws: the device as the stand-in's state folder describes it,
// re-read after `ui` and `status_bar` change it.

#include "StandinFixture.h"

#include "BootedDevice.h"
#include "DeviceScreenPainter.h"

#include <QImage>
#include <QPainter>

namespace quorvel::test {
namespace {

using standin::BootedDevice;

class DeviceScreen : public StandinFixture {
protected:
    void SetUp() override
    {
        StandinFixture::SetUp();
        if (!IsSkipped())
            layOutDemo();
    }

    std::optional<BootedDevice> phone() const
    {
        return BootedDevice::readDevice(home() + "/devices/" + kPhone);
    }
};

// The device as its window shows it, at the window's size.
QImage windowPicture(const BootedDevice& device)
{
    QImage image(300, 620, QImage::Format_RGB32);
    QPainter painter(&image);
    standin::paintDeviceFrame(painter, image.rect(), device);
    return image;
}

double meanLightness(const QImage& image, const QRect& area)
{
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            sum += QColor(image.pixel(x, y)).lightness();
    }
    return sum / (area.width() * area.height());
}

TEST_F(DeviceScreen, TheWindowShowsTheDarkAppearanceAndTheOverriddenTimeAndBattery)
{
    const auto before = phone();
    ASSERT_TRUE(before.has_value());
    EXPECT_FALSE(before->interface.isDark());
    EXPECT_TRUE(before->statusBar.values.empty());

    ASSERT_EQ(run({"ui", kPhone, "appearance", "dark"}).exitCode, 0);
    const auto dark = phone();
    ASSERT_TRUE(dark.has_value());
    EXPECT_TRUE(dark->interface.isDark());
    EXPECT_NE(*dark, *before); // what makes the window repaint

    ASSERT_EQ(run({"status_bar", kPhone, "override", "--batteryLevel", "7", "--time", "23:59"}).exitCode, 0);
    const auto overridden = phone();
    ASSERT_TRUE(overridden.has_value());
    EXPECT_EQ(overridden->statusBar.value("time"), "23:59");
    EXPECT_EQ(overridden->statusBar.value("batteryLevel"), "7");

    const QImage light = windowPicture(*before);
    const QImage darkPicture = windowPicture(*dark);
    const QImage overriddenPicture = windowPicture(*overridden);
    const QRect wallpaper(40, 420, 220, 100);
    EXPECT_LT(meanLightness(darkPicture, wallpaper) + 20, meanLightness(light, wallpaper));
    // Only the status bar row differs.
    const QRect statusBar(0, 0, 300, 50);
    EXPECT_NE(overriddenPicture.copy(statusBar), darkPicture.copy(statusBar));
    EXPECT_EQ(overriddenPicture.copy(0, 50, 300, 570), darkPicture.copy(0, 50, 300, 570));

    // The window follows the device: shut down, it has nothing to show; cleared, the clock is back.
    ASSERT_EQ(run({"status_bar", kPhone, "clear"}).exitCode, 0);
    EXPECT_EQ(windowPicture(*phone()), darkPicture);
    ASSERT_EQ(run({"shutdown", kPhone}).exitCode, 0);
    EXPECT_FALSE(phone().has_value());
}

} // namespace
} // namespace quorvel::test
