#pragma once

#include "foundation/math/ColorRGBA.h"
#include "foundation/objectfile/Stream.h"
#include "scene/states/GlobalState.h"

#include <cstdint>
#include <tuple>
#include <type_traits>

namespace Wm3
{

// The body every concrete render state shares, written once over the class's
// field list: S names its fields, in record order, with a static Fields() that
// answers a tuple of member pointers (bool, int32, uint32, float or ColorRGBA).
// From that list follow the comparison of IsEqual, the record (booleans one byte,
// the other values four bytes each, colours four floats) and the two sizes: the
// disk size is the SceneObject part plus the record bytes, the memory size the
// SceneObject part plus the fields laid out with four-byte alignment.
template <class S, int TYPE>
class StateRecord : public GlobalState
{
public:
    static constexpr int STATE_TYPE = TYPE;

    int GetStateType() const override { return TYPE; }
    bool IsEqual(const GlobalState* other) const override;

    int GetMemorySize() const override { return SceneObject::GetMemorySize() + MemoryBytes(); }
    void Load(Stream& stream, LinkRecord& record) override;
    void Save(Stream& stream) const override;
    int GetDiskSize(const StreamVersion& version) const override
    {
        return SceneObject::GetDiskSize(version) + RecordBytes();
    }

    // The record's bytes after the SceneObject part, and the fields' bytes in memory.
    static constexpr int RecordBytes();
    static constexpr int MemoryBytes();

private:
    template <class T>
    static constexpr int FieldBytes(T S::*);

    static void Read(Stream& stream, bool& value) { stream.ReadBool(value); }
    static void Read(Stream& stream, std::int32_t& value) { stream.Read4(value); }
    static void Read(Stream& stream, std::uint32_t& value) { stream.Read4(value); }
    static void Read(Stream& stream, float& value) { stream.Read4(value); }
    static void Read(Stream& stream, ColorRGBA& value) { stream.ReadFloat4(&value.r); }
    static void Write(Stream& stream, bool value) { stream.WriteBool(value); }
    static void Write(Stream& stream, std::int32_t value) { stream.Write4(value); }
    static void Write(Stream& stream, std::uint32_t value) { stream.Write4(value); }
    static void Write(Stream& stream, float value) { stream.Write4(value); }
    static void Write(Stream& stream, const ColorRGBA& value) { stream.WriteFloat4(&value.r); }

    const S& Self() const { return static_cast<const S&>(*this); }
    S& Self() { return static_cast<S&>(*this); }
};

template <class S, int TYPE>
bool StateRecord<S, TYPE>::IsEqual(const GlobalState* other) const
{
    if (!GlobalState::IsEqual(other))
    {
        return false;
    }
    const S& a = Self();
    const S& b = static_cast<const S&>(*other);
    return std::apply([&](auto... fields) { return ((a.*fields == b.*fields) && ...); }, S::Fields());
}

template <class S, int TYPE>
void StateRecord<S, TYPE>::Load(Stream& stream, LinkRecord& record)
{
    GlobalState::Load(stream, record);
    if (stream.HasData())
    {
        S& self = Self();
        std::apply([&](auto... fields) { (Read(stream, self.*fields), ...); }, S::Fields());
    }
}

template <class S, int TYPE>
void StateRecord<S, TYPE>::Save(Stream& stream) const
{
    SceneObject::Save(stream);
    const S& self = Self();
    std::apply([&](auto... fields) { (Write(stream, self.*fields), ...); }, S::Fields());
}

template <class S, int TYPE>
template <class T>
constexpr int StateRecord<S, TYPE>::FieldBytes(T S::*)
{
    if constexpr (std::is_same_v<T, bool>)
    {
        return 1;
    }
    else if constexpr (std::is_same_v<T, ColorRGBA>)
    {
        return 16;
    }
    else
    {
        static_assert(std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::uint32_t> || std::is_same_v<T, float>);
        return 4;
    }
}

template <class S, int TYPE>
constexpr int StateRecord<S, TYPE>::RecordBytes()
{
    return std::apply([](auto... fields) { return (FieldBytes(fields) + ... + 0); }, S::Fields());
}

template <class S, int TYPE>
constexpr int StateRecord<S, TYPE>::MemoryBytes()
{
    int offset = 0;
    std::apply(
        [&offset](auto... fields) {
            auto place = [&offset](int bytes) {
                const int alignment = bytes == 1 ? 1 : 4;
                offset = (offset + alignment - 1) / alignment * alignment + bytes;
            };
            (place(FieldBytes(fields)), ...);
        },
        S::Fields());
    return (offset + 3) / 4 * 4;
}

}
