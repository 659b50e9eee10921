#pragma once

#include "foundation/object/SmartPointer.h"
#include "foundation/resource/Controller.h"

namespace Wm3
{

class FloatArray;
class Matrix3f;
class QuaternionfArray;
class Transformation;
class Vector3f;
class Vector3fArray;

// Animates the local transformation of the Spatial it drives from keys:
// translations, rotations and uniform scales, each with its own array of key
// times. Arrays may share one time array, which is then searched once. Each search
// starts where the previous one of its array ended, and runs over the keys that
// both the times and the data they serve hold.
//
// Record, after the Controller part: the ids of the translation times and data,
// the rotation times and data, the scale times and data. The per-axis scales are
// not saved; a link clears them.
class KeyframeController : public Controller
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    KeyframeController();
    ~KeyframeController() override;

    // The keys around control time t among the first quantity times: i0 and i1
    // with fraction f between them (0 at or outside the ends and on a key's time).
    // last is where the search starts and, afterwards, the lower index of a forward
    // search or the upper index of a backward one; it is clamped into the keys
    // first. False, with nothing written, when quantity is 0 or less.
    static bool GetKeyInfo(float t, int quantity, const float* times, int& last, float& f, int& i0, int& i1);

    // The Controller's update, then the keyed values at the control time written
    // into the local transformation of the driven Spatial.
    bool Update(double applicationTime) override;

    // Controller's + 40.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Link(Stream& stream, LinkRecord& record) override;
    // Controller's; when newly registered, every array it saves.
    bool Register(Stream& stream, Object* parent, const String* externalName) override;
    void Save(Stream& stream) const override;
    // Controller's + 24.
    int GetDiskSize(const StreamVersion& version) const override;

    SmartPointer<FloatArray> mTranslationTimes;
    SmartPointer<Vector3fArray> mTranslationData;
    SmartPointer<FloatArray> mRotationTimes;
    SmartPointer<QuaternionfArray> mRotationData;
    SmartPointer<FloatArray> mScaleTimes;
    SmartPointer<FloatArray> mScaleData;
    // Used only without uniform scale data.
    SmartPointer<Vector3fArray> mScaleVectorData;

protected:
    // SceneObject's answer, then the seven arrays in field order.
    Object* SearchObjectByName(const String& name) override;
    void SearchAllObjectsByName(const String& name, Array<Object*>& objects) override;

private:
    struct KeyInfo
    {
        float mF = 0.0f;
        int mI0 = 0;
        int mI1 = 0;
    };

    // The search over the times and the keys every given data array holds; false
    // for a null or empty time array.
    bool FindKeys(float t, const FloatArray* times, int& last, KeyInfo& info, int dataQuantity0,
        int dataQuantity1) const;
    // The keys a data array holds: its quantity, or no limit without it.
    template <class A>
    static int HeldKeys(const A* data);
    Vector3f GetTranslate(const KeyInfo& info) const;
    Matrix3f GetRotate(const KeyInfo& info) const;
    float GetScale(const KeyInfo& info) const;
    Vector3f GetScaleVector(const KeyInfo& info) const;
    // The uniform scale, else the per-axis scale, when present.
    void SetScale(Transformation& local, const KeyInfo& info) const;
    int ScaleKeys() const;

    int mLastTranslationIndex = 0;
    int mLastRotationIndex = 0;
    int mLastScaleIndex = 0;
};

}

WM3_REGISTER_CLASS(Wm3::KeyframeController);
