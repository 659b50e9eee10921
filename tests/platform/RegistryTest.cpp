/*
 * Checks that ReadRegistryValue finds values in an INI-style file named by the QUORVISTA_REGISTRY
 * environment variable, with bracketed key paths as sections and names matched regardless of case.
 */
#include "platform/Registry.h"

#include "support/TestData.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

using TestSupport::TempDir;

TEST(RegistryTest, ReadsValuesOfKeysIgnoringCase)
{
    TempDir directory;
    const std::string file = (directory / "registry.ini").string();
    // CRLF endings, ; and # comment lines and a decoy section holding the same value name check
    // that only the named section is read; a value keeps everything after its first equals sign.
    std::ofstream(file) << "; settings\r\n"
                           "[HKEY_CURRENT_USER\\Software\\Other]\r\n"
                           "Desktop=/wrong\r\n"
                           "\r\n"
                           "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders]\r\n"
                           "# the desktop\r\n"
                           "Desktop=/home/player/Schreibtisch=1\r\n"
                           "Empty=\r\n";
    setenv("QUORVISTA_REGISTRY", file.c_str(), 1);

    std::string value;
    ASSERT_TRUE(Platform::ReadRegistryValue(
        "hkey_current_user\\software\\microsoft\\windows\\currentversion\\explorer\\shell folders", "DESKTOP", value));
    EXPECT_EQ(value, "/home/player/Schreibtisch=1");
    ASSERT_TRUE(Platform::ReadRegistryValue(
        "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "Empty", value));
    // A present but empty value still counts as found.
    EXPECT_EQ(value, "");
    EXPECT_FALSE(Platform::ReadRegistryValue("HKEY_CURRENT_USER\\Software\\Missing", "Desktop", value));
    EXPECT_FALSE(Platform::ReadRegistryValue("HKEY_CURRENT_USER\\Software\\Other", "Missing", value));

    setenv("QUORVISTA_REGISTRY", (directory / "missing.ini").string().c_str(), 1);
    // A missing file yields no value; the variable is then cleared so later tests see no registry.
    EXPECT_FALSE(Platform::ReadRegistryValue("HKEY_CURRENT_USER\\Software\\Other", "Desktop", value));
    unsetenv("QUORVISTA_REGISTRY");
}
