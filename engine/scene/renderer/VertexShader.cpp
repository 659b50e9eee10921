/*
 * Implements a vertex shader that adds three tables of 2-, 3- and 4-float attribute arrays,
 * indexed by attribute register. Each table starts with ATTRIBUTE_REGISTERS empty slots. The
 * file's templates stream every table the same way: Load sizes it from a count of ids, Link fills
 * its slots in order, Register registers the present entries, and Save writes the count and then
 * the pointers. The tables always follow the Shader part in the order 2, 3, 4.
 */
#include "scene/renderer/VertexShader.h"

#include "foundation/objectfile/LinkRecord.h"
#include "foundation/objectfile/Stream.h"
#include "foundation/resource/Vector2fArray.h"
#include "foundation/resource/Vector3fArray.h"
#include "foundation/resource/Vector4fArray.h"

#include <cstdint>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(VertexShader, Shader, "Wm3.VertexShader");
WM3_IMPLEMENT_FACTORY(VertexShader);

namespace
{

template <class A>
Array<SmartPointer<A>> EmptyTable()
{
    // Capacity and quantity are both ATTRIBUTE_REGISTERS, so every register index has a slot, null
    // until it is set.
    Array<SmartPointer<A>> table(VertexShader::ATTRIBUTE_REGISTERS, 1);
    table.SetQuantity(VertexShader::ATTRIBUTE_REGISTERS);
    return table;
}

template <class A>
SmartPointer<A> Entry(const Array<SmartPointer<A>>& table, int attributeRegister)
{
    // A table left empty by a load with a zero count yields null. Otherwise attributeRegister is
    // not range-checked, so the caller must pass an index below the table's quantity.
    return table.GetQuantity() > 0 ? table[attributeRegister] : nullptr;
}

template <class A>
bool LoadTable(Stream& stream, LinkRecord& record, Array<SmartPointer<A>>& table)
{
    int quantity = 0;
    // On either failure the table keeps its previous entries.
    if (!record.ReadLinkIds(stream, quantity))
    {
        return false;
    }
    if (!stream.ReserveAllocation(quantity, sizeof(SmartPointer<A>)))
    {
        return false;
    }
    // RemoveAll releases the old entries, so the resized slots are empty for Link to fill.
    table.RemoveAll();
    table.SetQuantity(quantity);
    return true;
}

template <class A>
void LinkTable(Stream& stream, LinkRecord& record, Array<SmartPointer<A>>& table)
{
    for (int i = 0; i < table.GetQuantity(); ++i)
    {
        // Takes ids in the order LoadTable queued them; this lines up because Link visits the
        // tables in Load's order.
        A* array = DynamicCast<A>(stream.FindLinkedObject(record.GetNextLinkId()));
        if (array != table[i].Get())
        {
            table[i] = array;
        }
    }
}

template <class A>
void RegisterTable(Stream& stream, VertexShader* parent, const Array<SmartPointer<A>>& table)
{
    for (int i = 0; i < table.GetQuantity(); ++i)
    {
        // Empty slots are not registered, but SaveTable still writes a pointer for each one.
        if (table[i])
        {
            stream.Register(table[i], parent, nullptr);
        }
    }
}

template <class A>
void SaveTable(Stream& stream, const Array<SmartPointer<A>>& table)
{
    // The count comes first, matching what ReadLinkIds reads.
    stream.Write4(static_cast<std::int32_t>(table.GetQuantity()));
    for (int i = 0; i < table.GetQuantity(); ++i)
    {
        stream.WriteObjectPointer(table[i]);
    }
}

}

VertexShader::VertexShader()
    : Shader(VERTEX_PROGRAM),
      mVector2fArrays(EmptyTable<Vector2fArray>()),
      mVector3fArrays(EmptyTable<Vector3fArray>()),
      mVector4fArrays(EmptyTable<Vector4fArray>())
{
}

VertexShader::~VertexShader() = default;

SmartPointer<Vector2fArray> VertexShader::GetVector2fArray(int attributeRegister) const
{
    return Entry(mVector2fArrays, attributeRegister);
}

SmartPointer<Vector3fArray> VertexShader::GetVector3fArray(int attributeRegister) const
{
    return Entry(mVector3fArrays, attributeRegister);
}

SmartPointer<Vector4fArray> VertexShader::GetVector4fArray(int attributeRegister) const
{
    return Entry(mVector4fArrays, attributeRegister);
}

int VertexShader::GetMemorySize() const
{
    return Shader::GetMemorySize() + 60;
}

void VertexShader::Load(Stream& stream, LinkRecord& record)
{
    Shader::Load(stream, record);
    // The short-circuit means that once one table fails, the later tables read nothing and keep
    // their previous entries.
    if (LoadTable(stream, record, mVector2fArrays) && LoadTable(stream, record, mVector3fArrays))
    {
        LoadTable(stream, record, mVector4fArrays);
    }
}

void VertexShader::Link(Stream& stream, LinkRecord& record)
{
    Shader::Link(stream, record);
    // This order must match Load: the Shader constants' ids first, then the 2-, 3- and 4-float
    // tables.
    LinkTable(stream, record, mVector2fArrays);
    LinkTable(stream, record, mVector3fArrays);
    LinkTable(stream, record, mVector4fArrays);
}

bool VertexShader::Register(Stream& stream, Object* parent, const String* externalName)
{
    if (!Shader::Register(stream, parent, externalName))
    {
        return false;
    }
    RegisterTable(stream, this, mVector2fArrays);
    RegisterTable(stream, this, mVector3fArrays);
    RegisterTable(stream, this, mVector4fArrays);
    return true;
}

void VertexShader::Save(Stream& stream) const
{
    Shader::Save(stream);
    SaveTable(stream, mVector2fArrays);
    SaveTable(stream, mVector3fArrays);
    SaveTable(stream, mVector4fArrays);
}

int VertexShader::GetDiskSize(const StreamVersion& version) const
{
    // 12 covers the three counts, plus 4 per pointer; tables of 2, 0 and 1 entries give the Shader
    // size plus 24.
    return Shader::GetDiskSize(version) + 12
        + 4 * (mVector2fArrays.GetQuantity() + mVector3fArrays.GetQuantity() + mVector4fArrays.GetQuantity());
}

}
