/*
 * Implements the RaceTest helpers that reach inside records: Objects exposes an array attribute as
 * its array of object references, and DecodeSerializedString unpacks a serialized string into a
 * loaded object.
 */
#include "race/RecordValues.h"

#include "foundation/reflection/AttributeArray.h"

#include "support/SavedObjects.h"

#include <bzlib.h>

#include <cstdint>
#include <cstring>

namespace RaceTest
{

Wm3::Array<Wm3::SmartPointer<Wm3::Object>>& Objects(Wm3::Object& object, const char* name)
{
    const Wm3::SmartPointer<Wm3::Attribute> attribute = object.GetAttribute(name);
    // A missing or non-array attribute adds a failure and returns a shared static empty array, so
    // callers still get a valid reference.
    if (!attribute || !attribute->IsDerivedFrom(Wm3::AttributeArray::ClassType()))
    {
        ADD_FAILURE() << object.GetType().GetName() << " has no array " << name;
        static Wm3::Array<Wm3::SmartPointer<Wm3::Object>> sNone;
        return sNone;
    }
    // The value pointer goes through ArrayBase to the object-reference array, which assumes the
    // attribute holds that element type.
    return *static_cast<Wm3::Array<Wm3::SmartPointer<Wm3::Object>>*>(
        static_cast<Wm3::ArrayBase*>(attribute->GetValuePointer()));
}

Wm3::SmartPointer<Wm3::Object> DecodeSerializedString(const std::string& text)
{
    const std::vector<char> block = TestSupport::DecodeBase64(text);
    // Five bytes are the '1' marker plus the 4-byte length.
    if (block.size() < 5 || block[0] != '1')
    {
        ADD_FAILURE() << "not a compressed block";
        return nullptr;
    }
    std::uint32_t length = 0;
    // memcpy reads the length in host byte order with no alignment requirement.
    std::memcpy(&length, block.data() + 1, 4);
    std::vector<char> plain(length);
    unsigned int produced = length;
    if (BZ2_bzBuffToBuffDecompress(plain.data(), &produced, const_cast<char*>(block.data() + 5),
            static_cast<unsigned int>(block.size() - 5), 0, 0)
            != BZ_OK
        || produced != length || length < 4)
    {
        ADD_FAILURE() << "the block does not decompress";
        return nullptr;
    }
    std::int32_t prefix = 0;
    std::memcpy(&prefix, plain.data(), 4);
    EXPECT_EQ(prefix, 1);
    return TestSupport::LoadObject(std::vector<char>(plain.begin() + 4, plain.end()));
}

}
