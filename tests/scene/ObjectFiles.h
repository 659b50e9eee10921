#pragma once

#include "foundation/object/Object.h"
#include "foundation/object/SmartPointer.h"

#include <cstdint>
#include <string>
#include <vector>

// Object-file helpers of the scene tests.
namespace SceneTest
{

using Bytes = std::vector<char>;

// The object saved alone; fails the test and answers nothing when the save fails.
Bytes Save(Wm3::Object* object);
// Loads and links the bytes and answers the first top-level object, held, or null
// (failing the test) when they do not load.
Wm3::SmartPointer<Wm3::Object> Load(const Bytes& bytes);

template <class T>
Wm3::SmartPointer<T> LoadAs(const Bytes& bytes)
{
    const Wm3::SmartPointer<Wm3::Object> object = Load(bytes);
    return Wm3::DynamicCast<T>(object.Get());
}

// The round trip every record passes: the object, named "round trip", is saved,
// loaded and saved again; its class and memory size come back and the second save
// equals the first (after a second round when the record's lists come back
// reversed). Before version 1.02 every record holds a word after its name and a
// Spatial part holds no alternative effects: spatialEffects is their number, -1
// for a record without a Spatial part. versionedBytes are other bytes of the
// record that versions after 1.01 added.
void ExpectRoundTrip(Wm3::Object* original, const char* typeName, bool reverses = false, int spatialEffects = -1,
    int versionedBytes = 0);

// The offset of the first byte after the first saved name equal to the text: where
// the fields after an object's Object part begin when the name is unique.
std::size_t AfterName(const Bytes& bytes, const std::string& name);
// The bytes after the SceneObject part (the name, then no controllers) of the
// object saved under the name, to the end of the file.
Bytes AfterSceneObject(const Bytes& bytes, const std::string& name);
// The id under which the object of that (unique) name was saved: what records
// that refer to it hold.
std::int32_t SavedId(const Bytes& bytes, const std::string& name);
std::int32_t ReadInt(const Bytes& bytes, std::size_t offset);
float ReadFloat(const Bytes& bytes, std::size_t offset);

// Writes object-file bytes by hand, for versions the engine no longer writes and
// for the records the engine's files must hold.
class FileWriter
{
public:
    // No header: the bytes of a record's fields.
    FileWriter() = default;
    // The header of version 1.0n.
    explicit FileWriter(int minor);

    FileWriter& Byte(int value);
    FileWriter& Int(std::int32_t value);
    FileWriter& Float(float value);
    FileWriter& Double(double value);
    // An int32 length and the bytes.
    FileWriter& Text(const std::string& text);
    FileWriter& Raw(const Bytes& bytes);
    // The 63 bytes of the identity transformation.
    FileWriter& Identity();
    const Bytes& Get() const { return mBytes; }

private:
    Bytes mBytes;
};

}
