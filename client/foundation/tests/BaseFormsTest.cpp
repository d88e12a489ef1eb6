/*
 * Checks the widgets and base windows that the client's screens are built on: what they draw, how
 * they lay out their parts and what they answer. Colours are read from pixels of grabbed images,
 * and layout from the geometry after the window has been shown and its events processed. A modal
 * dialog is worked by a handler given to OnNextModal before exec, because exec does not return
 * until the dialog is closed.
 */
#include "client/foundation/uBaseVeltoForm.h"
#include "client/foundation/uControlColours.h"
#include "client/foundation/uCvGradientPanel.h"
#include "client/foundation/uStringSelectDialog.h"
#include "client/foundation/uVeltoButtons.h"
#include "client/foundation/uVeltoDialog.h"

#include "qtplatform/tests/QtTestApplication.h"
#include "qtplatform/tests/WidgetLegibility.h"
#include "qtplatform/tests/WindowShot.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The panel as drawn on a 40 × 20 area.
QImage Drawn(TCvGradientPanel &panel)
{
    panel.resize(40, 20);
    // grab() renders a widget that was never shown, so the pixel checks need no window on screen.
    return panel.grab().toImage();
}

// Every pixel of the image in one colour.
bool Plain(const QImage &image, const QColor &colour)
{
    // An image without pixels would pass as plain, so the caller has to draw one of a real size.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != colour)
                return false;
    return true;
}

// Within the rounding of the gradient's steps.
::testing::AssertionResult Near(const QColor &drawn, const QColor &expected)
{
    // The largest difference in any one channel decides. Drawn (211, 190, 172) against (212, 192,
    // 172) is off by 1, 2 and 0, so by 2, and still passes; a difference of 3 fails. Alpha is not
    // compared.
    const int off = std::max({std::abs(drawn.red() - expected.red()), std::abs(drawn.green() - expected.green()),
                              std::abs(drawn.blue() - expected.blue())});
    if (off <= 2)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << drawn.name().toStdString() << " is not near "
                                         << expected.name().toStdString();
}

} // namespace

TEST(GradientPanel, StartsPlainOnTheButtonFaceAndShowsOnlyItsBaseColourWithTheGradientOff)
{
    TCvGradientPanel panel;
    EXPECT_EQ(panel.BaseColor(), ButtonFaceColour());
    EXPECT_EQ(panel.GradientBeginOffset(), 0);
    EXPECT_EQ(panel.GradientEndOffset(), 0);
    EXPECT_FALSE(panel.GradientUnderline());
    EXPECT_EQ(panel.GradientUnderlineDarkness(), 0);

    const QColor base(200, 180, 160);
    panel.SetBaseColor(base);
    // Offsets and underline are all set to visible values first, so a plain image shows that
    // switching the gradient off suppresses each of them.
    panel.SetGradientBeginOffset(12);
    panel.SetGradientEndOffset(-24);
    panel.SetGradientUnderline(true);
    panel.SetGradientUnderlineDarkness(24);
    panel.SetShowGradient(false);
    EXPECT_TRUE(Plain(Drawn(panel), base));
}

TEST(GradientPanel, RunsFromTheBeginOffsetAtTheTopToTheEndOffsetAtTheBottomAboveItsUnderline)
{
    TCvGradientPanel panel;
    panel.SetBaseColor(QColor(200, 180, 160));
    panel.SetGradientBeginOffset(12);
    panel.SetGradientEndOffset(-24);
    QImage image = Drawn(panel);
    // An offset is added to each channel of the base colour: 200, 180, 160 plus 12 gives 212, 192,
    // 172 in the first row, and minus 24 gives 176, 156, 136 in row 19, the last of 20.
    EXPECT_TRUE(Near(image.pixelColor(5, 0), QColor(212, 192, 172)));
    EXPECT_TRUE(Near(image.pixelColor(5, 19), QColor(176, 156, 136)));
    // Lighter at the top, darker towards the bottom, the same across.
    EXPECT_GT(image.pixelColor(5, 5).red(), image.pixelColor(5, 15).red());
    EXPECT_EQ(image.pixelColor(0, 10), image.pixelColor(39, 10));

    panel.SetGradientUnderline(true);
    panel.SetGradientUnderlineDarkness(50);
    image = Drawn(panel);
    // The underline takes the last row and is darkened from the base colour, not from the
    // gradient's end: 200 - 50 = 150, where the gradient had reached 176. It is one solid colour,
    // so the comparison is exact.
    EXPECT_EQ(image.pixelColor(20, 19), QColor(150, 130, 110));
    EXPECT_TRUE(Near(image.pixelColor(5, 0), QColor(212, 192, 172)));
}

TEST(SearchButton, IsFlatWithAGlyphOfItsOwnForEachState)
{
    TCvSearchButton button;
    EXPECT_TRUE(button.autoRaise());
    const QImage normal = button.icon().pixmap(16, QIcon::Normal).toImage();
    const QImage disabled = button.icon().pixmap(16, QIcon::Disabled).toImage();
    ASSERT_FALSE(normal.isNull());
    EXPECT_NE(normal, disabled);
    // A glyph, not an empty square: some of it is drawn, some left clear.
    int drawn = 0;
    for (int y = 0; y < normal.height(); ++y)
        for (int x = 0; x < normal.width(); ++x)
            drawn += normal.pixelColor(x, y).alpha() > 0 ? 1 : 0;
    // For a 16 by 16 image of 256 pixels this allows 21 to 235 drawn ones.
    EXPECT_GT(drawn, 20);
    EXPECT_LT(drawn, normal.width() * normal.height() - 20);

    int clicks = 0;
    QObject::connect(&button, &QToolButton::clicked, [&] { ++clicks; });
    button.click();
    EXPECT_EQ(clicks, 1);
}

TEST(VeltoDialog, FramesABodyAboveItsCommandsInArialWithItsPlainTitleBarHidden)
{
    TVeltoDialog dialog;
    EXPECT_EQ(dialog.font().family(), "Arial");
    EXPECT_EQ(dialog.font().pixelSize(), 13);
    EXPECT_EQ(dialog.palette().color(QPalette::Window), ButtonFaceColour());

    auto *title = dialog.findChild<QFrame *>("pnTitle");
    auto *gradient = dialog.findChild<TCvGradientPanel *>("CvGradientPanel3");
    auto *body = dialog.findChild<QFrame *>("pnBody");
    auto *commands = dialog.findChild<QFrame *>("pnCommands");
    // The parts are found by object name, so renaming one in the dialog stops the test here,
    // before a null pointer is used.
    ASSERT_TRUE(title && gradient && body && commands);
    EXPECT_EQ(gradient->BaseColor(), ButtonFaceColour());
    EXPECT_EQ(gradient->GradientBeginOffset(), 12);
    EXPECT_EQ(gradient->GradientEndOffset(), -24);
    EXPECT_FALSE(gradient->GradientUnderline());
    EXPECT_EQ(gradient->GradientUnderlineDarkness(), 24);
    EXPECT_FALSE(gradient->ShowGradient());
    EXPECT_TRUE(dialog.Title().empty());

    dialog.resize(320, 160);
    dialog.show();
    QApplication::processEvents();
    // The hidden title keeps its height of 44 but takes no room, so the body starts at 0. Of the
    // 160 rows the commands fill the lower 40, 120 to 159, and the body 0 to 119; QRect::bottom()
    // is the last row inside, hence the - 1 and + 1.
    EXPECT_FALSE(title->isVisible());
    EXPECT_EQ(title->height(), 44);
    EXPECT_EQ(commands->height(), 40);
    EXPECT_EQ(commands->geometry().bottom(), dialog.height() - 1);
    EXPECT_EQ(body->geometry().top(), 0);
    EXPECT_EQ(body->geometry().bottom() + 1, commands->geometry().top());
    const QImage shot = dialog.grab().toImage();
    SaveShot(shot, "base-dialog");
    // Row 60 lies in the body and row 140 in the middle of the command bar.
    EXPECT_EQ(shot.pixelColor(160, 60), QColor(Qt::white));
    EXPECT_EQ(shot.pixelColor(160, 140), ButtonFaceColour());
}

// What the operator does in the string-select dialog before OK, and the
// string it then answers.
struct TStringChoice {
    // Also used as the name of the generated test, so it has to be unique and made of letters and
    // digits.
    std::string Name;
    std::vector<std::string> Clicks;
    // The string's number, or -2 for all strings.
    int Expected;
};

// GoogleTest finds this by argument type, so it has to stay in the same namespace as
// TStringChoice.
void PrintTo(const TStringChoice &choice, std::ostream *out)
{
    *out << choice.Name;
}

class StringSelectDialog : public ::testing::TestWithParam<TStringChoice> {};

TEST_P(StringSelectDialog, AnswersTheOfferedStringOrAllStrings)
{
    TStringSelectDialog dialog;
    dialog.SetMBStringNum(3);
    EXPECT_EQ(dialog.MBStringNum(), 3);
    EXPECT_EQ(dialog.findChild<QRadioButton *>("btnSingleString")->text(), "String 3");
    OnNextModal([](QWidget &modal) {
        for (const std::string &name : GetParam().Clicks)
            modal.findChild<QRadioButton *>(QString::fromStdString(name))->click();
        modal.findChild<QPushButton *>("bnOk")->click();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(dialog.MBStringNum(), GetParam().Expected);
}

// The last case goes to all strings and back: the offered 3 must return, so choosing all may not
// overwrite it for good.
INSTANTIATE_TEST_SUITE_P(Choices, StringSelectDialog,
                         ::testing::Values(TStringChoice{"Unchanged", {}, 3},
                                           TStringChoice{"AllStrings", {"btnAllStrings"}, -2},
                                           TStringChoice{"AllThenSingle", {"btnAllStrings", "btnSingleString"}, 3}),
                         [](const auto &info) { return info.param.Name; });

TEST(StringSelectDialogNotes, ShowsTheNotInFloatNotesOnlyForWhatIsNotInFloatAndReads)
{
    struct TCase {
        bool StringInFloat, AllInFloat;
    };
    for (const TCase c : {TCase{true, true}, TCase{false, true}, TCase{true, false}, TCase{false, false}}) {
        TStringSelectDialog dialog;
        dialog.SetMBStringNum(12);
        dialog.SetMBStringInFloat(c.StringInFloat);
        dialog.SetAllStringsInFloat(c.AllInFloat);
        dialog.show();
        QApplication::processEvents();
        // isVisible() is true only inside a shown window, which is why the dialog is shown first.
        // Each note depends on its own flag alone, and the four cases cover every pairing.
        EXPECT_EQ(dialog.findChild<QLabel *>("lblSingleString")->isVisible(), !c.StringInFloat);
        EXPECT_EQ(dialog.findChild<QLabel *>("lblAllStrings")->isVisible(), !c.AllInFloat);
        EXPECT_EQ(LegibilityFaults(dialog), std::vector<std::string>{});
        EXPECT_EQ(dialog.windowTitle(), "Velto");
        EXPECT_EQ(dialog.Title(), "String selection");
    }
}

TEST(StringSelectDialogCancel, CancelRejectsAndKeepsTheOfferedString)
{
    TStringSelectDialog dialog;
    dialog.SetMBStringNum(7);
    OnNextModal([](QWidget &modal) { modal.findChild<QPushButton *>("bnCancel")->click(); });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_EQ(dialog.MBStringNum(), 7);
}

namespace {

// A view that notes each key it is given.
class TKeyedView : public TBaseVeltoForm {
public:
    void SetID(std::int32_t value) override
    {
        Given.push_back(value);
        // Without this call the key would be noted but not kept, and ID() would stay 0.
        TBaseVeltoForm::SetID(value);
    }
    std::vector<std::int32_t> Given;
};

} // namespace

TEST(BaseVeltoForm, KeepsItsKeyAndLinesUpTheViewsButtonsFromTheLeftOfItsTopBar)
{
    TKeyedView view;
    EXPECT_EQ(view.ID(), 0);
    EXPECT_EQ(view.font().family(), "Arial");
    EXPECT_EQ(view.font().pixelSize(), 13);
    EXPECT_TRUE(view.windowFlags() & Qt::FramelessWindowHint);
    view.SetID(42);
    EXPECT_EQ(view.ID(), 42);
    // One entry shows that setting the key does not lead to a second SetID call.
    EXPECT_EQ(view.Given, std::vector<std::int32_t>{42});

    auto *first = new QPushButton("Refresh");
    auto *second = new QPushButton("Export");
    view.SiteBar().addWidget(first);
    view.SiteBar().addWidget(second);
    auto *content = new QLabel("content");
    view.Body().addWidget(content);
    view.resize(600, 300);
    view.show();
    QApplication::processEvents();

    auto *bar = view.findChild<QFrame *>("PanelSiteSelect");
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->height(), 35);
    EXPECT_EQ(bar->geometry().top(), 0);
    // A widget's position is relative to its parent, so it is mapped to the view before it is
    // compared with the view's edge.
    EXPECT_LT(first->mapTo(&view, QPoint(0, 0)).x(), 10);
    EXPECT_LT(first->geometry().right(), second->geometry().left());
    // Half the view's width of 600: the buttons gather at the left instead of spreading over the
    // bar.
    EXPECT_LT(second->mapTo(&view, QPoint(0, 0)).x(), 300);
    EXPECT_GE(content->mapTo(&view, QPoint(0, 0)).y(), 35);
    EXPECT_EQ(view.findChild<QFrame *>("pnBaseBody")->palette().color(QPalette::Window), QColor(Qt::white));
}
