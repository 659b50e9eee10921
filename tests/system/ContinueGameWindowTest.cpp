/*
 * Checks ContinueGameWindow three ways: the window class name it builds from the command line's
 * game and edition options, the left edge it computes from a work area rectangle, and the window
 * that Show builds. The Show tests use a fixture system whose search path holds the PNG test
 * images and whose text table supplies the title, message and button texts, so title, controls,
 * sizes and picture can be read back through the Platform calls.
 */
#include "system/ContinueGameWindow.h"

#include "InputSystemFixture.h"
#include "foundation/object/SmartPointer.h"
#include "foundation/application/CommandLine.h"
#include "foundation/application/TextTable.h"
#include "support/TestData.h"
#include "system/FileLocator.h"

#include <gtest/gtest.h>

using Wm3::ContinueGameWindow;

TEST(ContinueGameWindowTest, ClassNameCarriesGameAndEdition)
{
    // The first argument, the picture name, can be empty or null without changing the name; with a
    // game alone the edition part after the second dash stays empty.
    EXPECT_EQ(ContinueGameWindow("", nullptr).GetClassName(), u"QuorvistaContinueGame");
    Wm3::CommandLine game("prog -game g");
    EXPECT_EQ(ContinueGameWindow("", &game).GetClassName(), u"QuorvistaContinueGame-g-");
    Wm3::CommandLine both("prog -edition e -game g");
    EXPECT_EQ(ContinueGameWindow(nullptr, &both).GetClassName(), u"QuorvistaContinueGame-g-e");
}

TEST(ContinueGameWindowTest, StandsAtTheRightEdgeOfTheWorkAreasLeftPart)
{
    struct Case
    {
        int left;
        int top;
        int right;
        int bottom;
        int expected;
    };
    // Each expected value is the right edge in use less 320; 2160 by 1080 is exactly twice, not
    // more, so its whole width counts: 2160 − 320 = 1840, while 3840 by 1080 keeps only its left
    // half, ending at 1920, giving 1600.
    const Case cases[] = {
        {0, 0, 1920, 1080, 1600},
        // More than twice as wide as high: only the left half counts.
        {0, 0, 3840, 1080, 1600},
        {0, 0, 2160, 1080, 1840},
        // A panel at the left moves the left edge, not the right one.
        {100, 0, 1920, 1080, 1600},
        {1920, 40, 3840, 1080, 3520},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ContinueGameWindow::GetLeftEdge(c.left, c.top, c.right, c.bottom), c.expected)
            << c.left << " " << c.right;
    }
}

namespace
{

// A system whose search path is the PNG suite and whose text table has the
// window's texts.
class ContinueGameWindowShowTest : public InputSystemFixture
{
protected:
    ContinueGameWindowShowTest()
        : InputSystemFixture(PngSuite(), Texts())
    {
    }

    static Wm3::FileLocator* PngSuite()
    {
        auto* locator = new Wm3::FileLocator;
        locator->AddSearchPath(TestSupport::DataPath("images/pngsuite/").string().c_str(), false, false);
        return locator;
    }

    static Wm3::TextTable* Texts()
    {
        auto* texts = new Wm3::TextTable;
        Wm3::TextTable::Table& table = texts->AddTable();
        table.Insert(Wm3::String("windowtitle"), u"Game");
        table.Insert(Wm3::String("continue_game_text"), u"The game waits.");
        // The button text holds a non-ASCII letter, which comes back through the window title as
        // its UTF-8 bytes.
        table.Insert(Wm3::String("continue_game_button"), u"Continue \u00e4");
        return texts;
    }
};

}

TEST_F(ContinueGameWindowShowTest, ShowsTextButtonAndPicture)
{
    ContinueGameWindow window("basn2c08.png", nullptr);
    ASSERT_TRUE(window.Show());
    const Platform::WindowHandle handle = window.GetWindow();
    EXPECT_TRUE(Platform::IsWindowVisible(handle));
    EXPECT_EQ(Platform::GetWindowTitle(handle), "Game");
    EXPECT_TRUE(window.HasPicture());
    int width = 0;
    int height = 0;
    ASSERT_TRUE(Platform::GetClientSize(handle, width, height));
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 200);

    const std::vector<Platform::WindowHandle> controls = Platform::GetControls(handle);
    // The picture is present, yet only the text and the button are listed, in that order.
    ASSERT_EQ(controls.size(), 2u);
    EXPECT_EQ(Platform::GetWindowTitle(controls[0]), "The game waits.");
    EXPECT_EQ(Platform::GetWindowTitle(controls[1]), "Continue \xC3\xA4");
    EXPECT_EQ(Platform::GetControlId(controls[1]), ContinueGameWindow::ButtonId);
    int x = 0;
    int y = 0;
    ASSERT_TRUE(Platform::GetWindowPosition(controls[0], x, y));
    // The text starts at half the 320 client width and a tenth of the 200 client height.
    EXPECT_EQ(x, 160);
    EXPECT_EQ(y, 20);
    // The button: 14 x 3 units of a 32nd of the width, centred, 4 units from the
    // bottom.
    ASSERT_TRUE(Platform::GetWindowPosition(controls[1], x, y));
    // With a unit of 320 / 32 = 10 the button is 140 by 30, x = (320 − 140) / 2 = 90, and its top
    // lies 4 units above the bottom: 200 − 40 = 160.
    EXPECT_EQ(x, 90);
    EXPECT_EQ(y, 160);
    ASSERT_TRUE(Platform::GetClientSize(controls[1], width, height));
    EXPECT_EQ(width, 140);
    EXPECT_EQ(height, 30);

    // Closing destroys the top window and its button with it.
    window.Close();
    EXPECT_FALSE(Platform::IsWindow(handle));
    EXPECT_FALSE(Platform::IsWindow(controls[1]));
}

TEST_F(ContinueGameWindowShowTest, APictureThatCannotBeReadIsLeftOut)
{
    ContinueGameWindow missing("missing.png", nullptr);
    missing.Show();
    EXPECT_FALSE(missing.HasPicture());
    ContinueGameWindow none("", nullptr);
    none.Show();
    EXPECT_FALSE(none.HasPicture());
}
