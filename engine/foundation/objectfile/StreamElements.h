/*
 * Gives each plain value type a component type and count, and reads or writes arrays of such
 * values one component at a time through the stream's 4-byte and 8-byte calls. On reading,
 * StreamReadElements fills a local component array and then copies its bytes into the element. On
 * writing, StreamWriteElements copies the element's bytes out into a local component array and
 * then writes each component. Both templates refuse, at compile time, any type that is not
 * trivially copyable or whose size differs from its components, so an element is never copied with
 * padding or with missing bytes. The named wrappers at the end fix the element type for their
 * callers.
 */
#pragma once

#include "foundation/math/ColorRGB.h"
#include "foundation/math/ColorRGBA.h"
#include "foundation/math/Matrix3f.h"
#include "foundation/math/Matrix4f.h"
#include "foundation/math/Plane3d.h"
#include "foundation/math/Plane3f.h"
#include "foundation/math/Quaterniond.h"
#include "foundation/math/Quaternionf.h"
#include "foundation/math/SquareMatrix.h"
#include "foundation/math/Vector2d.h"
#include "foundation/math/Vector2f.h"
#include "foundation/math/Vector3d.h"
#include "foundation/math/Vector3f.h"
#include "foundation/math/Vector4d.h"
#include "foundation/math/Vector4f.h"
#include "foundation/objectfile/Stream.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace Wm3
{

// The stream form of the plain values that typed shared arrays and the engine's
// records hold: each value's components in storage order (vectors x, y, z, w;
// matrices row by row; quaternions w, x, y, z; planes the normal, then the
// constant), every int or float as a 4-byte value and every double as an 8-byte
// value. The loops check nothing themselves: the stream checks every read.

inline void StreamReadComponent(Stream& stream, std::int32_t& value) { stream.Read4(value); }
inline void StreamReadComponent(Stream& stream, float& value) { stream.Read4(value); }
// Only double takes the 8-byte calls; every other component type takes the 4-byte ones.
inline void StreamReadComponent(Stream& stream, double& value) { stream.Read8(value); }
inline void StreamWriteComponent(Stream& stream, std::int32_t value) { stream.Write4(value); }
inline void StreamWriteComponent(Stream& stream, float value) { stream.Write4(value); }
inline void StreamWriteComponent(Stream& stream, double value) { stream.Write8(value); }

// A value's component type and count; SIZE is its width in the stream, which is
// also the element size of the memory formulas.
template <class Component, int Count>
struct StreamLayout
{
    using Type = Component;
    static constexpr int COMPONENTS = Count;
    // For example, Vector3d gives 3 * 8 = 24 bytes and Matrix3f gives 9 * 4 = 36 bytes.
    static constexpr int SIZE = Count * (std::is_same_v<Component, double> ? 8 : 4);
};

// The primary template is only declared, so a type without a specialization below fails to compile
// in the read and write loops.
template <class T> struct StreamElement;
// int is streamed as std::int32_t; the static_assert in the loops then also requires that int have
// the same size.
template <> struct StreamElement<int> : StreamLayout<std::int32_t, 1> {};
template <> struct StreamElement<float> : StreamLayout<float, 1> {};
template <> struct StreamElement<double> : StreamLayout<double, 1> {};
template <> struct StreamElement<Vector2f> : StreamLayout<float, 2> {};
template <> struct StreamElement<Vector2d> : StreamLayout<double, 2> {};
template <> struct StreamElement<Vector3f> : StreamLayout<float, 3> {};
template <> struct StreamElement<Vector3d> : StreamLayout<double, 3> {};
template <> struct StreamElement<Vector4f> : StreamLayout<float, 4> {};
template <> struct StreamElement<Vector4d> : StreamLayout<double, 4> {};
template <> struct StreamElement<ColorRGB> : StreamLayout<float, 3> {};
template <> struct StreamElement<ColorRGBA> : StreamLayout<float, 4> {};
template <> struct StreamElement<Matrix2f> : StreamLayout<float, 4> {};
template <> struct StreamElement<Matrix2d> : StreamLayout<double, 4> {};
template <> struct StreamElement<Matrix3f> : StreamLayout<float, 9> {};
template <> struct StreamElement<Matrix3d> : StreamLayout<double, 9> {};
template <> struct StreamElement<Matrix4f> : StreamLayout<float, 16> {};
template <> struct StreamElement<Matrix4d> : StreamLayout<double, 16> {};
template <> struct StreamElement<Quaternionf> : StreamLayout<float, 4> {};
template <> struct StreamElement<Quaterniond> : StreamLayout<double, 4> {};
template <> struct StreamElement<Plane3f> : StreamLayout<float, 4> {};
template <> struct StreamElement<Plane3d> : StreamLayout<double, 4> {};

template <class T>
void StreamReadElements(Stream& stream, int count, T* elements)
{
    using Layout = StreamElement<T>;
    // Checked for each instantiated T, so the memcpy below moves exactly the element's bytes with
    // no padding and no extra bytes.
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) == sizeof(typename Layout::Type[Layout::COMPONENTS]));
    // A count of zero or less reads nothing and leaves the elements untouched.
    for (int i = 0; i < count; ++i)
    {
        typename Layout::Type components[Layout::COMPONENTS];
        for (auto& component : components)
        {
            StreamReadComponent(stream, component);
        }
        // The element is written as raw bytes instead of by component assignment, so the same loop
        // serves vectors, colors, matrices, quaternions and planes alike.
        std::memcpy(static_cast<void*>(elements + i), components, sizeof(components));
    }
}

template <class T>
void StreamWriteElements(Stream& stream, int count, const T* elements)
{
    using Layout = StreamElement<T>;
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) == sizeof(typename Layout::Type[Layout::COMPONENTS]));
    for (int i = 0; i < count; ++i)
    {
        typename Layout::Type components[Layout::COMPONENTS];
        // The element's bytes are copied out into the component array, so each component then goes
        // through the typed write call.
        std::memcpy(components, static_cast<const void*>(elements + i), sizeof(components));
        for (auto component : components)
        {
            StreamWriteComponent(stream, component);
        }
    }
}

// The loops that other classes call for their own vector and matrix fields.
inline void StreamReadVector2f(Stream& stream, int count, Vector2f* vectors) { StreamReadElements(stream, count, vectors); }
inline void StreamWriteVector2f(Stream& stream, int count, const Vector2f* vectors)
{
    StreamWriteElements(stream, count, vectors);
}
inline void StreamReadVector3f(Stream& stream, int count, Vector3f* vectors) { StreamReadElements(stream, count, vectors); }
inline void StreamWriteVector3f(Stream& stream, int count, const Vector3f* vectors)
{
    StreamWriteElements(stream, count, vectors);
}
// The single-value wrappers are the array loops with a count of 1.
inline void StreamReadVector3d(Stream& stream, Vector3d& vector) { StreamReadElements(stream, 1, &vector); }
inline void StreamWriteVector3d(Stream& stream, const Vector3d& vector) { StreamWriteElements(stream, 1, &vector); }
inline void StreamReadMatrix3f(Stream& stream, Matrix3f& matrix) { StreamReadElements(stream, 1, &matrix); }
inline void StreamWriteMatrix3f(Stream& stream, const Matrix3f& matrix) { StreamWriteElements(stream, 1, &matrix); }
inline void StreamReadMatrix4f(Stream& stream, Matrix4f& matrix) { StreamReadElements(stream, 1, &matrix); }
inline void StreamWriteMatrix4f(Stream& stream, const Matrix4f& matrix) { StreamWriteElements(stream, 1, &matrix); }

}
