#pragma once

#include "foundation/core/Array.h"
#include "foundation/object/SmartPointer.h"
#include "foundation/resource/BindingList.h"
#include "foundation/resource/SceneObject.h"
#include "scene/renderer/ShaderConstant.h"

namespace Wm3
{

// A streamable GPU program: its text, the requirements a renderer checks before it
// accepts the program, and the constants the program reads, in upload order. A
// renderer makes its program object on first use and keeps its name in the
// shader's bindings; the dying shader has every such renderer release it.
//
// The program text and the requirements are not saved: only the classes that set
// them at construction (the built-in programs) carry a text, so a shader loaded
// from a file cannot be enabled.
//
// Record, after the SceneObject part: int32 kind, int32 n, n constant ids.
class Shader : public SceneObject
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_REGISTRATION;

public:
    enum Kind
    {
        VERTEX_PROGRAM,
        PIXEL_PROGRAM
    };
    // The required-extension word: the index of the program extension a renderer
    // must offer, in the renderer's list of program extensions.
    enum RequiredExtension
    {
        ARB_VERTEX_PROGRAM = 0,
        NV_VERTEX_PROGRAM = 1,
        NV_VERTEX_PROGRAM2 = 2,
        NV_VERTEX_PROGRAM3 = 3,
        ARB_FRAGMENT_PROGRAM = 4,
        NV_TEXTURE_SHADER = 5,
        NV_FRAGMENT_PROGRAM = 6,
        NV_FRAGMENT_PROGRAM2 = 7,
        // No OpenGL extension satisfies 8 and above; a Direct3D vs_2_x program is 9.
        INVALID_EXTENSION = 8,
        VS_2_X = 9
    };
    // The requirements a program carries; the three further words are carried as
    // data and checked by no renderer.
    struct Requirements
    {
        int mRequiredExtension = ARB_VERTEX_PROGRAM;
        int mLocalParameters = 0;
        int mInstructions = 0;
        int mFurtherWords[3] = {0, 0, 0};
    };

    // Has every renderer bound to the shader release its program object.
    ~Shader() override;

    int GetKind() const { return mKind; }
    const Requirements& GetRequirements() const { return mRequirements; }
    // Null for a shader without a text; the text is static and never freed.
    const char* GetProgramText() const { return mProgramText; }
    BindingList& GetBindings() { return mBindings; }

    // SceneObject's + 4 per slot of the constants' capacity + 72.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Link(Stream& stream, LinkRecord& record) override;
    // False when the SceneObject part was known; otherwise registers the constants.
    bool Register(Stream& stream, Object* parent, const String* externalName) override;
    void Save(Stream& stream) const override;
    // SceneObject's + 8 + 4 per constant.
    int GetDiskSize(const StreamVersion& version) const override;

    // The registers the program reads, in upload order; replacing an entry
    // releases the constant it held. Capacity 0, growth step 1.
    Array<SmartPointer<ShaderConstant>> mConstants{0, 1};

protected:
    // SceneObject's answer, then each constant's in order.
    Object* SearchObjectByName(const String& name) override;
    void SearchAllObjectsByName(const String& name, Array<Object*>& objects) override;

    explicit Shader(int kind);

    // For the built-in programs' constructors.
    void SetProgram(const char* text, const Requirements& requirements);

private:
    int mKind;
    Requirements mRequirements;
    const char* mProgramText = nullptr;
    BindingList mBindings{1, 1};
};

}

WM3_REGISTER_CLASS(Wm3::Shader);
