/*
 * Checks, byte for byte, how sound objects are written to and read from object files. Records()
 * lists, for each sound type, a builder, the field bytes expected after the object's name (written
 * with FileWriter) and how many of those bytes the class adds. The first test saves each built
 * object alone and compares. Later tests assemble files by hand to check what loading and linking
 * do: a sample's adjustments on load, channels taking their source's settings unless overridden,
 * ids that name no object, group members nothing else holds, and group counts that the file or the
 * load budget cannot hold.
 */
#include "game/sound/Channel.h"
#include "game/sound/Channel2d.h"
#include "game/sound/Channel3d.h"
#include "game/sound/Group.h"
#include "game/sound/Sample.h"
#include "game/sound/SoundNode.h"
#include "game/sound/StreamSource.h"

#include "foundation/objectfile/Stream.h"

#include "GameTest.h"
#include "ObjectFiles.h"
#include "support/LogCapture.h"
#include "support/SavedObjects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace Wm3;
using namespace Wm3::Sound;
using SceneTest::Bytes;
using SceneTest::FileWriter;
using SceneTest::SavedId;

namespace
{

class SoundObjectsTest : public GameTest::ClassesTest
{
};

// 2π as a float; a loaded source stores exactly this as its third parameter.
constexpr float FULL_CIRCLE = 6.2831855f;

// Builds a sample named so that its id can be found in saved bytes with SavedId.
SmartPointer<Sample> NamedSample(const char* name, float level)
{
    SmartPointer<Sample> sample(new Sample);
    sample->SetName(String(name));
    sample->mLevel = level;
    return sample;
}

// The bytes of the object's record after its name, as saved alone.
Bytes FieldsAfterName(const Bytes& saved, const std::string& name, std::size_t count)
{
    // Offset of the first byte after the record's name in the saved bytes.
    const std::size_t at = SceneTest::AfterName(saved, name);
    // A record too short fails the test and returns nothing, so the comparison fails without
    // reading past the end.
    if (at + count > saved.size())
    {
        ADD_FAILURE() << "the record is shorter than " << count << " bytes";
        return {};
    }
    return Bytes(saved.begin() + static_cast<std::ptrdiff_t>(at),
        saved.begin() + static_cast<std::ptrdiff_t>(at + count));
}

// A record as the file must hold it: the object saved alone is named "rec"; the
// expected fields may name the ids of the objects it refers to.
struct Record
{
    // Registered type name; the built object's GetType must report exactly this.
    const char* type;
    // Objects the record refers to without holding them go into the list.
    std::function<SmartPointer<Object>(std::vector<SmartPointer<Object>>& held)> build;
    // Receives the saved bytes so the expected fields can hold ids looked up there by name.
    std::function<FileWriter(const Bytes& saved)> fields;
    // The bytes after the base part that the class adds.
    int added;
};

std::vector<Record> Records()
{
    return {
        {"Sound.Sample",
            [](std::vector<SmartPointer<Object>>&) {
                SmartPointer<Sample> sample(new Sample);
                // Five distinct values, so a field saved in the wrong slot shows up in the
                // comparison.
                const float parameters[5] = {2.0f, 2000.0f, FULL_CIRCLE, 1.0f, 0.5f};
                std::copy(parameters, parameters + 5, sample->mParameters);
                sample->mLevel = 0.75f;
                sample->mFirstSwitch = true;
                sample->mSecondSwitch = false;
                sample->mFirstNumber = 3;
                sample->mSecondNumber = 9;
                sample->SetFileName(String("s.wav"));
                return SmartPointer<Object>(sample);
            },
            [](const Bytes&) {
                // After the controller count: six floats (24), two bytes (2), two ints (8) and the
                // file name as a 4-byte length plus its 5 characters, so the class adds 38 + 5
                // bytes.
                return FileWriter()
                    .Int(0)
                    .Float(2.0f)
                    .Float(2000.0f)
                    .Float(FULL_CIRCLE)
                    .Float(1.0f)
                    .Float(0.5f)
                    .Float(0.75f)
                    .Byte(1)
                    .Byte(0)
                    .Int(3)
                    .Int(9)
                    .Text("s.wav");
            },
            38 + 5},
        {"Sound.StreamSource",
            [](std::vector<SmartPointer<Object>>&) {
                SmartPointer<StreamSource> stream(new StreamSource);
                // Only the second switch is set; every other value is what a new stream source
                // saves, the empty file name included, so the class adds 38 bytes.
                stream->mSecondSwitch = false;
                return SmartPointer<Object>(stream);
            },
            [](const Bytes&) {
                return FileWriter()
                    .Int(0)
                    .Float(1.0f)
                    .Float(10.0f)
                    .Float(FULL_CIRCLE)
                    .Float(FULL_CIRCLE)
                    .Float(0.0f)
                    .Float(1.0f)
                    .Byte(0)
                    .Byte(0)
                    .Int(0)
                    .Int(16)
                    .Text("");
            },
            38},
        {"Sound.Channel",
            [](std::vector<SmartPointer<Object>>&) {
                SmartPointer<Channel> channel(new Channel);
                // The source is named so its id, which the channel's record carries, can be found.
                channel->SetSource(NamedSample("src", 1.0f));
                channel->mSettingsOverridden = true;
                channel->mLevel = 0.25f;
                channel->mSwitch = true;
                channel->mNumber = 7;
                return SmartPointer<Object>(channel);
            },
            [](const Bytes& saved) {
                // Controller count, source id, group id 0 for no group, overridden byte, level,
                // switch byte and number: 4 + 4 + 1 + 4 + 1 + 4 = 18 bytes after the count.
                return FileWriter().Int(0).Int(SavedId(saved, "src")).Int(0).Byte(1).Float(0.25f).Byte(1).Int(7);
            },
            18},
        {"Sound.Channel2d",
            [](std::vector<SmartPointer<Object>>&) {
                SmartPointer<Channel2d> channel(new Channel2d);
                SmartPointer<Group> group(new Group);
                group->SetName(String("grp"));
                // Group and channel point at each other; the record carries the group's id, found
                // by the name given above.
                group->AddMember(channel);
                channel->SetGroup(group);
                channel->mSettingsOverridden = true;
                const double values[4] = {1.5, -2.0, 0.25, 8.0};
                std::copy(values, values + 4, channel->mValues);
                channel->mFlag = true;
                return SmartPointer<Object>(channel);
            },
            [](const Bytes& saved) {
                // The channel part with the level, switch and number a new 2-D channel saves (1.0,
                // off, -1), then four doubles and the flag: 32 + 1 = 33 bytes more.
                return FileWriter()
                    .Int(0)
                    .Int(0)
                    .Int(SavedId(saved, "grp"))
                    .Byte(1)
                    .Float(1.0f)
                    .Byte(0)
                    .Int(-1)
                    .Double(1.5)
                    .Double(-2.0)
                    .Double(0.25)
                    .Double(8.0)
                    .Byte(1);
            },
            18 + 33},
        {"Sound.Channel3d",
            [](std::vector<SmartPointer<Object>>&) {
                SmartPointer<Channel3d> channel(new Channel3d);
                channel->mSettingsOverridden = true;
                channel->mPosition = Vector3f(1.0f, 2.0f, 3.0f);
                // Nine values in row order; the expected floats below show them saved in the same
                // order.
                channel->mOrientation = Matrix3f(0, 1, 0, -1, 0, 0, 0, 0, 1);
                channel->mVelocity = Vector3f(-1.0f, 0.5f, 0.0f);
                const float parameters[5] = {2.0f, 50.0f, 1.0f, 0.5f, 0.25f};
                std::copy(parameters, parameters + 5, channel->mParameters);
                channel->mSwitch3d = true;
                return SmartPointer<Object>(channel);
            },
            [](const Bytes&) {
                FileWriter fields;
                fields.Int(0).Int(0).Int(0).Byte(1).Float(1.0f).Byte(0).Int(-1);
                // Position (3), orientation (9), velocity (3) and parameters (5) make 20 floats,
                // or 80 bytes; with the 18-byte channel part and the 3-D switch byte the class
                // adds 99.
                for (float value : {1.0f, 2.0f, 3.0f, 0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, -1.0f,
                         0.5f, 0.0f, 2.0f, 50.0f, 1.0f, 0.5f, 0.25f})
                {
                    fields.Float(value);
                }
                return fields.Byte(1);
            },
            99},
        {"Sound.Group",
            [](std::vector<SmartPointer<Object>>& held) {
                // Members go into held because the group does not keep them alive; without that
                // they would be gone before the save.
                SmartPointer<Group> group(new Group);
                group->mLevel = 0.5f;
                SmartPointer<Channel> first(new Channel);
                first->SetName(String("first"));
                SmartPointer<Channel> second(new Channel);
                second->SetName(String("second"));
                group->AddMember(first);
                group->AddMember(second);
                held.emplace_back(first);
                held.emplace_back(second);
                return SmartPointer<Object>(group);
            },
            [](const Bytes& saved) {
                // Count and level (8 bytes), then one 4-byte id per member; a group writes no
                // controller count before them.
                return FileWriter().Int(2).Float(0.5f).Int(SavedId(saved, "first")).Int(SavedId(saved, "second"));
            },
            8 + 4 * 2},
    };
}

}

TEST_F(SoundObjectsTest, EachRecordHoldsItsFieldsByteForByte)
{
    for (const Record& record : Records())
    {
        SCOPED_TRACE(record.type);
        // Keeps the objects the record refers to alive until the save below is done.
        std::vector<SmartPointer<Object>> held;
        const SmartPointer<Object> object = record.build(held);
        ASSERT_STREQ(object->GetType().GetName(), record.type);
        // Every record is saved under the same name, so FieldsAfterName and the attribute-count
        // check find it the same way.
        object->SetName(String("rec"));
        const Bytes saved = SceneTest::Save(object);
        const Bytes expected = record.fields(saved).Get();
        // The base part: a SceneObject's controller count, nothing for a group.
        const int basePart = std::string(record.type) == "Sound.Group" ? 0 : 4;
        // Ties the expected writer to the added count, so the two cannot drift apart unnoticed.
        EXPECT_EQ(static_cast<int>(expected.size()), basePart + record.added);
        EXPECT_EQ(FieldsAfterName(saved, "rec", expected.size()), expected);
        // The object's attribute count follows the record.
        EXPECT_EQ(SceneTest::ReadInt(saved, SceneTest::AfterName(saved, "rec") + expected.size()), 0);
    }
}

TEST_F(SoundObjectsTest, ASoundNodeAddsItsChannelsIdToTheSpatialRecord)
{
    SmartPointer<SoundNode> node(new SoundNode);
    node->SetName(String("rec"));
    SmartPointer<Channel3d> channel(new Channel3d);
    channel->SetName(String("ch"));
    node->SetChannel(channel);
    const Bytes saved = SceneTest::Save(node);
    // SceneObject's count, then Spatial's 149 bytes (two transformations, three
    // flags, the bound's id and three empty lists, the current effect's id).
    const std::size_t channelAt = SceneTest::AfterName(saved, "rec") + 4 + 149;
    // The channel's id comes straight after the Spatial part, before the attribute count.
    EXPECT_EQ(SceneTest::ReadInt(saved, channelAt), SavedId(saved, "ch"));
    EXPECT_EQ(SceneTest::ReadInt(saved, channelAt + 4), 0) << "the attribute count follows";
}

TEST_F(SoundObjectsTest, ASourceLoadsWithItsAdjustments)
{
    struct Case
    {
        const char* name;
        float p1, p2, p3;
        int secondSwitch;
        std::int32_t secondNumber;
        float loadedP2;
        std::int32_t loadedSecondNumber;
    };
    // In every case p2 loads as 1000 times p1 (2.5 gives 2500), p3 loads as a full circle whatever
    // was saved, and only a second number of 0 is replaced, by 16.
    const Case cases[] = {
        {"second number 0 becomes 16", 1.0f, 1000.0f, FULL_CIRCLE, 0, 0, 1000.0f, 16},
        {"other second numbers stay", 1.0f, 1000.0f, FULL_CIRCLE, 0, 5, 1000.0f, 5},
        {"p2 and p3 follow p1 and a full circle", 2.5f, 7.0f, 1.0f, 0, 16, 2500.0f, 16},
        {"the second switch goes off", 1.0f, 1000.0f, FULL_CIRCLE, 1, 16, 1000.0f, 16},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FileWriter file(9);
        // After the three leading ints comes a top-level sample record: type, id 5, name and a
        // controller count of 0.
        file.Int(0).Int(0).Int(0).Text("Top Level").Text("Sound.Sample").Int(5).Text("smp").Int(0);
        // p1 to p3, two more parameters 0.5 and 0.25, then the level 0.75.
        file.Float(c.p1).Float(c.p2).Float(c.p3).Float(0.5f).Float(0.25f).Float(0.75f);
        // First switch on, the case's second switch, first number 4, the case's second number, the
        // file name and an attribute count of 0.
        file.Byte(1).Byte(c.secondSwitch).Int(4).Int(c.secondNumber).Text("a.wav").Int(0);
        const SmartPointer<Sample> sample = SceneTest::LoadAs<Sample>(file.Get());
        ASSERT_NE(sample.Get(), nullptr);
        EXPECT_EQ(sample->mParameters[0], c.p1);
        EXPECT_EQ(sample->mParameters[1], c.loadedP2);
        EXPECT_EQ(sample->mParameters[2], FULL_CIRCLE);
        EXPECT_EQ(sample->mParameters[3], 0.5f);
        EXPECT_EQ(sample->mParameters[4], 0.25f);
        EXPECT_EQ(sample->mLevel, 0.75f);
        EXPECT_TRUE(sample->mFirstSwitch);
        // Whatever was saved, the second switch loads off, as the fourth case shows.
        EXPECT_FALSE(sample->mSecondSwitch);
        EXPECT_EQ(sample->mFirstNumber, 4);
        EXPECT_EQ(sample->mSecondNumber, c.loadedSecondNumber);
        EXPECT_EQ(sample->GetFileName(), String("a.wav"));
    }
}

TEST_F(SoundObjectsTest, ChannelsNotOverriddenTakeTheirSourcesSettingsAtLink)
{
    // A source, then a 3-D, a plain and a 2-D channel not overridden, and a 3-D
    // channel overridden, all playing it.
    FileWriter file(9);
    // The source has no Top Level marker, so it loads but is not among the four top-level objects;
    // its saved p2 and p3 of 0 let the load's adjustment show in the channel.
    file.Int(0).Int(0).Int(0).Text("Sound.Sample").Int(10).Text("src").Int(0);
    file.Float(3.0f).Float(0.0f).Float(0.0f).Float(0.5f).Float(0.125f).Float(0.75f);
    file.Byte(0).Byte(1).Int(0).Int(16).Text("").Int(0);
    const auto channel = [&file](const char* type, int id, const char* name, bool overridden) {
        file.Text("Top Level").Text(type).Int(id).Text(name).Int(0);
        // Source id 10, group id 0, the overridden byte, level 0.25, switch on, number 2.
        file.Int(10).Int(0).Byte(overridden).Float(0.25f).Byte(1).Int(2);
    };
    const auto channel3d = [&file, &channel](int id, const char* name, bool overridden) {
        channel("Sound.Channel3d", id, name, overridden);
        // Fifteen zeros for position, orientation and velocity, then parameters 9 down to 5, the
        // 3-D switch on and no attributes.
        for (int i = 0; i < 15; ++i)
        {
            file.Float(0.0f);
        }
        file.Float(9.0f).Float(8.0f).Float(7.0f).Float(6.0f).Float(5.0f).Byte(1).Int(0);
    };
    channel3d(11, "free", false);
    channel("Sound.Channel", 12, "plain", false);
    // The plain channel's attribute count, since it adds no fields of its own.
    file.Int(0);
    channel("Sound.Channel2d", 13, "flat", false);
    // Four doubles, the flag off, and no attributes.
    file.Double(1.0).Double(2.0).Double(3.0).Double(4.0).Byte(0).Int(0);
    channel3d(14, "own", true);

    Stream stream;
    ASSERT_TRUE(stream.Load(file.Get().data(), static_cast<int>(file.Get().size())));
    ASSERT_TRUE(stream.Link(nullptr));
    ASSERT_EQ(stream.GetObjectQuantity(), 4);

    // Top-level objects come back in file order: free, plain, flat, own.
    auto* free = DynamicCast<Channel3d>(stream.GetObjectAt(0));
    ASSERT_NE(free, nullptr);
    // Not overridden, the channel takes the source's level 0.75 over its own 0.25.
    EXPECT_EQ(free->mLevel, 0.75f);
    // p2 and p3 as the source's load made them.
    const float expected[5] = {3.0f, 3000.0f, FULL_CIRCLE, 0.5f, 0.125f};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(free->mParameters[i], expected[i]) << i;
    }
    // The 3-D switch saved on loads off, and the channel is marked overridden once it has taken
    // the settings.
    EXPECT_FALSE(free->mSwitch3d);
    EXPECT_TRUE(free->mSettingsOverridden);

    auto* plain = DynamicCast<Channel>(stream.GetObjectAt(1));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->mLevel, 0.75f);
    // A plain channel takes the level but keeps its own switch and stays unmarked.
    EXPECT_FALSE(plain->mSettingsOverridden);
    EXPECT_TRUE(plain->mSwitch);

    auto* flat = DynamicCast<Channel2d>(stream.GetObjectAt(2));
    ASSERT_NE(flat, nullptr);
    // The 2-D channel's flag, saved off, comes on, and its first two values become 0 while the
    // last two keep 3 and 4.
    EXPECT_TRUE(flat->mFlag);
    EXPECT_EQ(flat->mValues[0], 0.0);
    EXPECT_EQ(flat->mValues[1], 0.0);
    EXPECT_EQ(flat->mValues[2], 3.0);
    EXPECT_EQ(flat->mValues[3], 4.0);
    EXPECT_FALSE(flat->mSettingsOverridden);

    auto* own = DynamicCast<Channel3d>(stream.GetObjectAt(3));
    ASSERT_NE(own, nullptr);
    // Overridden, it keeps the values its own record held.
    EXPECT_EQ(own->mLevel, 0.25f);
    EXPECT_EQ(own->mParameters[0], 9.0f);
    EXPECT_EQ(own->mParameters[4], 5.0f);
    EXPECT_TRUE(own->mSwitch3d);
}

TEST_F(SoundObjectsTest, AChannelSavedWithoutGroupWritesId0AndLoadsWithoutOne)
{
    SmartPointer<Group> group(new Group);
    for (bool inGroup : {false, true})
    {
        SCOPED_TRACE(inGroup ? "in a group" : "without group");
        SmartPointer<Channel> channel(new Channel);
        channel->SetName(String("ch"));
        // The same group is reused; only the second pass puts the channel in it.
        channel->SetGroup(inGroup ? group.Get() : nullptr);
        const Bytes saved = SceneTest::Save(channel);
        // The group id follows the controller count and the source id, 8 bytes after the name.
        const std::int32_t groupId = SceneTest::ReadInt(saved, SceneTest::AfterName(saved, "ch") + 8);
        // A zero id means no group was written; any other value means one was.
        EXPECT_EQ(groupId == 0, !inGroup);
        const SmartPointer<Channel> loaded = SceneTest::LoadAs<Channel>(saved);
        ASSERT_NE(loaded.Get(), nullptr);
        EXPECT_EQ(loaded->HasGroup(), inGroup);
        EXPECT_EQ(loaded->GetGroup() != nullptr, inGroup);
    }
}

TEST_F(SoundObjectsTest, RecordsThatNameNothingLoadAndSaveAgain)
{
    // A channel whose source and group ids name nothing, a group whose member id
    // names nothing and a sound node whose channel id names nothing.
    FileWriter file(9);
    file.Int(0).Int(0).Int(0);
    file.Text("Top Level").Text("Sound.Channel3d").Int(1).Text("lost").Int(0);
    // Source id 77 and group id 78 name no object in the file; then not overridden, level 0.5,
    // switch off and number 0.
    file.Int(77).Int(78).Byte(0).Float(0.5f).Byte(0).Int(0);
    // Twenty floats of 1.0 for position, orientation, velocity and parameters.
    for (int i = 0; i < 20; ++i)
    {
        file.Float(1.0f);
    }
    file.Byte(1).Int(0);
    // Two members: id 1, the channel above, and 79, which names nothing.
    file.Text("Top Level").Text("Sound.Group").Int(2).Text("members").Int(2).Float(1.0f).Int(1).Int(79).Int(0);
    file.Text("Top Level").Text("Sound.SoundNode").Int(3).Text("node").Int(0);
    // Two identity transformations, three flags, the bound's id, three empty lists and the effect
    // id, then channel id 80, which names nothing, and no attributes.
    file.Identity().Identity().Byte(0).Byte(0).Byte(0).Int(0).Int(0).Int(0).Int(0).Int(0).Int(80).Int(0);

    Stream stream;
    ASSERT_TRUE(stream.Load(file.Get().data(), static_cast<int>(file.Get().size())));
    ASSERT_TRUE(stream.Link(nullptr));
    auto* lost = DynamicCast<Channel3d>(stream.GetObjectAt(0));
    ASSERT_NE(lost, nullptr);
    // Ids that name nothing link to null instead of failing the link.
    EXPECT_EQ(lost->GetSource(), nullptr);
    EXPECT_EQ(lost->GetGroup(), nullptr);
    EXPECT_EQ(lost->mLevel, 0.5f) << "no source to take the level from";
    EXPECT_EQ(lost->mParameters[0], 1.0f);
    auto* members = DynamicCast<Group>(stream.GetObjectAt(1));
    ASSERT_NE(members, nullptr);
    ASSERT_EQ(members->GetMemberQuantity(), 2);
    EXPECT_EQ(members->GetMember(0), lost);
    // The dangling member keeps its place in the list as a null entry.
    EXPECT_EQ(members->GetMember(1), nullptr);
    auto* node = DynamicCast<SoundNode>(stream.GetObjectAt(2));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetChannel(), nullptr);

    const Bytes saved = TestSupport::SaveStream(stream);
    ASSERT_FALSE(saved.empty());
    // Four bytes after the name skips the controller count and lands on the source id.
    EXPECT_EQ(SceneTest::ReadInt(saved, SceneTest::AfterName(saved, "lost") + 4), 0) << "no source";
    // Skips the group's count and level to reach its first member id.
    const std::size_t memberIds = SceneTest::AfterName(saved, "members") + 8;
    EXPECT_EQ(SceneTest::ReadInt(saved, memberIds), SavedId(saved, "lost"));
    EXPECT_EQ(SceneTest::ReadInt(saved, memberIds + 4), 0);
}

TEST_F(SoundObjectsTest, AMemberNothingHoldsAfterTheLoadLeavesAnEmptyPlace)
{
    // The group does not hold its members: a channel saved with it, which nothing
    // but the loading stream held, is gone with the stream. The second save keeps
    // the record's shape, with a null id in the member's place, and one line says
    // which member went.
    SmartPointer<Group> group(new Group);
    group->SetName(String("band"));
    group->mLevel = 0.5f;
    SmartPointer<Channel> member(new Channel);
    member->SetName(String("member"));
    group->AddMember(member);
    // Only the local member pointer holds the channel during this save, so it is written with a
    // real id.
    const Bytes first = SceneTest::Save(group);
    ASSERT_NE(SceneTest::SavedId(first, "member"), 0);
    // The loaded group is held here but its loaded member is not, so the member is gone once
    // loading ends.
    const SmartPointer<Group> loaded = SceneTest::LoadAs<Group>(first);
    ASSERT_NE(loaded.Get(), nullptr);
    ASSERT_EQ(loaded->GetMemberQuantity(), 1);
    EXPECT_EQ(loaded->GetMember(0), nullptr);

    TestSupport::LogCapture log;
    const Bytes second = SceneTest::Save(loaded);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"sound|Group band lost member 0"});
    EXPECT_EQ(FieldsAfterName(second, "band", 16), FileWriter().Int(1).Float(0.5f).Int(0).Int(0).Get())
        << "count, level, a null member id, no attributes";
    // Saving again gives the same bytes and adds no log line.
    EXPECT_EQ(SceneTest::Save(loaded), second);
    EXPECT_EQ(log.Messages().size(), 1u) << "the loss is told once";
}

TEST_F(SoundObjectsTest, AMemberGoneBeforeTheGroupGrowsIsStillToldLost)
{
    SmartPointer<Group> group(new Group);
    group->SetName(String("band"));
    {
        // This member dies at the end of the block, before any other is added.
        SmartPointer<Channel> gone(new Channel);
        group->AddMember(gone);
    }
    SmartPointer<Channel> stays(new Channel);
    stays->SetName(String("stays"));
    // Four more additions of one channel follow the lost entry at index 0.
    for (int i = 0; i < 4; ++i)
    {
        group->AddMember(stays);
    }
    TestSupport::LogCapture log;
    const Bytes saved = SceneTest::Save(group);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"sound|Group band lost member 0"});
    // Count and level come first, so 8 bytes after the name is member 0's id.
    EXPECT_EQ(SceneTest::ReadInt(saved, SceneTest::AfterName(saved, "band") + 8), 0) << "a null id in its place";
}

TEST_F(SoundObjectsTest, AGroupCountTheFileOrTheBudgetCannotHoldFailsTheLoad)
{
    FileWriter file(9);
    file.Int(0).Int(0).Int(0).Text("Top Level").Text("Sound.Group").Int(2).Text("big");
    // A count of 1 << 28 = 268435456 members with a single id after it, far more than the file
    // holds, so the load stops with one line.
    file.Int(1 << 28).Float(1.0f).Int(0).Int(0);
    TestSupport::LogCapture log;
    Stream stream;
    EXPECT_FALSE(stream.Load(file.Get().data(), static_cast<int>(file.Get().size())));
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0].rfind("objectsystem|Stream::Load: count 268435456 at byte ", 0), 0u)
        << log.Messages()[0];

    // An int array whose spare capacity leaves the budget of a small file room for
    // one member: a group of one loads, a group of two does not.
    const auto memberSize = static_cast<std::int32_t>(sizeof(WeakPointer<Object>));
    // Chosen so that capacity 4-byte ints plus one member's pointer size add up to
    // LOAD_BUDGET_FLOOR: one member just fits, and a second goes over by its size.
    const std::int32_t capacity = static_cast<std::int32_t>((Stream::LOAD_BUDGET_FLOOR - memberSize) / 4);
    for (int members : {1, 2})
    {
        SCOPED_TRACE(members);
        FileWriter budget(9);
        budget.Int(0).Int(0).Int(0).Text("Top Level").Text("Wm3.IntArray").Int(3).Text("spare");
        // The int array's record states the capacity computed above.
        budget.Int(0).Int(0).Int(capacity).Int(1).Int(0);
        budget.Text("Top Level").Text("Sound.Group").Int(4).Text("members").Int(members).Float(1.0f);
        for (int i = 0; i < members; ++i)
        {
            // Every member id names the int array, id 3.
            budget.Int(3);
        }
        budget.Int(0);
        // Cleared for each case, so the count checked below belongs to this load alone.
        log.Clear();
        EXPECT_EQ(stream.Load(budget.Get().data(), static_cast<int>(budget.Get().size())), members == 1);
        EXPECT_EQ(log.Messages().size(), members == 1 ? 0u : 1u);
    }
}
