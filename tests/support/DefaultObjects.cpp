/*
 * Round-trips default-constructed objects through the object stream. LoadableTypes walks the Rtti
 * registry and keeps the types whose factory yields an object. SaveDefaultObjects creates, names
 * and inserts the requested copies of one type, then saves the stream into a byte vector.
 * LoadsAgain loads and links such bytes and checks the top-level object count.
 */
#include "support/DefaultObjects.h"

#include "foundation/object/Object.h"
#include "foundation/object/Rtti.h"
#include "foundation/object/SmartPointer.h"
#include "foundation/objectfile/Stream.h"

#include <cstdlib>

namespace TestSupport
{

std::vector<const Wm3::Rtti*> LoadableTypes()
{
    std::vector<const Wm3::Rtti*> types;
    for (const Wm3::Rtti* type = Wm3::Rtti::GetFirstRtti(); type; type = Wm3::Rtti::GetNextRtti())
    {
        types.push_back(type);
    }
    std::erase_if(types, [](const Wm3::Rtti* type) {
        return !Wm3::SmartPointer<Wm3::Object>(Wm3::Object::CreateFromRtti(*type));
    });
    return types;
}

std::vector<char> SaveDefaultObjects(const Wm3::Rtti& type, const std::string& name, int copies)
{
    Wm3::Stream stream;
    for (int i = 0; i < copies; ++i)
    {
        Wm3::SmartPointer<Wm3::Object> object(Wm3::Object::CreateFromRtti(type));
        if (!object)
        {
            // A type whose factory yields null gives an empty result, the same as a failed save.
            return {};
        }
        object->SetName(Wm3::String(name.c_str()));
        stream.Insert(object);
    }
    stream.PrepareSave();
    char* buffer = nullptr;
    int size = 0;
    if (!stream.Save(buffer, size))
    {
        return {};
    }
    // Save hands back a malloc-style buffer that is freed here once it has been copied, so callers
    // get a vector they own.
    std::vector<char> bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

bool LoadsAgain(const std::vector<char>& bytes, int copies)
{
    Wm3::Stream stream;
    return stream.Load(bytes.data(), static_cast<int>(bytes.size())) && stream.Link(nullptr)
        && stream.GetObjectQuantity() == copies;
}

}
