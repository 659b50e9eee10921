/*
 * Checks the Physics wrappers over the ODE library. When made by type name, each starts without a
 * library object, except TriMeshData, which builds its handle at construction. GeomTriMesh and the
 * joints make their library objects only through Create, on a space or a world the fixture
 * provides, and only when they have what they need. The fixture opens the library through
 * OdeLibrary::Open and makes a world and a simple space around each test. The tests destroy their
 * own geoms and joints by handle before TearDown, and one test runs in a fresh process to watch
 * the library open and close.
 */
#include "game/physics/AMotorJoint.h"
#include "game/physics/ContactJoint.h"
#include "game/physics/GeomTriMesh.h"
#include "game/physics/Material.h"
#include "game/physics/OdeLibrary.h"
#include "game/physics/TriMeshData.h"

#include "foundation/object/Main.h"
#include "foundation/object/SmartPointer.h"

#include "GameTest.h"
#include "support/FreshProcess.h"
#include "support/SavedObjects.h"

#include <gtest/gtest.h>

#include <ode/ode.h>

using Wm3::Object;
using Wm3::SmartPointer;
using Wm3::Vector3f;
namespace Physics = Wm3::Physics;

namespace
{

// A world and a space of the library, made and destroyed around each test.
class PhysicsObjectsTest : public GameTest::ClassesTest
{
protected:
    void SetUp() override
    {
        // The class setup runs first; the library is then opened before any world or space is
        // made.
        ClassesTest::SetUp();
        Physics::OdeLibrary::Open();
        mWorld = dWorldCreate();
        // A null parent makes a space that belongs to no other space.
        mSpace = dSimpleSpaceCreate(nullptr);
    }
    void TearDown() override
    {
        // The space goes before the world, in reverse of their creation.
        dSpaceDestroy(mSpace);
        dWorldDestroy(mWorld);
    }

    dWorldID mWorld = nullptr;
    dSpaceID mSpace = nullptr;
};

// One triangle, handed to the library as the simulation would.
SmartPointer<Physics::TriMeshData> Triangle()
{
    SmartPointer<Physics::TriMeshData> data = new Physics::TriMeshData;
    data->GetVertices().Append(Vector3f(0.0f, 0.0f, 0.0f));
    data->GetVertices().Append(Vector3f(1.0f, 0.0f, 0.0f));
    data->GetVertices().Append(Vector3f(0.0f, 1.0f, 0.0f));
    for (int index : {0, 1, 2})
    {
        data->GetIndices().Append(index);
    }
    // Strides are three floats per vertex and three ints per triangle, so three vertices and three
    // indices make the one triangle counted later. The arrays belong to the wrapper that is
    // returned.
    dGeomTriMeshDataBuildSingle(data->GetHandle(), data->GetVertices().GetArray(), 3 * sizeof(float),
        data->GetVertices().GetQuantity(), data->GetIndices().GetArray(), data->GetIndices().GetQuantity(),
        3 * sizeof(int));
    return data;
}

}

TEST_F(PhysicsObjectsTest, EveryWrapperIsMadeByTypeNameWithoutLibraryObjects)
{
    for (const char* name : {"Physics.BaseObject", "Physics.Geometry", "Physics.GeomTriMesh", "Physics.Joint",
             "Physics.AMotorJoint", "Physics.ContactJoint", "Physics.TriMeshData", "Physics.Material"})
    {
        SmartPointer<Object> object = Object::New(name);
        ASSERT_NE(object.Get(), nullptr) << name;
        EXPECT_STREQ(object->GetType().GetName(), name);
        // Every geometry and joint made by name has a null handle, while TriMeshData already has
        // one.
        if (Physics::Geometry* geometry = DynamicCast<Physics::Geometry>(object.Get()))
        {
            EXPECT_EQ(geometry->GetHandle(), nullptr) << name;
        }
        if (Physics::Joint* joint = DynamicCast<Physics::Joint>(object.Get()))
        {
            EXPECT_EQ(joint->GetHandle(), nullptr) << name;
        }
        if (Physics::TriMeshData* data = DynamicCast<Physics::TriMeshData>(object.Get()))
        {
            EXPECT_NE(data->GetHandle(), nullptr) << "made at construction";
        }
    }
}

TEST_F(PhysicsObjectsTest, ATriangleMeshGeometryIsMadeInTheSpaceOnItsData)
{
    SmartPointer<Physics::TriMeshData> data = Triangle();
    SmartPointer<Physics::GeomTriMesh> geometry = new Physics::GeomTriMesh;
    geometry->SetData(data);
    // Create uses the data's handle, so the geom lands in mSpace with class dTriMeshClass and
    // reports one triangle.
    geometry->Create(mSpace);
    ASSERT_NE(geometry->GetHandle(), nullptr);
    EXPECT_EQ(dGeomGetClass(geometry->GetHandle()), dTriMeshClass);
    EXPECT_EQ(dGeomGetSpace(geometry->GetHandle()), mSpace);
    EXPECT_EQ(dGeomTriMeshGetTriMeshDataID(geometry->GetHandle()), data->GetHandle());
    EXPECT_EQ(dGeomTriMeshGetTriangleCount(geometry->GetHandle()), 1);

    // The simulation destroys the geometry, then the data goes with its wrapper.
    dGeomDestroy(geometry->GetHandle());
    data = nullptr;
}

TEST_F(PhysicsObjectsTest, ATriangleMeshGeometryWithoutDataKeepsANullHandle)
{
    SmartPointer<Physics::GeomTriMesh> geometry = new Physics::GeomTriMesh;
    // With no data Create makes no geom: the handle stays null and the space stays empty.
    geometry->Create(mSpace);
    EXPECT_EQ(geometry->GetHandle(), nullptr);
    EXPECT_EQ(dSpaceGetNumGeoms(mSpace), 0);
}

TEST_F(PhysicsObjectsTest, JointsAreMadeInTheWorldOfTheirKind)
{
    SmartPointer<Physics::AMotorJoint> motor = new Physics::AMotorJoint;
    motor->Create(mWorld);
    ASSERT_NE(motor->GetHandle(), nullptr);
    EXPECT_EQ(dJointGetType(motor->GetHandle()), dJointTypeAMotor);

    SmartPointer<Physics::ContactJoint> contact = new Physics::ContactJoint;
    // The contact data is filled in before Create.
    contact->GetContact().surface.mode = dContactBounce;
    contact->GetContact().surface.mu = 0.5;
    contact->GetContact().geom.depth = 0.01;
    contact->Create(mWorld);
    ASSERT_NE(contact->GetHandle(), nullptr);
    EXPECT_EQ(dJointGetType(contact->GetHandle()), dJointTypeContact);

    SmartPointer<Physics::Joint> plain = new Physics::Joint;
    // A plain Joint makes no library joint on Create.
    plain->Create(mWorld);
    EXPECT_EQ(plain->GetHandle(), nullptr);

    // Joints are destroyed by hand here, before TearDown destroys the world.
    dJointDestroy(motor->GetHandle());
    dJointDestroy(contact->GetHandle());
}

TEST_F(PhysicsObjectsTest, LoadedWrappersHaveNullHandlesUntilCreated)
{
    SmartPointer<Physics::AMotorJoint> motor = new Physics::AMotorJoint;
    motor->SetName("motor");
    motor->Create(mWorld);
    // Saving and loading keeps the name but not the handle, so the loaded copy must be created
    // again.
    SmartPointer<Object> loaded = TestSupport::LoadObject(TestSupport::SaveObject(motor));
    ASSERT_NE(DynamicCast<Physics::AMotorJoint>(loaded.Get()), nullptr);
    EXPECT_STREQ(loaded->GetName().GetText(), "motor");
    EXPECT_EQ(static_cast<Physics::AMotorJoint*>(loaded.Get())->GetHandle(), nullptr);
    // The original still owns a library joint, which is destroyed here.
    dJointDestroy(motor->GetHandle());

    SmartPointer<Physics::GeomTriMesh> geometry = new Physics::GeomTriMesh;
    loaded = TestSupport::LoadObject(TestSupport::SaveObject(geometry));
    ASSERT_NE(DynamicCast<Physics::GeomTriMesh>(loaded.Get()), nullptr);
    EXPECT_EQ(static_cast<Physics::GeomTriMesh*>(loaded.Get())->GetHandle(), nullptr);
}

TEST_F(PhysicsObjectsTest, AMaterialAnswersItsFixedSurface)
{
    SmartPointer<Object> loaded = TestSupport::LoadObject(TestSupport::SaveObject(new Physics::Material));
    Physics::Material* material = DynamicCast<Physics::Material>(loaded.Get());
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetBounce(), 0.0f);
    EXPECT_EQ(material->GetBounceVelocity(), 0.0f);
    // After a save and load the material answers a fixed friction of 0.3, with zero bounce, bounce
    // velocity and softness.
    EXPECT_EQ(material->GetFriction(), 0.3f);
    EXPECT_EQ(material->GetSoftness(), 0.0f);
    Vector3f direction(5.0f, 5.0f, 5.0f);
    // Starts at (5, 5, 5), so the call is seen to overwrite all three components with (0, 1, 0).
    material->GetFrictionDirection(direction);
    EXPECT_EQ(direction.x, 0.0f);
    EXPECT_EQ(direction.y, 1.0f);
    EXPECT_EQ(direction.z, 0.0f);
}

TEST(OdeLibraryTest, TheFirstWrapperOpensTheLibraryAndMainsTerminatorsCloseIt)
{
    // Runs in a new process because the library's open state is process-wide and the other tests'
    // fixture opens it. Here Main::Initialize leaves the library closed, making the first
    // TriMeshData opens it, and Main::Terminate closes it again.
    EXPECT_IN_FRESH_PROCESS({
        const TestSupport::TempDir directory;
        const TestSupport::CurrentDirectory current(directory.Path());
        Wm3::Main::Initialize();
        EXPECT_FALSE(Physics::OdeLibrary::IsOpen());
        {
            SmartPointer<Physics::TriMeshData> data = new Physics::TriMeshData;
            EXPECT_TRUE(Physics::OdeLibrary::IsOpen());
        }
        Wm3::Main::Terminate();
        EXPECT_FALSE(Physics::OdeLibrary::IsOpen());
    });
}

TEST_F(PhysicsObjectsTest, ATriangleMeshGeometryWhoseDataIsGoneMakesNothing)
{
    SmartPointer<Physics::GeomTriMesh> geometry = new Physics::GeomTriMesh;
    // The geometry does not keep its data alive. Once the pointer Triangle returned is released at
    // the end of the statement, GetData answers null and Create makes no geom.
    geometry->SetData(Triangle());
    EXPECT_EQ(geometry->GetData(), nullptr);
    geometry->Create(mSpace);
    EXPECT_EQ(geometry->GetHandle(), nullptr);
    EXPECT_EQ(dSpaceGetNumGeoms(mSpace), 0);
}
