// Every kind of focusable control shows where the keyboard is: a ring that reads at 3:1 against the
// panel around it and against the control's own face, measured on the control as it is drawn.
#include "FocusMarkSupport.h"

#include "ui-kit/CapturePanelPieces.h"
#include "ui-kit/PanelPieces.h"
#include "ui-kit/QuorvelActionButton.h"
#include "ui-kit/SecondaryIconButton.h"
#include "ui-kit/SegmentedControl.h"
#include "ui-kit/SymbolTable.h"
#include "ui-kit/Theme.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace quorvel {
namespace {

// The panel a control sits in, with the panel's palette and style as the program sets them.
class FocusRingTest : public ::testing::Test {
protected:
    // This runs before each test body, so the theme is in place before the first control is built.
    void SetUp() override { Theme::useForApplication(); }
    // The application's palette outlives the fixture, so it is put back here; otherwise later
    // tests in the same process would start from the panels' colours.
    void TearDown() override { QApplication::setPalette(QApplication::style()->standardPalette()); }
};

// Builds each kind of control alone on a small shown panel, gives it the focus and expects a
// contrast of at least 3.0 for its ring. A new kind of control needs only a new row in the table.
TEST_F(FocusRingTest, everyKindOfControlShowsARingAtThreeToOne)
{
    // `make` builds the control as a child of the panel it is given, so the raw pointer it returns
    // is owned by that panel and goes with it.
    struct Row {
        const char* kind;
        std::function<QWidget*(QWidget* panel)> make;
    };
    // Returns a maker rather than a button: the outer call fixes the state and the inner one runs
    // later, once a panel exists. `chosen` is captured by value because the outer call has
    // returned by then.
    const auto segment = [](bool chosen) {
        return [chosen](QWidget* panel) {
            auto* button = new QPushButton(QStringLiteral("Dark"), panel);
            // Must come before setChecked, which a button that is not checkable ignores; the
            // chosen segment would otherwise be measured as an unchosen one.
            button->setCheckable(true);
            button->setChecked(chosen);
            paintAsSegment(button);
            return button;
        };
    };
    // A filter that is on or off, a chip drawn by a style sheet as a list's filters are.
    const auto chip = [](bool on) {
        // Captured by value for the same reason as in `segment`: the maker runs after the outer
        // call has ended.
        return [on](QWidget* panel) {
            auto* button = new QPushButton(QStringLiteral("Error"), panel);
            button->setFont(Theme::systemFont(9));
            button->setCheckable(true);
            button->setChecked(on);
            // An "on" chip takes the link colour of the panel it is built on, an "off" chip a
            // fixed gray; the border is the same tint made weaker.
            const QColor tint = on ? panel->palette().color(QPalette::Link) : QColor(Qt::gray);
            const QColor edge = Theme::withOpacity(tint, 0.6);
            // HexArgb keeps the alpha in the style sheet's text; the default form of name() drops
            // it and would draw the weakened border at full strength. The opaque gray of an "off"
            // chip is written as #ffa0a0a4.
            button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %2; border-radius: 4px;"
                                                 " padding: 1px 6px; }")
                                      .arg(tint.name(QColor::HexArgb), edge.name(QColor::HexArgb)));
            return button;
        };
    };
    // The makers only describe the controls; nothing is built until the loop below calls them, so
    // no control shares a window or the focus with another.
    const std::vector<Row> table{
        {"icon-only button",
         [](QWidget* panel) {
             // The empty braces stand for the action: nothing is pressed in this test, only looked
             // at.
             return new SecondaryIconButton(QStringLiteral("arrow.clockwise"), QStringLiteral("Refresh apps"),
                                            QuorvelActionRole::secondary, {}, panel);
         }},
        {"close button",
         [](QWidget* panel) {
             return new SecondaryIconButton(QStringLiteral("xmark.circle.fill"), QStringLiteral("Close"),
                                            QuorvelActionRole::secondary, {}, panel);
         }},
        {"small icon-only tool button",
         [](QWidget* panel) {
             // As the search fields' clear buttons are made.
             auto* button = new QToolButton(panel);
             // An auto-raised button draws no raised frame at rest, so nothing but the ring can
             // mark its edge.
             button->setAutoRaise(true);
             button->setIconSize(QSize(12, 12));
             button->setIcon(SymbolTable::icon(QStringLiteral("xmark.circle.fill"), 12, Qt::gray));
             // A 12 pixel icon in a 16 pixel square leaves (16 - 12) / 2 = 2 pixels on each side,
             // which makes this the tightest place for a ring in the table.
             button->setFixedSize(16, 16);
             return button;
         }},
        {"filled button",
         [](QWidget* panel) {
             return new QuorvelActionButton(QStringLiteral("Apply"), std::nullopt, QuorvelActionRole::primary, {},
                                            panel);
         }},
        {"destructive button",
         [](QWidget* panel) {
             return new QuorvelActionButton(QStringLiteral("Reset"), std::nullopt, QuorvelActionRole::destructive,
                                            {}, panel);
         }},
        {"plain push button", [](QWidget* panel) { return new QPushButton(QStringLiteral("Install App"), panel); }},
        {"filter chip on", chip(true)},
        {"filter chip off", chip(false)},
        // Drawn by style sheets, which leave out the style's ring.
        {"folded note's title",
         [](QWidget* panel) { return PanelPieces::disclosure(QStringLiteral("How Reset works"), {}, panel); }},
        {"open note's title",
         [](QWidget* panel) {
             // The same kind of title as in the row above, but checked, so both of its states are
             // measured.
             QToolButton* button = PanelPieces::disclosure(QStringLiteral("About Editing"), {}, panel);
             button->setChecked(true);
             return button;
         }},
        {"capture button",
         [](QWidget* panel) {
             return new CaptureButton(QStringLiteral("Take Screenshot"), {.style = CaptureButtonStyle::bordered}, {},
                                      panel);
         }},
        {"prominent capture button",
         [](QWidget* panel) {
             return new CaptureButton(QStringLiteral("Record"), {.style = CaptureButtonStyle::prominent}, {}, panel);
         }},
        {"icon-only capture button",
         [](QWidget* panel) {
             // Designated initialisers have to follow the order in which the struct declares its
             // members; fields left out keep their defaults, as in the two rows above.
             return new CaptureButton(QStringLiteral("Copy"),
                                      {.systemImage = QStringLiteral("doc.on.doc"),
                                       .style = CaptureButtonStyle::bordered,
                                       .iconOnly = true,
                                       .small = true},
                                      {}, panel);
         }},
        {"chosen segment", segment(true)},
        {"other segment", segment(false)},
        {"line edit", [](QWidget* panel) { return new QLineEdit(QStringLiteral("Notes"), panel); }},
        {"line edit without a frame",
         [](QWidget* panel) {
             // As the search fields are made; the caret at the end, away from the edge looked at.
             auto* field = new QLineEdit(QStringLiteral("Notes"), panel);
             // Without its own frame the field has no edge to recolour, so the ring has to come
             // from elsewhere.
             field->setFrame(false);
             return field;
         }},
        {"text editor", [](QWidget* panel) { return new QPlainTextEdit(QStringLiteral("{}"), panel); }},
        {"text editor with a border of its own",
         [](QWidget* panel) {
             // As the push payload is edited.
             auto* editor = new QPlainTextEdit(QStringLiteral("{}"), panel);
             editor->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid gray; border-radius: 6px; "
                                                  "padding: 4px; }"));
             return editor;
         }},
        {"rich text editor", [](QWidget* panel) { return new QTextEdit(QStringLiteral("Notes"), panel); }},
        {"combo box",
         [](QWidget* panel) {
             auto* combo = new QComboBox(panel);
             combo->addItems({QStringLiteral("Large"), QStringLiteral("Small")});
             return combo;
         }},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.kind);
        // Declared inside the loop: the panel and the control it owns are destroyed before the
        // next row, so no earlier focus or window is left over.
        QWidget panel;
        panel.setAutoFillBackground(true);
        auto* layout = new QHBoxLayout(&panel);
        // Leaves a strip of bare panel around the control, which the ring's outer side is compared
        // with.
        layout->setContentsMargins(8, 8, 8, 8);
        QWidget* control = row.make(&panel);
        layout->addWidget(control);
        // A control can only take the keyboard in a shown window, and the layout gives it its
        // final size by then.
        panel.show();
        // The picture is taken of the whole window, not of the control alone, so that it includes
        // the panel around the ring. EXPECT rather than ASSERT lets the remaining kinds be
        // measured after one fails.
        EXPECT_GE(test::ringContrast(*control, Qt::OtherFocusReason, // a Tab would select a field's text
                                     [](QWidget& window) { return window.grab().toImage(); }),
                  3.0);
    }
}

} // namespace
} // namespace quorvel
