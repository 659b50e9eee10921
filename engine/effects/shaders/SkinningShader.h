#pragma once

#include "scene/renderer/VertexShader.h"

namespace Wm3
{

class SkinningData;

// The built-in vertex program that skins a mesh with up to MAX_BONES bone
// matrices and lights it with one directional light. Its text and requirements
// come from BuiltInPrograms' current language when it is made. Its constants are
// built by the first UpdateConstants: the bone block (three registers per bone
// from register 8) and the matrix, light, material and camera blocks the
// renderer fills from its sources.
//
// Record: VertexShader's, then the skinning data's id (0 without one).
class SkinningShader : public VertexShader
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    static constexpr int MAX_BONES = 70;

    SkinningShader();
    ~SkinningShader() override;

    // Builds the constant list once, its bone block sized for the bones the data
    // has then (at most MAX_BONES); then copies the top three rows of each bone's
    // skinning matrix into the block, as many bones as the block holds. Without
    // skinning data the block is empty.
    void UpdateConstants();

    SkinningData* GetSkinningData() const { return mSkinningData; }
    void SetSkinningData(SkinningData* data);

    // VertexShader's + 8.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Link(Stream& stream, LinkRecord& record) override;
    // VertexShader's; when newly registered, the skinning data too when present.
    bool Register(Stream& stream, Object* parent, const String* externalName) override;
    void Save(Stream& stream) const override;
    // VertexShader's + 4.
    int GetDiskSize(const StreamVersion& version) const override;

private:
    void BuildConstants();

    bool mConstantsBuilt = false;
    SmartPointer<SkinningData> mSkinningData;
};

}

WM3_REGISTER_CLASS(Wm3::SkinningShader);
