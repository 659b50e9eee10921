/*
 * Checks NormalizeInstallName, which accepts only a relative name that stays inside the
 * installation and gives it forward slashes, and JoinPath, which puts one separator between a root
 * and a name.
 */
#include "updater/files/InstallName.h"

#include <gtest/gtest.h>

using Wm3::String;

TEST(InstallNameTest, OnlyNamesThatStayInsideAreAccepted)
{
    struct Case
    {
        const char* name;
        const char* normalized;
    };
    // Dots are refused only as whole components, so "..a/b.." and ".hidden" pass; empty
    // components, a drive letter or a leading separator are refused.
    const Case cases[] = {
        {"readme.txt", "readme.txt"},
        {"a/b/c.txt", "a/b/c.txt"},
        {"textures\\grass.dds", "textures/grass.dds"},
        {"..a/b..", "..a/b.."},
        {".hidden/x", ".hidden/x"},
        {"a/b:c", "a/b:c"},
        {"", nullptr},
        {"/etc/passwd", nullptr},
        {"\\windows\\x", nullptr},
        {"../x", nullptr},
        {"a/../../x", nullptr},
        {"a\\..\\x", nullptr},
        {"a/..", nullptr},
        {"./a", nullptr},
        {"a/./b", nullptr},
        {"a//b", nullptr},
        {"a/", nullptr},
        {"C:\\game\\x", nullptr},
        {"c:x", nullptr},
        {"\\\\server\\share\\x", nullptr},
    };
    for (const Case& c : cases)
    {
        // The marker shows that a refused name leaves the output untouched.
        String normalized("unchanged");
        const bool accepted = Updater::NormalizeInstallName(String(c.name), normalized);
        EXPECT_EQ(accepted, c.normalized != nullptr) << c.name;
        EXPECT_STREQ(normalized.GetText(), c.normalized ? c.normalized : "unchanged") << c.name;
    }
}

TEST(InstallNameTest, JoinPathPutsOneSlashBetween)
{
    // An empty root gives the name alone. A root that already ends in a slash or a backslash gets
    // no second one, and its own separator is kept.
    EXPECT_STREQ(Updater::JoinPath(String(), String("a")).GetText(), "a");
    EXPECT_STREQ(Updater::JoinPath(String("root"), String("a")).GetText(), "root/a");
    EXPECT_STREQ(Updater::JoinPath(String("root/"), String("a")).GetText(), "root/a");
    EXPECT_STREQ(Updater::JoinPath(String("root\\"), String("a")).GetText(), "root\\a");
}
