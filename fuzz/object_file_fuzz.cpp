// Loads, links and saves again whatever object file it is given.

#include "foundation/AttributeInt.h"
#include "foundation/AttributeObject.h"
#include "foundation/AttributeString.h"
#include "foundation/AttributeVector3f.h"
#include "foundation/ClassAttributeDeclaration.h"
#include "foundation/Main.h"
#include "foundation/Stream.h"

#include <climits>
#include <cstdint>
#include <cstdlib>

namespace Wm3
{

// A class with class attributes of several kinds, so that the class definitions
// and the values paired with them are exercised.
class FuzzHolder : public Object
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    static void DeclareAttributes()
    {
        Rtti& type = ClassType();
        DeclareClassAttribute<AttributeInt, &FuzzHolder::mCount>(type, "Count", 0);
        DeclareClassAttribute<AttributeObject, &FuzzHolder::mTarget>(type, "Target", 1);
        DeclareClassAttribute<AttributeString, &FuzzHolder::mLabel>(type, "Label", 2);
        DeclareClassAttribute<AttributeVector3f, &FuzzHolder::mPosition>(type, "Position", 3);
    }

    int mCount = 0;
    SmartPointer<Object> mTarget;
    String mLabel;
    Vector3f mPosition{0.0f, 0.0f, 0.0f};
};
WM3_REGISTER_CLASS(FuzzHolder);

WM3_IMPLEMENT_RTTI(FuzzHolder, Object, "Wm3.FuzzHolder");
WM3_IMPLEMENT_FACTORY(FuzzHolder);

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Wm3::Main::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > INT_MAX)
    {
        return 0;
    }
    Wm3::Stream stream;
    if (stream.Load(reinterpret_cast<const char*>(data), static_cast<int>(size)) && stream.Link(nullptr))
    {
        stream.PrepareSave();
        char* buffer = nullptr;
        int saved = 0;
        if (stream.Save(buffer, saved))
        {
            std::free(buffer);
        }
    }
    return 0;
}
