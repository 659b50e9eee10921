#pragma once

#include "foundation/math/Vector3f.h"
#include "foundation/resource/Controller.h"

#include <vector>

namespace Wm3
{

// Moves the Polypoint it drives: the whole object along the system axis at the
// system speed and turned about the system angular axis, and every active point
// along its own axis at its own speed, its normal turned about its own angular
// axis. Setting the object sizes the points to its vertex count.
//
// Record, after the Controller part: float system linear and angular speeds, the
// system linear and angular axes (three floats each), int32 point count n; when n
// is above 0, n linear speeds, n angular speeds, n linear axes, n angular axes.
class PointController : public Controller
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    PointController();
    ~PointController() override;

    // The object, and the points reallocated for its vertex count (0 without one).
    void SetObject(SceneObject* object) override;

    // The Controller's update, then the system motion and the point motion at the
    // control time; false when the Controller refuses the time.
    bool Update(double applicationTime) override;

    // Controller's + 56 + 32 per point.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Save(Stream& stream) const override;
    // Controller's + 36, and 32 per point.
    int GetDiskSize(const StreamVersion& version) const override;

    int GetPointQuantity() const { return mPointQuantity; }
    // Per point, index below GetPointQuantity.
    float* GetPointLinearSpeeds() { return mPointLinearSpeeds.data(); }
    float* GetPointAngularSpeeds() { return mPointAngularSpeeds.data(); }
    Vector3f* GetPointLinearAxes() { return mPointLinearAxes.data(); }
    Vector3f* GetPointAngularAxes() { return mPointAngularAxes.data(); }

    float mSystemLinearSpeed = 0.0f;
    float mSystemAngularSpeed = 0.0f;
    Vector3f mSystemLinearAxis = Vector3f(0.0f, 0.0f, 1.0f);
    Vector3f mSystemAngularAxis = Vector3f(0.0f, 0.0f, 1.0f);

protected:
    // The object's local translation and rotation moved by control time t.
    virtual void UpdateSystemMotion(float t);
    // The first min(active, point count) vertices moved, and their normals turned,
    // by control time t.
    virtual void UpdatePointMotion(float t);

    // The system motion reset and n points at speed 0 with axes (0, 0, 1).
    void Reallocate(int quantity);

private:
    int mPointQuantity = 0;
    std::vector<float> mPointLinearSpeeds;
    std::vector<float> mPointAngularSpeeds;
    std::vector<Vector3f> mPointLinearAxes;
    std::vector<Vector3f> mPointAngularAxes;
};

}

WM3_REGISTER_CLASS(Wm3::PointController);
