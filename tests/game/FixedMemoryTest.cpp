#include "GameTest.h"
#include "foundation/object/Rtti.h"
#include "foundation/object/SmartPointer.h"
#include "foundation/objectfile/Stream.h"
#include "support/DefaultObjects.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Wm3;

namespace
{

class FixedMemoryTest : public GameTest::ClassesTest
{
};

}

// Classes that hold memory their records do not pay for (tables and grids of a
// fixed size, a record without most of its object): a load charges it to its
// budget when it creates such an object, so a file of enough of them, each record
// whole, fails the load with the budget's line, while a few load as before.
TEST_F(FixedMemoryTest, AFileOfManyObjectsWithFixedMemoryFailsTheLoadOnTheBudget)
{
    for (const char* name :
        {"Wm3.SimManager", "Wm3.SimGameObject", "Wm3.ComponentInterface", "Wm3.StaticParticleEmitter",
            "Wm3.ScreenPolygon"})
    {
        SCOPED_TRACE(name);
        const Rtti* type = FindRtti(String(name));
        ASSERT_NE(type, nullptr);
        const SmartPointer<Object> sample(Object::CreateFromRtti(*type));
        ASSERT_TRUE(sample);
        const std::int64_t charge = sample->GetFixedMemory();
        ASSERT_GT(charge, 0);

        EXPECT_TRUE(TestSupport::LoadsAgain(TestSupport::SaveDefaultObjects(*type, "", 16), 16));

        const int copies = static_cast<int>(2 * Stream::LOAD_BUDGET_FLOOR / charge + 1);
        const std::vector<char> bytes = TestSupport::SaveDefaultObjects(*type, "", copies);
        ASSERT_FALSE(bytes.empty());
        TestSupport::LogCapture log;
        Stream stream;
        EXPECT_FALSE(stream.Load(bytes.data(), static_cast<int>(bytes.size())));
        const std::vector<std::string> errors = log.MessagesAtLevel(0);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("bytes left of the load's allocation budget"), std::string::npos) << errors[0];
    }
}
