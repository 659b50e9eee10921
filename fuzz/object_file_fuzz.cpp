// Loads, links and saves again whatever object file it is given; a scene graph
// among its objects is updated, picked and prepared for a camera's draw first,
// and grids and sliced meshes work out what that camera sees.

#include "InputLength.h"
#include "ObjectFileRound.h"
#include "foundation/math/Ray3f.h"
#include "foundation/object/Main.h"
#include "foundation/reflection/AttributeArray.h"
#include "foundation/reflection/AttributeDoubleLinkedList.h"
#include "foundation/reflection/AttributeHashTable.h"
#include "foundation/reflection/AttributeInt.h"
#include "foundation/reflection/AttributeObject.h"
#include "foundation/reflection/AttributeSet.h"
#include "foundation/reflection/AttributeString.h"
#include "foundation/reflection/AttributeVector3f.h"
#include "foundation/reflection/ClassAttributeDeclaration.h"
#include "foundation/resource/Controller.h"
#include "scene/camera/PerspectiveCamera.h"
#include "scene/culling/GridCulling.h"
#include "scene/geometry/SlicedMesh.h"
#include "scene/graph/PickRecord.h"
#include "scene/graph/Spatial.h"

#include <cstdint>

namespace Wm3
{

// A class with class attributes of several kinds, collections among them, so that
// the class definitions and the values paired with them are exercised.
class FuzzHolder : public SceneObject
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    static void DeclareAttributes()
    {
        Rtti& type = ClassType();
        DeclareClassAttribute<AttributeInt, &FuzzHolder::mCount>(type, "Count", 0);
        DeclareClassAttribute<AttributeObject, &FuzzHolder::mTarget>(type, "Target", 1);
        DeclareClassAttribute<AttributeString, &FuzzHolder::mLabel>(type, "Label", 2);
        DeclareClassAttribute<AttributeVector3f, &FuzzHolder::mPosition>(type, "Position", 3);
        DeclareClassAttribute<AttributeArray, &FuzzHolder::mNumbers>(type, "Numbers", 4);
        DeclareClassAttribute<AttributeSet, &FuzzHolder::mTargets>(type, "Targets", 5);
        DeclareClassAttribute<AttributeDoubleLinkedList, &FuzzHolder::mNames>(type, "Names", 6);
        DeclareClassAttribute<AttributeHashTable, &FuzzHolder::mTable>(type, "Table", 7);
    }

    // A scene object links its attributes itself.
    void Link(Stream& stream, LinkRecord& record) override
    {
        SceneObject::Link(stream, record);
        LinkAttributes(stream, record);
    }

    int mCount = 0;
    SmartPointer<Object> mTarget;
    String mLabel;
    Vector3f mPosition{0.0f, 0.0f, 0.0f};
    Array<int> mNumbers{0, 1};
    Set<SmartPointer<Object>> mTargets;
    DoubleLinkedList<String> mNames;
    HashTable<String, SmartPointer<Object>> mTable{16};
};
WM3_REGISTER_CLASS(FuzzHolder);

WM3_IMPLEMENT_RTTI(FuzzHolder, SceneObject, "Wm3.FuzzHolder");
WM3_IMPLEMENT_FACTORY(FuzzHolder);

// A controller that can be loaded.
class FuzzController : public Controller
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;
};
WM3_REGISTER_CLASS(FuzzController);

WM3_IMPLEMENT_RTTI(FuzzController, Controller, "Wm3.FuzzController");
WM3_IMPLEMENT_FACTORY(FuzzController);

}

namespace
{

// A camera above the origin looking down at the ground, kept for the whole run.
Wm3::Camera* Viewer()
{
    static Wm3::Camera* sCamera = [] {
        auto* camera = new Wm3::PerspectiveCamera;
        camera->AddReference();
        camera->SetFrustum(-1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 1000.0f);
        camera->SetLocation(Wm3::Vector3f(5.0f, 100.0f, 5.0f), false);
        camera->SetAxes(Wm3::Vector3f(1.0f, 0.0f, 0.0f), Wm3::Vector3f(0.0f, 0.0f, -1.0f),
            Wm3::Vector3f(0.0f, -1.0f, 0.0f), false);
        camera->UpdateGeometricState(0.0, true);
        return camera;
    }();
    return sCamera;
}

}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    UseTargetInputLength(argc, argv);
    Wm3::Main::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    LoadVisitAndSave(data, size, [](Wm3::Object* object) {
        if (auto* scene = Wm3::DynamicCast<Wm3::SceneObject>(object))
        {
            scene->UpdateControllers(1.0);
            scene->PrepareControllersForDraw(Viewer());
        }
        if (auto* grid = Wm3::DynamicCast<Wm3::GridCulling>(object))
        {
            grid->Update(Viewer());
        }
        if (auto* mesh = Wm3::DynamicCast<Wm3::SlicedMesh>(object))
        {
            if (Wm3::GridCulling* grid = mesh->GetGridCulling())
            {
                grid->Update(Viewer());
            }
            mesh->PrepareIndices();
        }
        if (auto* spatial = Wm3::DynamicCast<Wm3::Spatial>(object))
        {
            spatial->UpdateGeometricState(1.0, true);
            spatial->UpdateRenderState();
            Wm3::Array<Wm3::PickRecord*> picks(0, 8);
            spatial->DoPick(Wm3::Ray3f(Wm3::Vector3f(0.0f, 0.0f, 0.0f), Wm3::Vector3f(0.0f, 0.0f, -1.0f)), picks);
            for (int p = 0; p < picks.GetQuantity(); ++p)
            {
                delete picks[p];
            }
        }
    });
    return 0;
}
