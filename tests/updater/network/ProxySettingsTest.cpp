#include "updater/network/ProxySettings.h"
#include "updater/network/UniqueId.h"
#include "updater/text/TextFields.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

using Updater::ProxySettings;
using Updater::ReadProxySettings;

namespace
{

// Sets the proxy variables for one test and restores the process's afterwards.
class ProxyEnvironmentTest : public testing::Test
{
protected:
    ProxyEnvironmentTest()
    {
        for (const char* name : Names)
        {
            const char* value = std::getenv(name);
            mSaved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
    }

    ~ProxyEnvironmentTest() override
    {
        for (const auto& [name, value] : mSaved)
        {
            value ? setenv(name, value->c_str(), 1) : unsetenv(name);
        }
    }

    static constexpr const char* Names[] = {"http_proxy", "HTTP_PROXY", "no_proxy", "NO_PROXY"};
    std::vector<std::pair<const char*, std::optional<std::string>>> mSaved;
};

}

TEST_F(ProxyEnvironmentTest, ProxyTextsGiveHostPortAndLogin)
{
    struct Case
    {
        const char* mText;
        const char* mHost;
        int mPort;
        const char* mLogin;
    };
    const Case cases[] = {
        {"proxy.test:3128", "proxy.test", 3128, ""},
        {"proxy.test", "proxy.test", 8080, ""},
        {"http://proxy.test:81/", "proxy.test", 81, ""},
        {"HTTP://user:p%40ss@proxy.test:81", "proxy.test", 81, "user:p@ss"},
        {"proxy.test:port", "proxy.test", 0, ""},
        {"[::1]:3128", "::1", 3128, ""},
        {"https://proxy.test:443", "", 0, ""},
        {"socks5://proxy.test:1080", "", 0, ""},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.mText);
        setenv("http_proxy", test.mText, 1);
        ProxySettings settings;
        EXPECT_TRUE(ReadProxySettings(settings));
        EXPECT_EQ(settings.mHost, test.mHost);
        EXPECT_EQ(settings.mPort, test.mPort);
        EXPECT_EQ(settings.mLogin, test.mLogin);
    }
}

TEST_F(ProxyEnvironmentTest, TheLowerCaseNameWinsAndNoneMeansNoProxy)
{
    ProxySettings settings;
    settings.mHost = "stale";
    EXPECT_FALSE(ReadProxySettings(settings));
    EXPECT_EQ(settings.mHost, "");

    setenv("HTTP_PROXY", "upper.test:1", 1);
    setenv("NO_PROXY", "local.test", 1);
    ASSERT_TRUE(ReadProxySettings(settings));
    EXPECT_EQ(settings.mHost, "upper.test");
    EXPECT_EQ(settings.mBypass, "local.test");

    setenv("http_proxy", "lower.test:2", 1);
    ASSERT_TRUE(ReadProxySettings(settings));
    EXPECT_EQ(settings.mHost, "lower.test");
}

TEST(ProxySettingsTest, BypassMatchesHostsAndDomains)
{
    ProxySettings proxy;
    proxy.mBypass = " localhost, .corp.test,10.0.0.1 ";
    for (const char* host : {"localhost", "LOCALHOST", "corp.test", "a.corp.test", "10.0.0.1"})
    {
        EXPECT_TRUE(proxy.Bypasses(host)) << host;
    }
    for (const char* host : {"notcorp.test", "corp.test.example", "10.0.0.12", "host"})
    {
        EXPECT_FALSE(proxy.Bypasses(host)) << host;
    }
    proxy.mBypass = "*";
    EXPECT_TRUE(proxy.Bypasses("anything.test"));
}

TEST(TextFieldsTest, FieldsAreCutAtEverySeparator)
{
    using Updater::GetField;
    EXPECT_EQ(GetField("a;b", ';', 0), "a");
    EXPECT_EQ(GetField("a;b", ';', 1), "b");
    EXPECT_EQ(GetField("a;b", ';', 2), "");
    EXPECT_EQ(GetField("a;;c", ';', 1), "");
    EXPECT_EQ(GetField("a;;c", ';', 2), "c");
    EXPECT_EQ(GetField("", ';', 0), "");
    EXPECT_STREQ(Updater::GetCommaField(Wm3::String("execute,language,"), 1).GetText(), "language");
    EXPECT_STREQ(Updater::GetCommaField(Wm3::String("execute,language,"), 2).GetText(), "");
}

TEST(TextFieldsTest, FormatStringTakesTheWholeText)
{
    const std::string long_(5000, 'x');
    const Wm3::String text = Updater::FormatString("%s|%d|%04x", long_.c_str(), -7, 255);
    EXPECT_EQ(text.GetLength(), 5000 + 8);
    EXPECT_EQ(std::string(text.GetText()), long_ + "|-7|00ff");
}

TEST(UniqueIdTest, IdsAreHexadecimalAndDiffer)
{
    const Wm3::String first = Updater::MakeUniqueId();
    const Wm3::String second = Updater::MakeUniqueId();
    EXPECT_TRUE(std::regex_match(first.GetText(), std::regex("[0-9a-f]{3,24}")));
    EXPECT_NE(std::string(first.GetText()), std::string(second.GetText()));
}
