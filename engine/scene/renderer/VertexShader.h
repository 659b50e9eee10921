#pragma once

#include "scene/renderer/Shader.h"

namespace Wm3
{

class Vector2fArray;
class Vector3fArray;
class Vector4fArray;

// A vertex program, with the vertex arrays that feed its attribute registers: one
// table per component count, indexed by the attribute register. For each
// register the renderer binds the first array present in the order 2-, 3-,
// 4-component.
//
// Record: the Shader record, then for the 2-, 3- and 4-component tables in turn
// int32 c and c array ids (0 for an empty register). A loaded table holds the c
// entries of its record; the renderer reads registers 0 to
// ATTRIBUTE_REGISTERS - 1 only, each clamped into the table.
class VertexShader : public Shader
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    static constexpr int ATTRIBUTE_REGISTERS = 16;

    // The three tables with ATTRIBUTE_REGISTERS empty entries each.
    VertexShader();
    ~VertexShader() override;

    // The table entry of the register, clamped into the table (-5 reads entry 0, 40
    // the last); null when empty.
    SmartPointer<Vector2fArray> GetVector2fArray(int attributeRegister) const;
    SmartPointer<Vector3fArray> GetVector3fArray(int attributeRegister) const;
    SmartPointer<Vector4fArray> GetVector4fArray(int attributeRegister) const;

    // Shader's + 60.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Link(Stream& stream, LinkRecord& record) override;
    // Shader's; when newly registered, every array of the tables too.
    bool Register(Stream& stream, Object* parent, const String* externalName) override;
    void Save(Stream& stream) const override;
    // Shader's + 12 + 4 per table entry.
    int GetDiskSize(const StreamVersion& version) const override;

    Array<SmartPointer<Vector2fArray>> mVector2fArrays;
    Array<SmartPointer<Vector3fArray>> mVector3fArrays;
    Array<SmartPointer<Vector4fArray>> mVector4fArrays;
};

}

WM3_REGISTER_CLASS(Wm3::VertexShader);
