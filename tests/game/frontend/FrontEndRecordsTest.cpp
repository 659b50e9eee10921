/*
 * Checks what Main::Initialize, run by ClassesTest before each test, leaves registered for the
 * front end: the Rtti records with their bases, the log channels and the constant tables.
 * WrittenRecords reads the expected (name, base) pairs from a tab-separated data file, and Derives
 * answers through LookupRtti and IsDerivedFrom. The record tests compare the file against
 * LookupRtti, and the FrontEndTypeRecords table against the same lookup. They also compare chains
 * of bases against the engine's own ClassType records. The last test makes engine classes through
 * Object::New to check that their factories are installed.
 */
#include "game/frontend/FrontEndConstants.h"
#include "game/frontend/FrontEndLogChannels.h"
#include "game/frontend/FrontEndTypeRecords.h"

#include "effects/animation/KeyframeController.h"
#include "foundation/logging/LogChannel.h"
#include "foundation/object/Object.h"
#include "foundation/object/Rtti.h"
#include "foundation/object/SmartPointer.h"
#include "game/ads/VuroGeneralLog.h"
#include "game/race/CsvReaderWObject.h"
#include "imaging/ImageLoader.h"
#include "scene/graph/Node.h"
#include "system/input/Event.h"
#include "texturing/TextureLog.h"

#include "GameTest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

using namespace Wm3;

namespace
{

class FrontEndRecordsTest : public GameTest::ClassesTest
{
};

// The (name, base) pairs written down from the front end's table by
// tests/data/game/frontend/make_front_end_records.py.
std::vector<std::pair<std::string, std::string>> WrittenRecords()
{
    std::ifstream file(TestSupport::DataPath("game/frontend/front_end_records.txt"));
    std::vector<std::pair<std::string, std::string>> records;
    std::string line;
    while (std::getline(file, line))
    {
        // Each line is a name, a tab and a base. A line without a tab gives npos, so the name is
        // the whole line, and since npos + 1 wraps to 0 the base is the whole line too. A missing
        // file yields no lines and an empty list, which the count check then fails.
        const std::size_t tab = line.find('\t');
        records.emplace_back(line.substr(0, tab), line.substr(tab + 1));
    }
    return records;
}

bool Derives(const char* name, const char* baseName)
{
    const Rtti* type = LookupRtti(String(name));
    const Rtti* base = LookupRtti(String(baseName));
    // False when either name is unregistered, so a false answer does not tell an unknown name from
    // an unrelated one.
    return type && base && type->IsDerivedFrom(*base);
}

}

TEST_F(FrontEndRecordsTest, EveryWrittenRecordIsRegisteredWithItsBaseAndNoFactory)
{
    const auto records = WrittenRecords();
    // The file lists two records more than the table's 209: AlienInterface and Component. The
    // table must not hold these two, and their factories are not checked here.
    ASSERT_EQ(records.size(), 211u);
    for (const auto& [name, baseName] : records)
    {
        const Rtti* type = LookupRtti(String(name.c_str()));
        ASSERT_NE(type, nullptr) << name;
        EXPECT_STREQ(type->GetName(), name.c_str());
        ASSERT_NE(type->GetBase(), nullptr) << name;
        EXPECT_STREQ(type->GetBase()->GetName(), baseName.c_str()) << name;
        if (name != "Wm3.AlienInterface" && name != "Wm3.Component")
        {
            // Registered without a factory, so Object::New answers null; the smart pointer would
            // release anything it did make.
            EXPECT_EQ(SmartPointer<Object>(Object::New(String(name.c_str()))).Get(), nullptr) << name;
        }
    }
}

TEST_F(FrontEndRecordsTest, TheEngineOwnRecordsAreNotMadeTwice)
{
    ASSERT_EQ(FrontEndTypeRecords::GetQuantity(), 209);
    for (int i = 0; i < FrontEndTypeRecords::GetQuantity(); ++i)
    {
        const Rtti& record = FrontEndTypeRecords::GetRecord(i);
        // The lookup must return this very record, not another with the same name, so each name is
        // registered once.
        EXPECT_EQ(LookupRtti(String(record.GetName())), &record) << record.GetName();
        EXPECT_STRNE(record.GetName(), "Wm3.AlienInterface");
        EXPECT_STRNE(record.GetName(), "Wm3.Component");
    }
}

TEST_F(FrontEndRecordsTest, DerivationChainsReachTheEngineRecords)
{
    const struct
    {
        const char* name;
        const char* base;
    } chains[] = {
        {"Wm3.GuiButton", "Wm3.GuiText"},
        {"Wm3.GuiButton", "Wm3.GuiElement"},
        {"Wm3.GuiButton", "Wm3.RttiObject"},
        {"PushEvents.PushEventPlayerJoined", "Wm3.PyxPushEvent"},
        {"PushEvents.PushEventPlayerJoined", "Wm3.ProtocolEvent"},
        {"PushEvents.PushEventPlayerJoined", "Wm3.Event"},
        {"Wm3.GuiFlipInController", "Wm3.KeyframeController"},
        {"Wm3.GuiFlipInController", "Wm3.Controller"},
        {"Wm3::Menu.RtTournamentInfo", "Wm3::Menu.CsvReaderWObject"},
        {"Wm3::Menu.RtTournamentInfo", "Wm3.Object"},
        {"Wm3.Menu::StatePlay", "Wm3.ModeState"},
        {"Wm3.Menu::StatePtMain", "Wm3.Menu::StateProfile"},
        {"Wm3.StateSplashModeFading", "Wm3.StateMachineState"},
        {"Wm3.GuiHUD", "Wm3.GuiContainer"},
        {"Wm3.GeometryNode", "Wm3.Spatial"},
    };
    for (const auto& chain : chains)
    {
        // IsDerivedFrom follows bases over several steps; e.g. GuiButton reaches GuiText,
        // GuiElement and RttiObject.
        EXPECT_TRUE(Derives(chain.name, chain.base)) << chain.name << " from " << chain.base;
    }
    // GuiButton's chain reaches RttiObject but not Object. Commands.CommandLogin yields false
    // whether it is unregistered or unrelated.
    EXPECT_FALSE(Derives("Wm3.GuiButton", "Wm3.Object"));
    EXPECT_FALSE(Derives("Commands.CommandLogin", "Wm3.Object"));

    const struct
    {
        const char* name;
        const Rtti& base;
    } engineBases[] = {
        {"Wm3.GuiFlipInController", KeyframeController::ClassType()},
        {"Wm3.GuiEvent", Event::ClassType()},
        {"Wm3.GeometryNode", Node::ClassType()},
        {"Wm3::Menu.RankInfo", Menu::CsvReaderWObject::ClassType()},
    };
    for (const auto& entry : engineBases)
    {
        // The direct base must be the engine class's own ClassType record, so front-end records
        // hang from the engine's records rather than from records that only share the name.
        EXPECT_EQ(LookupRtti(String(entry.name))->GetBase(), &entry.base) << entry.name;
    }
}

TEST_F(FrontEndRecordsTest, ChannelsHaveTheirThresholdsAndTheEngineChannelsAreShared)
{
    const struct
    {
        const char* name;
        int threshold;
    } channels[FrontEndLogChannels::Quantity] = {{"vurogeneral", 0}, {"vuroinput", 0}, {"vurooutput", 0},
        {"vurooutputcsv", 0}, {"alien", 1}, {"network", 0}, {"sendstatistics", 0}, {"loading", 2}, {"gui", 0},
        {"xmpp", 0}, {"boxpacker", 0}, {"texture", 2}};
    for (int i = 0; i < FrontEndLogChannels::Quantity; ++i)
    {
        const LogChannel& channel = FrontEndLogChannels::GetChannel(i);
        EXPECT_STREQ(channel.GetName().GetText(), channels[i].name);
        EXPECT_EQ(channel.GetThreshold(), channels[i].threshold) << channels[i].name;
        EXPECT_TRUE(channel.GetFileName().IsEmpty()) << channels[i].name;
        EXPECT_TRUE(channel.GetDebuggerFlag()) << channels[i].name;
        EXPECT_TRUE(channel.GetTimestampFlag()) << channels[i].name;
    }
    // Entries 0, 7 and 11 are the very channel objects that VuroGeneralLog,
    // ImageLoader::GetLoadingLog and TextureLog return, so a threshold set through either name
    // reaches the other.
    EXPECT_EQ(&FrontEndLogChannels::GetChannel(0), &VuroGeneralLog());
    EXPECT_EQ(&FrontEndLogChannels::GetChannel(7), &ImageLoader::GetLoadingLog());
    EXPECT_EQ(&FrontEndLogChannels::GetChannel(11), &TextureLog());
}

TEST_F(FrontEndRecordsTest, Constants)
{
    // The tables are indexed from 0 to their quantity minus one; the first, a middle and the last
    // entries are checked.
    EXPECT_STREQ(FrontEndConstants::GetText(0).GetText(), "appearance");
    EXPECT_STREQ(FrontEndConstants::GetText(3).GetText(), "invitationmode");
    EXPECT_STREQ(FrontEndConstants::GetText(FrontEndConstants::TextQuantity - 1).GetText(), "QRVST");
    EXPECT_EQ(FrontEndConstants::GetWideText(0), u"userLoggedIn");
    EXPECT_EQ(FrontEndConstants::GetWideText(25), u"getSearchFields");
    EXPECT_EQ(FrontEndConstants::GetWideText(FrontEndConstants::WideTextQuantity - 1), u" ");
    const ColorRGBA& green = FrontEndConstants::GetColor(0);
    EXPECT_FLOAT_EQ(green.r, 36.0f / 255.0f);
    EXPECT_FLOAT_EQ(green.g, 179.0f / 255.0f);
    EXPECT_FLOAT_EQ(green.b, 70.0f / 255.0f);
    // Both colors carry an alpha of 0.
    EXPECT_EQ(green.a, 0.0f);
    const ColorRGBA& red = FrontEndConstants::GetColor(1);
    EXPECT_FLOAT_EQ(red.r, 0.9f);
    EXPECT_EQ(red.g, 0.0f);
    EXPECT_EQ(red.b, 0.0f);
    EXPECT_EQ(red.a, 0.0f);
}

TEST_F(FrontEndRecordsTest, EveryClassOfTheRegistrationListIsRegisteredAfterStartUp)
{
    for (const char* name : {"Wm3.SlicedImageDefinition", "Wm3.SlicedFileImageDefinition", "Wm3::Menu.PlayerInfo",
             "Wm3::Race.MatchResultPlayer", "Wm3::Race.MatchReplayPlayer", "Wm3::Race.MatchReplayData",
             "Wm3::Race.MatchData", "Wm3::Race.CachedMatch", "Sound.Channel2d", "Wm3.MouseEvent", "Wm3.KeyEvent",
             "Wm3.KeyEventStream", "Wm3::Race.RaceDataBase", "Wm3.Text3D", "Wm3.RotationAdController",
             "Sound.Channel3d", "Sound.SoundEmitter", "Wm3.SimManager", "Wm3.Light", "Wm3.IndexInterface",
             "Wm3.VertexDeclaration", "Wm3.VertexInterface", "Wm3.VertexShader", "Wm3.PixelShader",
             "Wm3.LockableEffect", "Wm3.LMesh", "Wm3.TriMesh"})
    {
        // Each of these is made by name through its factory and reports the same name as its type.
        const SmartPointer<Object> object(Object::New(String(name)));
        ASSERT_NE(object.Get(), nullptr) << name;
        EXPECT_STREQ(object->GetType().GetName(), name);
    }
    for (const char* name : {"Wm3.JavaInterface", "Wm3.Geometry", "Wm3.IndexBuffer", "Wm3.VertexBuffer",
             "Wm3.Shader", "Wm3.LockableGeometry"})
    {
        // These only need a registered record; whether they can be made is not checked.
        EXPECT_NE(LookupRtti(String(name)), nullptr) << name;
    }
}
