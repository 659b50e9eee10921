/*
 * Checks inside EXPECT_IN_FRESH_PROCESS that, once InitializeEngine succeeds, every class name in
 * the list can be created through Wm3::Object::New and reports that same name from its type
 * information; the engine is terminated afterwards.
 */
#include "Mipforge/EngineClasses.h"

#include "foundation/object/Object.h"
#include "foundation/object/Rtti.h"
#include "foundation/object/SmartPointer.h"
#include "support/FreshProcess.h"
#include "system/Engine.h"

#include <gtest/gtest.h>

TEST(EngineClassesTest, EngineStartInstallsAFactoryForEveryLoadableClass)
{
    EXPECT_IN_FRESH_PROCESS({
        ASSERT_TRUE(Wm3::InitializeEngine());
        for (const char* name : {"Wm3.Object", "Wm3.SceneObject", "Wm3.AttributeInt", "Wm3.AttributeWstring",
                 "Wm3.AttributeSetSorted", "Wm3.AttributeMatrix3f", "Wm3.Image", "Wm3.FileImageDefinition",
                 "Wm3.SlicedImageDefinition", "Wm3.SlicedFileImageDefinition", "Wm3.MouseEvent", "Wm3.KeyEvent",
                 "Wm3.KeyEventStream", "Wm3.SimManager", "Wm3::Race.MatchData", "Physics.ContactJoint",
                 "Wm3.TrackConfig", "Wm3.RotationAdController", "Sound.Channel3d", "Sound.SoundEmitter",
                 "Wm3.Texture", "Wm3.Node", "Wm3.TriMesh", "Wm3.PerspectiveCamera", "Wm3.FogState"})
        {
            const Wm3::SmartPointer<Wm3::Object> object(Wm3::Object::New(name));
            // A null object fails the assertion, ends the loop at once and prints the name that
            // produced no object.
            ASSERT_NE(object.Get(), nullptr) << name;
            // A factory registered under one name but building a different class shows up here as
            // a name mismatch.
            EXPECT_STREQ(object->GetType().GetName(), name);
        }
        Wm3::TerminateEngine();
    });
}
