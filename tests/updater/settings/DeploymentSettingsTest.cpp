/*
 * Checks that ReadOverrides lets command-line options replace the built-in deployment values one
 * at a time. Any value an option does not name keeps what it held before, whether that is the
 * built-in value or one read by an earlier call.
 */
#include "updater/settings/DeploymentSettings.h"

#include "foundation/application/CommandLine.h"

#include <gtest/gtest.h>

TEST(DeploymentSettingsTest, TheConfigurationOverridesTheBuildsValues)
{
    Updater::DeploymentSettings settings;
    const std::string builtKey = settings.GetContentKeyText().GetText();

    Wm3::CommandLine host("\"prog\"\n-serverhost 127.0.0.1:8123\n-game g");
    settings.ReadOverrides(host);
    EXPECT_STREQ(settings.GetServerHost().GetText(), "127.0.0.1:8123");
    EXPECT_STREQ(settings.GetContentKeyText().GetText(), builtKey.c_str());

    const std::string key(60, 'k');
    Wm3::CommandLine content(("prog -contentkey " + key + " -serverkey AAAAB3Nz -contenthost ads.test:81").c_str());
    settings.ReadOverrides(content);
    // The second command line names no server host, so the host read from the first one stays.
    EXPECT_STREQ(settings.GetServerHost().GetText(), "127.0.0.1:8123");
    EXPECT_STREQ(settings.GetContentKeyText().GetText(), key.c_str());
    EXPECT_STREQ(settings.GetServerKeyText().GetText(), "AAAAB3Nz");
    EXPECT_STREQ(settings.GetContentHost().GetText(), "ads.test:81");
    // Reading marks the command-line entries it consumed as used; entry 2 is checked here.
    EXPECT_TRUE(content.IsUsed(2));
}
