/*
 * Tests MethodSignature, which parses text such as "int get()" into a return type, a name and
 * named arguments, and logs what it fails to parse. It also tests the registration of native
 * functions as script methods in the table kept by ScriptMethodDescriptor and on a class's Rtti.
 * Last, it checks the two static methods JavaInterface exposes, which forward to the current
 * System's message-loop calls. Types are compared as ScriptTypeRef values: in these cases int is
 * 2, float is 3 and void is 0, and a known class name resolves through FindScriptType.
 */
#include "foundation/script/MethodSignature.h"

#include "foundation/script/JavaInterface.h"
#include "foundation/script/ScriptMethodDescriptor.h"
#include "foundation/reflection/AttributeInt.h"

#include "StreamTestClasses.h"
#include "TestSystem.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace Wm3;
using StreamTestClasses::StreamTest;
using TestSupport::LogCapture;
using testing::ElementsAre;

namespace
{

using MethodSignatureTest = StreamTest;

int Twice(int value)
{
    // Doubling makes the call through the recovered pointer easy to check: 21 gives 42.
    return 2 * value;
}

// Records what the script host asks of the message loop.
class LoopSystem : public TestClasses::TestSystem
{
public:
    void SetMessageLoopSync(bool on) override { mCalls.push_back(on ? "sync on" : "sync off"); }
    void NextMessageLoopIteration() override { mCalls.push_back("next"); }

    std::vector<std::string> mCalls;
};

}

TEST_F(MethodSignatureTest, SignaturesParseIntoTypesNameAndArguments)
{
    LogCapture capture;
    MethodSignature get(String("int get()"));
    EXPECT_EQ(get.GetReturnType(), (ScriptTypeRef{2, -1}));
    EXPECT_STREQ(get.GetName().GetText(), "get");
    EXPECT_EQ(get.GetArguments().GetQuantity(), 0);

    // Extra spaces around the names and the comma are accepted.
    MethodSignature two(String("void mix(  int a ,float b)"));
    ASSERT_EQ(two.GetArguments().GetQuantity(), 2);
    EXPECT_EQ(two.GetArguments()[0].mType, (ScriptTypeRef{2, -1}));
    EXPECT_STREQ(two.GetArguments()[0].mName.GetText(), "a");
    EXPECT_EQ(two.GetArguments()[1].mType, (ScriptTypeRef{3, -1}));
    EXPECT_STREQ(two.GetArguments()[1].mName.GetText(), "b");

    MethodSignature node(String("Wm3.TestHolder find(String name)"));
    EXPECT_EQ(node.GetReturnType(), FindScriptType(String("Wm3.TestHolder")));
    EXPECT_EQ(node.GetReturnType().mType, 6);
    // A signature that parses cleanly logs nothing.
    EXPECT_TRUE(capture.Messages().empty());
}

TEST_F(MethodSignatureTest, MalformedSignaturesAreLoggedAndKeepWhatWasParsed)
{
    struct Case
    {
        const char* text;
        std::vector<std::string> lines;
    };
    // Unknown types get a line of their own before the general failure line; an argument with no
    // name or a misplaced bracket gets only the failure line.
    const Case cases[] = {
        {"void set(int)", {"|Could not parse argument 'int'", "|parsing signature void set(int) failed"}},
        {"void set(long a)", {"|Argument type 'long' unknown", "|parsing signature void set(long a) failed"}},
        {"long get()", {"|Return type long unknown", "|parsing signature long get() failed"}},
        {"static int get()", {"|parsing signature static int get() failed"}},
        {"get()", {"|parsing signature get() failed"}},
        {"int get)(", {"|parsing signature int get)( failed"}},
        {"int get(", {"|parsing signature int get( failed"}},
    };
    for (const Case& c : cases)
    {
        LogCapture capture;
        MethodSignature signature{String(c.text)};
        EXPECT_EQ(capture.Messages(), c.lines) << c.text;
    }
    // Parsing stops at the unknown type `long` but keeps the name, the return type and the
    // argument already parsed.
    MethodSignature partial(String("float scale(float f, long g)"));
    EXPECT_STREQ(partial.GetName().GetText(), "scale");
    EXPECT_EQ(partial.GetReturnType().mType, 3);
    EXPECT_EQ(partial.GetArguments().GetQuantity(), 1);
}

TEST_F(MethodSignatureTest, AFunctionIsRegisteredOnceForTheFirstClass)
{
    const int before = ScriptMethodDescriptor::GetQuantity();
    Rtti& holder = StreamTestClasses::Holder::ClassType();
    holder.RegisterStaticMethod(&Twice, "int twice(int i)");
    // The second registration of the same function adds no descriptor, so the first signature,
    // "twice", is the one kept.
    AttributeInt::ClassType().RegisterMethod(&Twice, "int other()");
    ASSERT_EQ(ScriptMethodDescriptor::GetQuantity(), before + 1);
    const ScriptMethodDescriptor* descriptor = ScriptMethodDescriptor::Find(reinterpret_cast<ScriptFunction>(&Twice));
    ASSERT_NE(descriptor, nullptr);
    // The new descriptor's id is the count before it, and Get finds it by that id.
    EXPECT_EQ(descriptor->GetId(), before);
    EXPECT_EQ(ScriptMethodDescriptor::Get(before), descriptor);
    EXPECT_TRUE(descriptor->IsStatic());
    EXPECT_STREQ(descriptor->GetSignature().GetName().GetText(), "twice");
    ASSERT_EQ(holder.GetMethodQuantity(), 1);
    EXPECT_EQ(holder.GetMethod(0), descriptor);
    auto function = reinterpret_cast<int (*)(int)>(descriptor->GetFunction());
    EXPECT_EQ(function(21), 42);
}

TEST_F(MethodSignatureTest, TheScriptHostDrivesTheMessageLoopThroughJavaInterface)
{
    const Rtti& type = JavaInterface::ClassType();
    EXPECT_STREQ(type.GetName(), "Wm3.JavaInterface");
    ASSERT_NE(type.GetBase(), nullptr);
    EXPECT_STREQ(type.GetBase()->GetName(), "Wm3.AlienInterface");
    EXPECT_EQ(type.GetBase()->GetBase(), &Object::ClassType());
    EXPECT_EQ(Object::CreateFromRtti(type), nullptr) << "no factory";

    ASSERT_EQ(type.GetMethodQuantity(), 2);
    // The methods are checked in this order: index 0 is nextMessageLoopIteration and index 1 is
    // setMessageLoopSync.
    const char* const names[] = {"nextMessageLoopIteration", "setMessageLoopSync"};
    for (int i = 0; i < 2; ++i)
    {
        const ScriptMethodDescriptor* method = type.GetMethod(i);
        EXPECT_STREQ(method->GetSignature().GetName().GetText(), names[i]);
        EXPECT_EQ(method->GetSignature().GetReturnType(), (ScriptTypeRef{0, -1}));
        EXPECT_EQ(method->GetSignature().GetArguments().GetQuantity(), 0);
        EXPECT_TRUE(method->IsStatic());
    }
    auto next = reinterpret_cast<void (*)()>(type.GetMethod(0)->GetFunction());
    auto sync = reinterpret_cast<void (*)()>(type.GetMethod(1)->GetFunction());

    // Without a System the calls have nothing to drive.
    next();
    sync();
    // Once LoopSystem is constructed, the calls reach it, as the recorded list shows.
    // setMessageLoopSync takes no argument and records "sync on".
    LoopSystem system;
    sync();
    next();
    EXPECT_EQ(system.mCalls, (std::vector<std::string>{"sync on", "next"}));
}
