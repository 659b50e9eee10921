#include "game/GameClasses.h"

#include "foundation/object/Rtti.h"
#include "scene/camera/PerspectiveCamera.h"

#include "GameTest.h"

#include <gtest/gtest.h>

using namespace Wm3;

namespace
{

class GameControllersTest : public GameTest::ClassesTest
{
};

}

// Every controller class of the scene graph, the effects and the game objects
// (this suite links them all), given an object that goes while the controller
// stays: the controller's link reads null, and its update, viewer update and
// pre-draw step leave the freed object alone.
TEST_F(GameControllersTest, EveryControllerLeavesAnObjectThatIsGoneAlone)
{
    const SmartPointer<Camera> camera(new PerspectiveCamera);
    int controllers = 0;
    for (const Rtti* type = Rtti::GetFirstRtti(); type; type = Rtti::GetNextRtti())
    {
        const SmartPointer<Object> made(type->IsDerivedFrom(Controller::ClassType()) ? Object::CreateFromRtti(*type)
                                                                                     : nullptr);
        auto* controller = DynamicCast<Controller>(made.Get());
        if (!controller)
        {
            continue;
        }
        SCOPED_TRACE(type->GetName());
        ++controllers;
        {
            // Not attached: the object does not hold its controller. A camera: the
            // replay camera's controller takes nothing else (and the ad controller
            // only a mesh, whose effect it holds instead).
            const SmartPointer<Camera> object(new PerspectiveCamera);
            controller->SetObject(object);
        }
        EXPECT_EQ(controller->GetObject(), nullptr);
        controller->Update(1.0);
        controller->Update(2.0);
        controller->UpdateForViewer(camera);
        controller->PrepareForDraw(camera);
        EXPECT_EQ(controller->GetObject(), nullptr);
    }
    // Of the scene graph, the effects and the game objects.
    EXPECT_GE(controllers, 21);
}
