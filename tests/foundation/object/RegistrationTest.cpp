/*
 * Checks what Main::Initialize sets up: factories that make objects from their type name and class
 * initializers that run once. It also checks the logging when a name is unknown or a record has no
 * factory. Each test runs in a fresh temporary current directory, with Initialize called again
 * before it.
 */
#include "foundation/object/Main.h"
#include "foundation/object/Object.h"
#include "foundation/object/SmartPointer.h"

#include "TestClasses.h"
#include "support/LogCapture.h"
#include "support/TestData.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using TestClasses::Square;
using TestSupport::LogCapture;
using Wm3::Main;
using Wm3::Object;
using Wm3::Rtti;
using Wm3::SmartPointer;
using Wm3::String;

namespace
{

// Main::Initialize reports objects that earlier tests of the run left alive to
// "AppLog.txt" in the current directory; keep that out of the caller's folder.
class RegistrationTest : public testing::Test
{
protected:
    void SetUp() override { Main::Initialize(); }

private:
    TestSupport::TempDir mDir;
    // Declared after mDir so the directory exists before it is entered. Members are destroyed in
    // reverse order, so the old directory is restored before the temporary one is removed.
    TestSupport::CurrentDirectory mCurrent{mDir.Path()};
};

}

TEST_F(RegistrationTest, FactoriesAreInstalledByTypeNameAtInitialization)
{
    SmartPointer<Object> square(Object::New(String("Wm3.TestSquare")));
    ASSERT_NE(square.Get(), nullptr);
    EXPECT_EQ(&square->GetType(), &Square::ClassType());
    // New returns an object with no reference, so the SmartPointer's reference is the only one.
    EXPECT_EQ(square->GetReferences(), 1) << "created without a reference of its own";
    EXPECT_EQ(static_cast<Square*>(square.Get())->GetCorners(), 4);

    SmartPointer<Object> plain(Object::New(String("Wm3.Object")));
    ASSERT_NE(plain.Get(), nullptr);
    EXPECT_EQ(&plain->GetType(), &Object::ClassType());
}

TEST_F(RegistrationTest, ClassInitializersRunOnceThoughManyFilesRegisterTheClass)
{
    // Initialization already ran the class's declarations once. Registering the factory again and
    // initializing again must not repeat them.
    EXPECT_EQ(Square::sDeclareAttributesCalls, 1);
    EXPECT_TRUE(Square::RegisterFactory());
    Main::Initialize();
    EXPECT_EQ(Square::sDeclareAttributesCalls, 1);
}

TEST_F(RegistrationTest, ARecordWithoutFactoryCreatesNothingSilently)
{
    LogCapture capture;
    EXPECT_EQ(Object::New(String("Wm3.TestShape")), nullptr);
    EXPECT_EQ(Object::CreateFromRtti(TestClasses::Event::ClassType()), nullptr);
    EXPECT_TRUE(capture.Messages().empty());
}

TEST_F(RegistrationTest, UnknownTypeNamesAreLoggedAfterTheListing)
{
    LogCapture capture;
    EXPECT_EQ(Object::New(String("Wm3.Nothing")), nullptr);
    const std::vector<std::string> messages = capture.Messages();
    // The log holds the not-found line, then one line per registered record, then New's own
    // failure line, so the total is the record count plus two.
    ASSERT_GE(messages.size(), 3u);
    EXPECT_EQ(messages.front(), "|FindRtti: rtti Wm3.Nothing not found");
    EXPECT_EQ(messages.back(), "|Object::New failed, typestring=Wm3.Nothing");
    int records = 0;
    for (const Rtti* record = Rtti::GetFirstRtti(); record; record = Rtti::GetNextRtti())
    {
        ++records;
    }
    EXPECT_EQ(static_cast<int>(messages.size()), records + 2);
}

TEST_F(RegistrationTest, TheFirstFactoryInstalledForANameStays)
{
    // A second factory for Square is ignored, so New still makes a Square.
    Object::InstallFactory(Square::ClassType(), [](const Rtti&) -> Object* { return new Object; });
    SmartPointer<Object> created(Object::New(String("Wm3.TestSquare")));
    EXPECT_EQ(&created->GetType(), &Square::ClassType());
}
