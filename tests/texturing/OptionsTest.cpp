/*
 * Checks Options::GetSelected, which finds the first child of an options element whose id matches
 * a name and reads its selected attribute as an integer. Also checks GetTextureQuality's result
 * when no system is set up.
 */
#include "texturing/Options.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

namespace
{

TEST(OptionsTest, SelectedValueOfTheFirstChildWithTheId)
{
    TiXmlDocument document;
    document.Parse("<options>"
                   "<option selected='9'/>"
                   "<option id='TextureQuality' selected='7'/>"
                   "<option id='texturequality' selected='2'/>"
                   "<option id='texturequality' selected='3'/>"
                   "<option id='shadows'/>"
                   "<option id='sound' selected='loud'/>"
                   "</options>");
    const TiXmlElement* options = document.RootElement();
    ASSERT_NE(options, nullptr);
    struct Case
    {
        const char* name;
        int selected;
    };
    // Ids match case-sensitively, and the first of two texturequality children wins, giving 2
    // rather than 3. A missing or non-numeric selected reads 0. A name with no child reads -1, as
    // does a null element.
    const Case cases[] = {{"texturequality", 2}, {"TextureQuality", 7}, {"shadows", 0}, {"sound", 0}, {"music", -1}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(Wm3::Options::GetSelected(options, c.name), c.selected) << c.name;
    }
    EXPECT_EQ(Wm3::Options::GetSelected(nullptr, "texturequality"), -1);
    EXPECT_EQ(Wm3::Options::GetTextureQuality(), -1) << "no system, no application";
}

}
