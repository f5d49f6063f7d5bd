// io … screenshot of the simulator stand-in, run as a child process.

#include "StandinFixture.h"
#include "StandinScreen.h"

#include <QDir>
#include <QImage>
#include <QImageReader>

namespace quorvel::test {
namespace {

// Each test gets a new fixture object, and with it a state folder of its own holding the demo
// devices. Pictures are judged by the file the child process wrote, not by anything held in this
// process.
class Screenshot : public StandinFixture {
protected:
    void SetUp() override
    {
        StandinFixture::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be asked for here
        // before the demo is laid out.
        if (!IsSkipped())
            layOutDemo();
    }

    // Takes a screenshot into a new file and reads it back; a null image when that failed.
    QImage shoot(const QString& udid, const QStringList& options = {}, const QString& name = "shot.png")
    {
        const QString path = home() + "/" + name;
        // Most shots in a test share one name. Without the removal, a run that wrote nothing would
        // be read back as the previous picture.
        QFile::remove(path);
        // The options stand between the operation and the path, as in: io, udid, screenshot,
        // --mask=black, path.
        const StandinRun result = run(QStringList {"io", udid, "screenshot"} + options + QStringList {path});
        // ASSERT macros need a function that returns void, so a failure is only recorded here and
        // the caller checks for a null image itself.
        EXPECT_EQ(result.exitCode, 0) << describe(result);
        EXPECT_TRUE(result.err.isEmpty()) << describe(result);
        return QImage(path);
    }

    // Puts a picture in place the way the README tells tests to: written beside, then renamed.
    void showPicture(const QString& udid, const QImage& picture) { showStandinScreen(home(), udid, picture); }
};

// Gives the mean of QColor's lightness, from 0 to 255. The area must not be empty and must lie
// inside the image.
double meanLightness(const QImage& image, const QRect& area)
{
    double sum = 0;
    // QRect's bottom and right are the last row and column inside it, hence <=. QRect(100, 1800,
    // 900, 300) covers x 100 to 999 and y 1800 to 2099, which are the 270000 pixels divided by
    // below.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            sum += QColor(image.pixel(x, y)).lightness();
    }
    return sum / (area.width() * area.height());
}

TEST_F(Screenshot, TheDrawnScreenComesAtTheDevicePixelSizeInEitherType)
{
    // The jpeg row is written to shot.png like the others, so the type has to come from the option
    // and not from the ending of the file name.
    const struct {
        const char* udid;
        QStringList options;
        QByteArray format;
        QSize size;
    } cases[] = {
        {kPhone, {}, "png", {1179, 2556}},
        {kPhone, {"--type=jpeg"}, "jpeg", {1179, 2556}},
        {kPad, {"--type=png", "--mask=ignored"}, "png", {1640, 2360}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.udid) + " " + c.options.join(' ').toStdString());
        const QImage image = shoot(c.udid, c.options);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), c.size);
        // The reader tests the content as well as the ending, so a JPEG inside shot.png is still
        // reported as jpeg.
        EXPECT_EQ(QImageReader(home() + "/shot.png").format(), c.format);
        // The rectangle as it is: the wallpaper reaches into the corners.
        EXPECT_GT(QColor(image.pixel(0, 0)).lightness(), 40);
    }
}

TEST_F(Screenshot, MasksBlackenOrMakeTransparentWhatLiesOutsideTheRoundedScreen)
{
    // Each picture is loaded into memory before the next shot replaces the file, so the three can
    // be compared pixel by pixel.
    const QImage plain = shoot(kPhone);
    const QImage black = shoot(kPhone, {"--mask=black"});
    const QImage alpha = shoot(kPhone, {"--mask=alpha"});
    ASSERT_FALSE(plain.isNull() || black.isNull() || alpha.isNull());
    const QPoint corner(0, 0);
    const QPoint centre(plain.width() / 2, plain.height() / 2);

    EXPECT_FALSE(plain.hasAlphaChannel());
    EXPECT_FALSE(black.hasAlphaChannel());
    EXPECT_EQ(black.pixel(corner), qRgb(0, 0, 0));
    EXPECT_EQ(black.pixel(centre), plain.pixel(centre));

    ASSERT_TRUE(alpha.hasAlphaChannel());
    EXPECT_EQ(qAlpha(alpha.pixel(corner)), 0);
    EXPECT_EQ(qAlpha(alpha.pixel(centre)), 255);
    EXPECT_EQ(alpha.pixel(centre), plain.pixel(centre));
    // Along the diagonal from the corner the edge is anti-aliased: some alpha lies in between, and
    // the black form darkens those pixels in proportion.
    bool between = false;
    // Walks from (0, 0) towards (199, 199) and stops at the first pixel whose alpha is neither 0
    // nor 255. Only that one pixel is compared with the plain and black pictures: it must be
    // darker than the plain one yet not fully black.
    for (int i = 0; i < 200 && !between; ++i) {
        const int value = qAlpha(alpha.pixel(i, i));
        between = value > 0 && value < 255;
        if (between) {
            EXPECT_LT(qGreen(black.pixel(i, i)), qGreen(plain.pixel(i, i)));
            EXPECT_GT(qGreen(black.pixel(i, i)) + qRed(black.pixel(i, i)) + qBlue(black.pixel(i, i)), 0);
        }
    }
    // If no such pixel was found, the checks inside the loop never ran, so a hard-edged mask has
    // to fail here.
    EXPECT_TRUE(between);

    // A phone with a home button has a rectangular screen: nothing lies outside it.
    ASSERT_EQ(run({"boot", kSE}).exitCode, 0);
    // The device is shut down in the demo and was booted just above, because a screenshot of a
    // device that is not booted exits with 149.
    const QImage square = shoot(kSE, {"--mask=black"});
    EXPECT_EQ(square.size(), QSize(750, 1334));
    EXPECT_GT(QColor(square.pixel(0, 0)).lightness(), 40);
}

TEST_F(Screenshot, AppearanceAndStatusBarOverridesShowInThePicture)
{
    // The settings add up in the state folder: light, then dark, then dark with overrides. Each
    // comparison is therefore between two pictures that differ in one step.
    const QImage light = shoot(kPhone);
    ASSERT_EQ(run({"ui", kPhone, "appearance", "dark"}).exitCode, 0);
    const QImage dark = shoot(kPhone);
    ASSERT_EQ(run({"status_bar", kPhone, "override", "--time", "10:09", "--batteryLevel", "42"}).exitCode, 0);
    const QImage overridden = shoot(kPhone);
    ASSERT_FALSE(light.isNull() || dark.isNull() || overridden.isNull());

    // Lies well below the status bar and inside the 1179 by 2556 picture. The margin of 20 keeps a
    // barely visible change from passing.
    const QRect wallpaper(100, 1800, 900, 300);
    EXPECT_LT(meanLightness(dark, wallpaper) + 20, meanLightness(light, wallpaper));
    // The overrides change the status bar (the top 6.5 %) and nothing below it.
    const int statusBar = int(overridden.height() * 0.065);
    EXPECT_NE(overridden.copy(0, 0, overridden.width(), statusBar), dark.copy(0, 0, dark.width(), statusBar));
    EXPECT_EQ(overridden.copy(0, statusBar, overridden.width(), overridden.height() - statusBar),
              dark.copy(0, statusBar, dark.width(), dark.height() - statusBar));
}

TEST_F(Screenshot, APictureInServicesIsShownUntilItIsRemoved)
{
    // The size differs from the phone's own, so an unchanged size in the result shows that the
    // picture is passed on without scaling.
    QImage red(300, 600, QImage::Format_RGB32);
    red.fill(qRgb(220, 0, 0));
    showPicture(kPhone, red);
    const QImage first = shoot(kPhone);
    EXPECT_EQ(first.size(), red.size());
    EXPECT_EQ(first.pixel(150, 300), qRgb(220, 0, 0));
    // The mask applies to a supplied picture too: this corner was red before.
    EXPECT_EQ(shoot(kPhone, {"--mask=black"}).pixel(0, 0), qRgb(0, 0, 0));

    QImage blue = red;
    // QImage shares its pixels until one copy is written to, so filling this one leaves red as it
    // was.
    blue.fill(qRgb(0, 0, 220));
    showPicture(kPhone, blue);
    EXPECT_EQ(shoot(kPhone).pixel(150, 300), qRgb(0, 0, 220));
    EXPECT_EQ(shoot(kPad).size(), QSize(1640, 2360)); // another device's picture stays its own

    // With the file gone the drawn screen comes back at the device's own size.
    ASSERT_TRUE(QFile::remove(home() + "/devices/" + kPhone + "/services/screen.png"));
    EXPECT_EQ(shoot(kPhone).size(), QSize(1179, 2556));
}

TEST_F(Screenshot, FailuresAndFaults)
{
    const QString file = home() + "/out.png";
    // File and image are separate columns because a fault can exit with 0 and still write nothing,
    // or write a file that does not decode.
    const struct {
        const char* name;
        QStringList arguments; // the file is appended when the last one is empty
        Environment environment;
        int exitCode;
        bool fileWritten;
        bool image;
    } cases[] = {
        {"not booted", {"io", kSE, "screenshot", ""}, {}, 149, false, false},
        {"unknown device", {"io", "00000000-0000-0000-0000-000000000000", "screenshot", ""}, {}, 164, false, false},
        {"unknown type", {"io", kPhone, "screenshot", "--type=gif", ""}, {}, 64, false, false},
        {"unknown mask", {"io", kPhone, "screenshot", "--mask=white", ""}, {}, 64, false, false},
        {"unknown option", {"io", kPhone, "screenshot", "--display=external", ""}, {}, 64, false, false},
        {"no file", {"io", kPhone, "screenshot"}, {}, 64, false, false},
        {"unknown operation", {"io", kPhone, "capture", ""}, {}, 64, false, false},
        {"no such folder", {"io", kPhone, "screenshot", "/nonexistent-folder/out.png"}, {}, 1, false, false},
        {"fault: no file", {"io", kPhone, "screenshot", ""}, {{"SIMCTL_STANDIN_FAULT_IO_SCREENSHOT", "no-file"}}, 0,
         false, false},
        {"fault: not an image", {"io", kPhone, "screenshot", ""}, {{"SIMCTL_STANDIN_FAULT_IO_SCREENSHOT", "not-image"}},
         0, true, false},
        {"fault: exit", {"io", kPhone, "screenshot", ""}, {{"SIMCTL_STANDIN_FAULT_IO_SCREENSHOT", "exit:3:busy"}}, 3,
         false, false},
        {"works", {"io", kPhone, "screenshot", ""}, {}, 0, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows must not see each other's files: the row that writes something other than an image
        // comes just before one that expects no file.
        QFile::remove(file);
        QStringList arguments = c.arguments;
        // The row without a file ends in "screenshot" and the one with a missing folder brings its
        // own path, so both are left as they are.
        if (arguments.last().isEmpty())
            arguments.last() = file;
        const StandinRun result = run(arguments, c.environment);
        EXPECT_EQ(result.exitCode, c.exitCode) << describe(result);
        // Standard error must be empty exactly when the exit code is 0, which includes the two
        // faults that report success.
        EXPECT_EQ(result.err.isEmpty(), c.exitCode == 0) << describe(result);
        EXPECT_EQ(QFile::exists(file), c.fileWritten);
        EXPECT_EQ(!QImage(file).isNull(), c.image);
    }
    // The last row succeeds, so out.png is the one file expected. The wide pattern and the hidden
    // files also catch a temporary file left beside it, such as .out.png.tmp.
    EXPECT_EQ(QDir(home()).entryList({"*.png*"}, QDir::Files | QDir::Hidden), QStringList {"out.png"});
}

} // namespace
} // namespace quorvel::test
