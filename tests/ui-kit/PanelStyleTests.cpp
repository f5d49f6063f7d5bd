// The panels' style, as a person sees it: the parts of controls that are no text stand out at 3:1,
// scroll bars are thin and have no arrow buttons, tool tips are dark like the panels, a destructive
// action is red and never the default, a dialog's buttons carry no icon, a drop-down's chevron
// keeps its distance from the title, and a picker shows its own chevron only.

#include "RunEventsUntil.h"

#include "ui-kit/PanelStyle.h"
#include "ui-kit/Theme.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStyleOptionSlider>
#include <QStylePainter>
#include <QToolButton>
#include <QToolTip>

namespace quorvel {
namespace {

class PanelStyleTest : public ::testing::Test {
protected:
    void SetUp() override { Theme::useForApplication(); }
};

// How far the pixel of an area that stands out most from the panel stands out.
double strongestAgainstPanel(const QImage& image, const QRect& area)
{
    const QColor panel = Theme::panelPalette().color(QPalette::Active, QPalette::Window);
    double strongest = 1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            strongest = std::max(strongest, Theme::contrastRatio(image.pixelColor(x, y), panel));
    return strongest;
}

bool showsRed(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if ((pixel.hsvHue() <= 15 || pixel.hsvHue() >= 345) && pixel.hsvSaturation() > 60 && pixel.value() > 150)
                return true;
        }
    return false;
}

TEST_F(PanelStyleTest, checkBoxesRadioButtonsAndFieldBordersStandOutAtThreeToOne)
{
    QWidget panel;
    panel.setAutoFillBackground(true);
    auto* row = new QHBoxLayout(&panel);
    auto* unchecked = new QCheckBox(QStringLiteral("Share Usage Analytics"), &panel);
    auto* checked = new QCheckBox(QStringLiteral("Also reset permissions"), &panel);
    checked->setChecked(true);
    auto* radio = new QRadioButton(QStringLiteral("Installed build"), &panel);
    auto* field = new QLineEdit(&panel);
    for (QWidget* widget : std::initializer_list<QWidget*>{unchecked, checked, radio, field})
        row->addWidget(widget);
    panel.show();
    const QImage image = panel.grab().toImage();
    const struct {
        QAbstractButton* button;
        QStyle::SubElement indicator;
    } indicators[] = {{unchecked, QStyle::SE_CheckBoxIndicator},
                      {checked, QStyle::SE_CheckBoxIndicator},
                      {radio, QStyle::SE_RadioButtonIndicator}};
    for (const auto& [button, indicator] : indicators) {
        QStyleOptionButton option;
        option.initFrom(button);
        const QRect box = button->style()->subElementRect(indicator, &option, button);
        EXPECT_GE(strongestAgainstPanel(image, box.translated(button->pos())), 3.0) << button->text().toStdString();
    }
    // Its left edge, where only the border is drawn.
    const QRect edge(field->x(), field->y() + field->height() / 4, 2, field->height() / 2);
    EXPECT_GE(strongestAgainstPanel(image, edge), 3.0) << "the field's border";
}

TEST_F(PanelStyleTest, scrollBarsAreThinWithoutArrowButtons)
{
    QScrollBar bar(Qt::Vertical);
    bar.setRange(0, 100);
    bar.resize(bar.sizeHint().width(), 200);
    EXPECT_LE(bar.sizeHint().width(), 12);
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.orientation = Qt::Vertical;
    option.maximum = 100;
    option.pageStep = bar.pageStep();
    for (auto arrow : {QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine})
        EXPECT_TRUE(bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, arrow, &bar).isEmpty());
    // The slider spans the whole bar's length between its ends.
    option.sliderPosition = 100;
    EXPECT_EQ(bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar).bottom(),
              bar.rect().bottom());
}

TEST_F(PanelStyleTest, toolTipsAreAsDarkAsThePanels)
{
    const QPalette& panel = Theme::panelPalette();
    EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipBase), panel.color(QPalette::ToolTipBase));
    EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipText), panel.color(QPalette::ToolTipText));
}

TEST_F(PanelStyleTest, aConfirmationsDestructiveButtonIsRedAndNeverTheDefaultAndNoButtonHasAnIcon)
{
    QMessageBox box;
    QPushButton* clear = box.addButton(QStringLiteral("Clear All Preferences"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(cancel);
    box.show();
    WAIT_UNTIL(box.isVisible() && clear->isVisible());
    EXPECT_TRUE(PanelStyle::isDestructive(clear));
    EXPECT_FALSE(clear->autoDefault() || clear->isDefault()) << "Return may press the destructive button";
    EXPECT_TRUE(showsRed(clear->grab().toImage())) << "the destructive button is not drawn in red";
    EXPECT_FALSE(showsRed(cancel->grab().toImage()));
    EXPECT_TRUE(cancel->icon().isNull()) << "the style put an icon on Cancel";

    QMessageBox about(QMessageBox::Information, QStringLiteral("About"), QStringLiteral("Version 1"), QMessageBox::Ok);
    about.show();
    WAIT_UNTIL(about.isVisible());
    EXPECT_TRUE(about.button(QMessageBox::Ok)->icon().isNull()) << "the style put an icon on OK";
}

TEST_F(PanelStyleTest, aDestructiveMenuEntryIsRed)
{
    QMenu menu;
    menu.addAction(QStringLiteral("Add to Favorites"));
    QAction* remove = menu.addAction(QStringLiteral("Delete Key\u2026"));
    PanelStyle::markDestructive(remove);
    menu.show();
    WAIT_UNTIL(menu.isVisible());
    const QImage image = menu.grab().toImage();
    const qreal scale = image.devicePixelRatio();
    const auto area = [&](QAction* action) {
        const QRect r = menu.actionGeometry(action);
        return image.copy(QRect(r.topLeft() * scale, r.size() * scale));
    };
    EXPECT_TRUE(showsRed(area(remove)));
    EXPECT_FALSE(showsRed(area(menu.actions().first())));
}

TEST_F(PanelStyleTest, aDropDownsChevronKeepsItsDistanceFromTheTitle)
{
    QWidget panel;
    auto* button = new QToolButton(&panel);
    button->setText(QStringLiteral("Containers"));
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setAutoRaise(true);
    button->setMenu(new QMenu(button));
    auto* plain = new QToolButton(&panel);
    plain->setText(button->text());
    plain->setToolButtonStyle(Qt::ToolButtonTextOnly);
    plain->setAutoRaise(true);
    // The chevron and the gap before it are beside the title, not in its room.
    EXPECT_GE(button->sizeHint().width(), plain->sizeHint().width() + PanelStyle::chevronGap + 8);
}

TEST_F(PanelStyleTest, aMenuButtonThatLaysOutItsOwnFaceShowsNoSecondArrow)
{
    // As the target pickers are built: the name and the chevron laid out inside the button.
    QWidget panel;
    panel.setAutoFillBackground(true);
    panel.setPalette(Theme::panelPalette());
    panel.resize(160, 48);
    auto* button = new QToolButton(&panel);
    button->setAutoRaise(true);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setMenu(new QMenu(button));
    auto* row = new QHBoxLayout(button);
    row->addWidget(new QLabel(QStringLiteral("iPhone 15 Pro"), button));
    row->addStretch(1);
    button->setGeometry(0, 0, 160, 48);
    const QImage image = panel.grab().toImage();
    const qreal scale = image.devicePixelRatio();
    // The button's own chevron would stand beside the name; the corner stays empty.
    const QRect corner = QRectF(120 * scale, 24 * scale, 40 * scale, 24 * scale).toRect();
    EXPECT_LT(strongestAgainstPanel(image, corner), 1.5) << "an arrow in the button's corner";
}

TEST_F(PanelStyleTest, aMenuButtonThatPaintsItsOwnTitleGetsNoChevronFromTheStyle)
{
    // As Settings' "Add Quick Action" is built: the style draws the button's face without its title,
    // the button draws the title and chevron itself. A chevron from the style lands on the title.
    class OwnFace : public QToolButton {
    public:
        using QToolButton::QToolButton;

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QStylePainter painter(this);
            QStyleOptionToolButton option;
            initStyleOption(&option);
            option.features &= ~QStyleOptionToolButton::HasMenu;
            option.text.clear();
            painter.drawComplexControl(QStyle::CC_ToolButton, option);
        }
    };
    QWidget panel;
    panel.setAutoFillBackground(true);
    panel.setPalette(Theme::panelPalette());
    panel.resize(160, 32);
    auto* button = new OwnFace(&panel);
    button->setText(QStringLiteral("Add Quick Action"));
    button->setAutoRaise(true);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setMenu(new QMenu(button));
    button->setGeometry(0, 0, 160, 32);
    const QImage image = panel.grab().toImage();
    EXPECT_LT(strongestAgainstPanel(image, image.rect()), 1.5) << "a chevron the button did not draw";
}

} // namespace
} // namespace quorvel
