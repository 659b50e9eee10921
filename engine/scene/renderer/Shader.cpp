/*
 * Implements the shader base class: it holds the program text and requirements a subclass sets,
 * searches its constants after the SceneObject part, and streams the constant list. Loading runs
 * in two passes. Load reads the kind and a count of constant ids and sizes mConstants, then Link
 * fills each slot in that same order. Register and Save walk the slots in that order too. The
 * destructor has each renderer found in the bindings release its program object.
 */
#include "scene/renderer/Shader.h"

#include "foundation/object/NameSearch.h"
#include "foundation/objectfile/LinkRecord.h"
#include "foundation/objectfile/Stream.h"
#include "scene/renderer/Renderer.h"

#include <cstdint>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(Shader, SceneObject, "Wm3.Shader");
WM3_IMPLEMENT_REGISTRATION(Shader);

Shader::Shader(int kind) : mKind(kind) {}

Shader::~Shader()
{
    // A renderer's release removes its binding, so walk a copy of the renderers.
    Array<Renderer*> renderers(mBindings.GetQuantity(), 1);
    for (int i = 0; i < mBindings.GetQuantity(); ++i)
    {
        renderers.Append(mBindings.Get(i)->GetRenderer());
    }
    for (int i = 0; i < renderers.GetQuantity(); ++i)
    {
        renderers[i]->ReleaseShaderProgram(this);
    }
}

void Shader::SetProgram(const char* text, const Requirements& requirements)
{
    // Only the pointer is stored, so the caller's text must outlive the shader.
    mProgramText = text;
    mRequirements = requirements;
}

Object* Shader::SearchObjectByName(const String& name)
{
    if (Object* found = SceneObject::SearchObjectByName(name))
    {
        return found;
    }
    // Constants are tried in slot order and the first match wins.
    for (int i = 0; i < mConstants.GetQuantity(); ++i)
    {
        if (Object* found = NameSearch::Find(mConstants[i], name))
        {
            return found;
        }
    }
    return nullptr;
}

void Shader::SearchAllObjectsByName(const String& name, Array<Object*>& objects)
{
    SceneObject::SearchAllObjectsByName(name, objects);
    for (int i = 0; i < mConstants.GetQuantity(); ++i)
    {
        NameSearch::FindAll(mConstants[i], name, objects);
    }
}

int Shader::GetMemorySize() const
{
    return SceneObject::GetMemorySize() + 4 * mConstants.GetMaxQuantity() + 72;
}

void Shader::Load(Stream& stream, LinkRecord& record)
{
    SceneObject::Load(stream, record);
    // The kind is read into a local and committed only after both checks pass, so a failed load
    // leaves mKind and mConstants as they were.
    std::int32_t kind = 0;
    stream.Read4(kind);
    int quantity = 0;
    // Link later takes one id per slot, so this count must match the ids the record holds for this
    // shader.
    if (!record.ReadLinkIds(stream, quantity)
        || !stream.ReserveAllocation(quantity, sizeof(SmartPointer<ShaderConstant>)))
    {
        return;
    }
    mKind = kind;
    // The slots stay empty until Link fills them.
    mConstants.SetQuantity(quantity);
}

void Shader::Link(Stream& stream, LinkRecord& record)
{
    SceneObject::Link(stream, record);
    for (int i = 0; i < mConstants.GetQuantity(); ++i)
    {
        // Ids are consumed in the order Save wrote the pointers, one per slot.
        ShaderConstant* constant = DynamicCast<ShaderConstant>(stream.FindLinkedObject(record.GetNextLinkId()));
        // Only a changed slot is reassigned; the assignment releases the constant the slot held.
        if (constant != mConstants[i].Get())
        {
            mConstants[i] = constant;
        }
    }
}

bool Shader::Register(Stream& stream, Object* parent, const String* externalName)
{
    // When the base refuses, the constants are not registered again.
    if (!SceneObject::Register(stream, parent, externalName))
    {
        return false;
    }
    for (int i = 0; i < mConstants.GetQuantity(); ++i)
    {
        // Empty slots are skipped here, but Save still writes a pointer for each one.
        if (mConstants[i])
        {
            stream.Register(mConstants[i], this, nullptr);
        }
    }
    return true;
}

void Shader::Save(Stream& stream) const
{
    SceneObject::Save(stream);
    stream.Write4(static_cast<std::int32_t>(mKind));
    // The count precedes the pointers, which is what Load reads back.
    stream.Write4(static_cast<std::int32_t>(mConstants.GetQuantity()));
    for (int i = 0; i < mConstants.GetQuantity(); ++i)
    {
        stream.WriteObjectPointer(mConstants[i]);
    }
}

int Shader::GetDiskSize(const StreamVersion& version) const
{
    // The 8 covers the kind and count words, plus 4 per pointer; for 3 constants that is the base
    // size plus 20.
    return SceneObject::GetDiskSize(version) + 8 + 4 * mConstants.GetQuantity();
}

}
