/*
 * Checks the input event classes: their factories and defaults, their place in the RTTI hierarchy,
 * how a key event holds, replaces and copies its mouse event, what an object file keeps of a key
 * event, and how an event sees its source. Key and mouse events are made through the RTTI factory,
 * after InitializeEngineClasses, and are held in SmartPointers. The tests read reference counts
 * through those pointers, so every extra holder of an event shows up in the expected counts.
 */
#include "system/input/KeyEvent.h"

#include "EngineClasses.h"
#include "foundation/objectfile/Stream.h"
#include "foundation/object/SmartPointer.h"
#include "support/SavedObjects.h"
#include "system/input/Event.h"
#include "system/input/MouseEvent.h"

#include <gtest/gtest.h>

using Wm3::KeyEvent;
using Wm3::MouseEvent;
using Wm3::Object;
using Wm3::SmartPointer;

namespace
{

// The key event is made through the RTTI factory rather than constructed directly, so it starts
// with the defaults the factory gives.
SmartPointer<KeyEvent> NewKeyEvent()
{
    return static_cast<KeyEvent*>(Object::CreateFromRtti(KeyEvent::ClassType()));
}

SmartPointer<MouseEvent> NewMouseEvent(float x, float y)
{
    // The SmartPointer takes the first reference. The position is set afterwards on the event it
    // holds.
    SmartPointer<MouseEvent> mouse(static_cast<MouseEvent*>(Object::CreateFromRtti(MouseEvent::ClassType())));
    mouse->SetPosition(x, y);
    return mouse;
}

}

TEST(EventTest, FactoriesMakeEventsWithTheirDefaults)
{
    InitializeEngineClasses();
    const SmartPointer<KeyEvent> key = NewKeyEvent();
    ASSERT_NE(key.Get(), nullptr);
    EXPECT_EQ(key->GetDevice(), -1);
    EXPECT_EQ(key->GetKey(), 58);
    EXPECT_EQ(key->GetCharacter(), 0xFFFF);
    EXPECT_FALSE(key->IsPressed());
    EXPECT_EQ(key->GetMouse(), nullptr);
    EXPECT_EQ(key->GetSource(), nullptr);
    EXPECT_EQ(key->GetCode(), 0);

    // Creation by registered name works for the concrete mouse event.
    const SmartPointer<Object> mouse(Object::New("Wm3.MouseEvent"));
    ASSERT_NE(mouse.Get(), nullptr);
    EXPECT_EQ(static_cast<MouseEvent*>(mouse.Get())->GetX(), 0.0f);
    // The base Event is not creatable by name, so New returns null for it.
    EXPECT_EQ(Object::New("Wm3.Event"), nullptr);
}

TEST(EventTest, EventsAreNotKindsOfObjectForTypeQueries)
{
    EXPECT_TRUE(KeyEvent::ClassType().IsDerivedFrom(Wm3::Event::ClassType()));
    EXPECT_TRUE(MouseEvent::ClassType().IsDerivedFrom(Wm3::RttiObject::ClassType()));
    // Events derive from RttiObject but not from Object. Object-only type queries therefore fail
    // for them.
    EXPECT_FALSE(KeyEvent::ClassType().IsDerivedFrom(Object::ClassType()));
    EXPECT_FALSE(Wm3::Event::ClassType().IsDerivedFrom(Object::ClassType()));
}

TEST(EventTest, SettingAKeyEventCountsItsMouseEventOnce)
{
    InitializeEngineClasses();
    const SmartPointer<KeyEvent> key = NewKeyEvent();
    const SmartPointer<MouseEvent> first = NewMouseEvent(0.25f, 0.5f);
    key->Set(0, 39, u' ', true, first);
    // Two references: the test's pointer and the key event's.
    EXPECT_EQ(first->GetReferences(), 2);
    key->Set(0, 39, u' ', false, first);
    // Setting the same mouse event again must not add a reference. The count stays at two.
    EXPECT_EQ(first->GetReferences(), 2);
    EXPECT_FALSE(key->IsPressed());

    const SmartPointer<MouseEvent> second = NewMouseEvent(1.0f, 1.0f);
    key->Set(1, 19, 0, true, second);
    // Replacing the mouse event releases the old one, so its count drops back to the test's single
    // reference.
    EXPECT_EQ(first->GetReferences(), 1);
    EXPECT_EQ(second->GetReferences(), 2);
    EXPECT_EQ(key->GetDevice(), 1);
    EXPECT_EQ(key->GetKey(), 19);
    EXPECT_EQ(key->GetCharacter(), 0);
}

TEST(EventTest, ACopiedKeyEventHasAMouseEventOfItsOwn)
{
    InitializeEngineClasses();
    const SmartPointer<KeyEvent> source = NewKeyEvent();
    source->Set(1, 21, u'x', true, NewMouseEvent(0.25f, 0.75f));
    const SmartPointer<KeyEvent> copy = NewKeyEvent();
    copy->CopyFrom(*source);
    EXPECT_EQ(copy->GetDevice(), 1);
    EXPECT_EQ(copy->GetKey(), 21);
    EXPECT_EQ(copy->GetCharacter(), u'x');
    EXPECT_TRUE(copy->IsPressed());
    ASSERT_NE(copy->GetMouse(), nullptr);
    // CopyFrom gives the copy its own mouse event with the same position instead of sharing the
    // source's. Moving the source's mouse event afterwards leaves the copy at 0.25.
    EXPECT_NE(copy->GetMouse(), source->GetMouse());
    EXPECT_EQ(copy->GetMouse()->GetX(), 0.25f);
    EXPECT_EQ(copy->GetMouse()->GetY(), 0.75f);
    source->GetMouse()->SetPosition(0.0f, 0.0f);
    EXPECT_EQ(copy->GetMouse()->GetX(), 0.25f);

    // Copying onto itself keeps the position.
    copy->CopyFrom(*copy);
    ASSERT_NE(copy->GetMouse(), nullptr);
    EXPECT_EQ(copy->GetMouse()->GetY(), 0.75f);
}

TEST(EventTest, CopyingAKeyEventWithoutMouseEventGivesNone)
{
    InitializeEngineClasses();
    const SmartPointer<KeyEvent> source = NewKeyEvent();
    // A null mouse event is accepted and stored as none.
    source->Set(0, 16, 27, true, nullptr);
    const SmartPointer<KeyEvent> copy = NewKeyEvent();
    copy->Set(0, 0, 0, false, NewMouseEvent(0.5f, 0.5f));
    copy->CopyFrom(*source);
    EXPECT_EQ(copy->GetKey(), 16);
    // Copying from a key event without a mouse event drops the mouse event the copy held before.
    EXPECT_EQ(copy->GetMouse(), nullptr);
}

TEST(EventTest, ObjectFilesHoldOnlyTheObjectPart)
{
    InitializeEngineClasses();
    const SmartPointer<KeyEvent> key = NewKeyEvent();
    key->SetName("pressed");
    key->Set(0, 39, u' ', true, NewMouseEvent(0.5f, 0.5f));
    // The saved bytes come from the test support's SaveObject. Loading them back needs both Load
    // and Link before the object can be read.
    const std::vector<char> bytes = TestSupport::SaveObject(key);
    ASSERT_FALSE(bytes.empty());

    Wm3::Stream stream;
    ASSERT_TRUE(stream.Load(bytes.data(), static_cast<int>(bytes.size())));
    ASSERT_TRUE(stream.Link(nullptr));
    ASSERT_EQ(stream.GetObjectQuantity(), 1);
    const KeyEvent* loaded = Wm3::DynamicCast<KeyEvent>(stream.GetObjectAt(0));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetName(), Wm3::String("pressed"));
    // Only the Object part survives a save and load. The name comes back, but the key state
    // reverts to the factory defaults, and the mouse event is gone.
    EXPECT_EQ(loaded->GetKey(), 58);
    EXPECT_FALSE(loaded->IsPressed());
    EXPECT_EQ(loaded->GetMouse(), nullptr);
}

TEST(EventTest, AnEventsSourceReadsNullOnceGone)
{
    SmartPointer<Object> source(new Object);
    const SmartPointer<Wm3::Event> event(new Wm3::Event(source, 3));
    EXPECT_EQ(event->GetSource(), source.Get());
    // The event does not keep its source alive. Once the last SmartPointer to the source is
    // released, GetSource reads null, while the code is kept.
    source = nullptr;
    EXPECT_EQ(event->GetSource(), nullptr);
    EXPECT_EQ(event->GetCode(), 3);
}
