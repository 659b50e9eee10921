/*
 * Tests attribute collections and the other attribute kinds through stream saving and loading.
 * Expected byte layouts are built with ByteWriter and compared with SaveObject output, and
 * LoadAndLink reads them back so values, reachability by name and a second save can be checked.
 * Further tests cover owning collections with mixed element kinds and typed references resolved by
 * their saved hash. The last test covers attributes that outlive the object they were taken from.
 */
#include "foundation/reflection/AttributeCollection.h"

#include "foundation/encoding/Crc32.h"
#include "foundation/reflection/AttributeArray.h"
#include "foundation/reflection/AttributeDoubleLinkedList.h"
#include "foundation/reflection/AttributeHashTable.h"
#include "foundation/reflection/AttributeInt.h"
#include "foundation/reflection/AttributeObject.h"
#include "foundation/reflection/AttributeSet.h"
#include "foundation/reflection/AttributeSetSorted.h"
#include "foundation/reflection/AttributeString.h"
#include "foundation/reflection/ClassAttributeDeclaration.h"

#include "StreamTestClasses.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

using namespace StreamTestClasses;
using namespace Wm3;
using TestSupport::LogCapture;
using testing::ElementsAre;

namespace
{

using AttributeCollectionTest = StreamTest;

// A small object with one value of every kind.
SmartPointer<Everything> SmallEverything()
{
    // Each collection gets exactly one element, which keeps the hand-built byte layout in the
    // first test short.
    SmartPointer<Everything> object(new Everything);
    object->SetName("e");
    object->mInt = 1;
    object->mFloat = 0.5f;
    object->mDouble = 0.25;
    object->mBool = true;
    object->mString = "s";
    object->mWide = u"w\u00e9";
    object->mArray.Append(7);
    object->mTable.Insert(String("k"), 3);
    object->mSet.Insert(9);
    object->mSortedSet.Insert(String("x"));
    object->mList.Append(1.5f);
    object->mVector2 = Vector2f(1.0f, 2.0f);
    object->mVector3 = Vector3f(1.0f, 2.0f, 3.0f);
    object->mQuaternion = Quaternionf(1.0f, 0.0f, 0.0f, 0.0f);
    object->mMatrix = Matrix3f::Identity();
    return object;
}

// CRC32 over the given bytes, used to build the hash field that the stream writes after the class
// name.
std::uint32_t Crc(const Bytes& bytes)
{
    return Crc32::GetShared().Compute(bytes.data(), static_cast<int>(bytes.size()));
}

// Adds an instance attribute of the requested kind to the object and returns it with its kind's
// type, ready for elements to be appended.
template <class Kind>
Kind* CollectionInstance(Object& object, const char* name)
{
    object.AddInstanceAttribute(name, Kind::ClassType());
    return static_cast<Kind*>(object.GetAttribute(name).Get());
}

}

TEST_F(AttributeCollectionTest, AnObjectWithEveryKindSavesToTheseBytes)
{
    // The order of these kinds must match Everything's attribute declarations. Each one is written
    // with its index i, and the next test pairs index i with FindOwnClassAttribute(i).
    const char* kinds[] = {"Wm3.AttributeInt", "Wm3.AttributeFloat", "Wm3.AttributeDouble", "Wm3.AttributeBool",
        "Wm3.AttributeString", "Wm3.AttributeWstring", "Wm3.AttributeObject", "Wm3.AttributeArray",
        "Wm3.AttributeHashTable", "Wm3.AttributeSet", "Wm3.AttributeSetSorted", "Wm3.AttributeDoubleLinkedList",
        "Wm3.AttributeVector2f", "Wm3.AttributeVector3f", "Wm3.AttributeQuaternionf", "Wm3.AttributeMatrix3f"};
    ByteWriter definitions;
    // The definitions block: a count of one class, the class name, and its 16 attribute records.
    definitions.Int(1).Text("Wm3.TestEverything").Int(16);
    for (int i = 0; i < 16; ++i)
    {
        definitions.Text(kinds[i]).Int(i).Byte(2);
    }
    const Bytes before = ByteWriter()
                             .Text("Wm3.TestEverything")
                             .Get();
    const Bytes name = ByteWriter().Text("e").Get();
    const Bytes valuesBeforeObject = ByteWriter()
                                         .Int(1)
                                         .Float(0.5f)
                                         .Double(0.25)
                                         .Byte(1)
                                         .Text("s")
                                         .Text("w\xC3\xA9")
                                         .Get();
    const Bytes valuesAfterObject = ByteWriter()
                                        .Byte(0).Int(1).Text("Wm3.AttributeInt").Int(7)
                                        .Byte(0).Int(1).Text("Wm3.AttributeString").Text("Wm3.AttributeInt").Text("k").Int(3)
                                        .Byte(0).Int(1).Text("Wm3.AttributeInt").Int(9)
                                        .Byte(0).Int(1).Text("Wm3.AttributeString").Text("x")
                                        .Byte(0).Int(1).Text("Wm3.AttributeFloat").Float(1.5f)
                                        .Float(1).Float(2)
                                        .Float(1).Float(2).Float(3)
                                        .Float(0).Float(0).Float(0).Float(1)
                                        .Float(1).Float(0).Float(0).Float(0).Float(1).Float(0).Float(0).Float(0).Float(1)
                                        .Int(0)
                                        .Get();
    // The hash leaves out both pointers: the object's own and the null reference.
    const std::uint32_t hash = Crc(ByteWriter().Raw(before).Raw(name).Raw(valuesBeforeObject)
                                       .Raw(valuesAfterObject).Get());
    // Layout: header, two zero ints, class definitions, "Top Level", the class name, the hash, the
    // object's name, the plain values, a zero in the object reference's place, then the
    // collections and fixed-size values, and a closing zero.
    const Bytes expected = ByteWriter()
                               .Header()
                               .Int(0)
                               .Int(0)
                               .Raw(definitions.Get())
                               .Text("Top Level")
                               .Raw(before)
                               .Int(static_cast<std::int32_t>(hash))
                               .Raw(name)
                               .Raw(valuesBeforeObject)
                               .Int(0)
                               .Raw(valuesAfterObject)
                               .Get();
    SmartPointer<Everything> object = SmallEverything();
    EXPECT_EQ(SaveObject(object), expected);

    Stream stream;
    // Loading the expected bytes and saving the result must reproduce them exactly, so every kind
    // both reads and writes this layout.
    ASSERT_TRUE(LoadAndLink(stream, expected));
    EXPECT_EQ(SaveObject(stream.GetObjectAt(0)), expected);
}

TEST_F(AttributeCollectionTest, EveryKindRoundTripsAndIsReachableByName)
{
    SmartPointer<Everything> object = SmallEverything();
    SmartPointer<Object> target(new Object);
    target->SetName("target");
    object->mObject = target;
    // A second element in each collection checks that loading keeps more than the first entry.
    object->mArray.Append(-1);
    object->mTable.Insert(String("long key"), 4);
    object->mSet.Insert(10);
    object->mSortedSet.Insert(String("y"));
    object->mList.Append(2.5f);

    Stream stream;
    ASSERT_TRUE(LoadAndLink(stream, SaveObject(object)));
    auto* loaded = DynamicCast<Everything>(stream.GetObjectAt(0));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->mInt, 1);
    EXPECT_EQ(loaded->mFloat, 0.5f);
    EXPECT_EQ(loaded->mDouble, 0.25);
    EXPECT_TRUE(loaded->mBool);
    EXPECT_STREQ(loaded->mString.GetText(), "s");
    EXPECT_EQ(loaded->mWide, u"w\u00e9");
    ASSERT_NE(loaded->mObject.Get(), nullptr);
    EXPECT_STREQ(loaded->mObject->GetName().GetText(), "target");
    ASSERT_EQ(loaded->mArray.GetQuantity(), 2);
    EXPECT_EQ(loaded->mArray[1], -1);
    ASSERT_EQ(loaded->mTable.GetQuantity(), 2);
    EXPECT_EQ(*loaded->mTable.Find(String("long key")), 4);
    ASSERT_EQ(loaded->mSet.GetQuantity(), 2) << "a loaded set holds what was saved";
    EXPECT_EQ(loaded->mSet[1], 10);
    ASSERT_EQ(loaded->mSortedSet.GetQuantity(), 2);
    EXPECT_STREQ(loaded->mSortedSet[1].GetText(), "y");
    ASSERT_EQ(loaded->mList.GetQuantity(), 2);
    EXPECT_EQ(loaded->mList.GetTail()->mValue, 2.5f);
    EXPECT_EQ(loaded->mQuaternion.w, 1.0f);
    EXPECT_EQ(loaded->mMatrix(2, 2), 1.0f);

    const char* names[] = {"Int", "Float", "Double", "Bool", "String", "Wide", "Object", "Array", "Table", "Set",
        "SortedSet", "List", "Vector2", "Vector3", "Quaternion", "Matrix"};
    for (int i = 0; i < 16; ++i)
    {
        SmartPointer<Attribute> attribute = loaded->GetAttribute(names[i]);
        ASSERT_NE(attribute.Get(), nullptr) << names[i];
        // The attribute found by each name has the type of the class's own attribute with the same
        // index, so the name list and the declaration order line up.
        EXPECT_EQ(&attribute->GetType(), Everything::ClassType().FindOwnClassAttribute(i)->GetValueType());
    }
    EXPECT_EQ(static_cast<AttributeCollection*>(loaded->GetAttribute("Table").Get())->GetQuantity(), 2);
    EXPECT_STREQ(static_cast<AttributeCollection*>(loaded->GetAttribute("Set").Get())->GetElementTypeName(),
        "Wm3.AttributeInt");
}

TEST_F(AttributeCollectionTest, TypedCollectionsSaveTheirElementClass)
{
    SmartPointer<Everything> object(new Everything);
    SmartPointer<Attribute> array = object->GetAttribute("Array");
    EXPECT_EQ(array->GetValueSize(), 25) << "bool, count, \"Wm3.AttributeInt\"";
    SmartPointer<Attribute> set = object->GetAttribute("Set");
    EXPECT_STREQ(static_cast<AttributeCollection*>(set.Get())->GetElementTypeName(), "Wm3.AttributeInt");

    object->mArray.Append(1);
    object->mArray.Append(2);
    object->mArray.Append(3);
    Bytes bytes = SaveObject(object);
    // A one-element object is loaded in its own stream first. The three-element bytes still load
    // as 3, so an earlier load's count does not carry over.
    SmartPointer<Everything> shorter(new Everything);
    shorter->mArray.Append(5);
    {
        Stream stream;
        ASSERT_TRUE(LoadAndLink(stream, SaveObject(shorter)));
        EXPECT_EQ(static_cast<Everything*>(stream.GetObjectAt(0))->mArray.GetQuantity(), 1);
    }
    Stream stream;
    ASSERT_TRUE(LoadAndLink(stream, bytes));
    EXPECT_EQ(static_cast<Everything*>(stream.GetObjectAt(0))->mArray.GetQuantity(), 3);
}

TEST_F(AttributeCollectionTest, OwningCollectionsHoldElementsOfAnyKind)
{
    SmartPointer<Object> object(new Object);
    SmartPointer<Object> target(new Object);
    target->SetName("target");

    auto* array = CollectionInstance<AttributeArray>(*object, "array");
    SmartPointer<AttributeInt> number(new AttributeInt);
    number->Set(5);
    SmartPointer<AttributeObject> reference(new AttributeObject);
    reference->Set(target.Get());
    // An owning array can hold elements of different kinds, here an int and an object reference.
    array->GetOwnedElements().Append(number.Get());
    array->GetOwnedElements().Append(reference.Get());

    auto* set = CollectionInstance<AttributeSet>(*object, "set");
    SmartPointer<AttributeString> text(new AttributeString);
    text->Set("in a set");
    set->GetOwnedElements().Insert(text.Get());

    auto* list = CollectionInstance<AttributeDoubleLinkedList>(*object, "list");
    // inner has no storage of its own until AllocateValue is called, and it is created with new
    // and handed to the list.
    auto* inner = new AttributeArray;
    inner->AllocateValue();
    inner->GetOwnedElements().Append(number.Get());
    list->GetOwnedElements().Append(inner);

    auto* table = CollectionInstance<AttributeHashTable>(*object, "table");
    // The table's key and value are the same attribute objects already placed in the set and the
    // array.
    table->AddOwnedEntry(text, reference);

    const Bytes bytes = SaveObject(object);
    // The array's value: owning, two elements, each its type text and value.
    const Bytes arrayValue = ByteWriter().Byte(1).Int(2).Text("int").Int(5).Text("Object").Get();
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), arrayValue.begin(), arrayValue.end()), bytes.end());

    Stream stream;
    ASSERT_TRUE(LoadAndLink(stream, bytes));
    ASSERT_EQ(stream.GetObjectQuantity(), 1);
    Object* loaded = stream.GetObjectAt(0);
    // All four collections added as instance attributes come back on the loaded object.
    ASSERT_EQ(loaded->GetInstanceAttributeQuantity(), 4);

    auto* loadedArray = static_cast<AttributeArray*>(loaded->GetAttribute("array").Get());
    ASSERT_EQ(loadedArray->GetQuantity(), 2);
    EXPECT_EQ(static_cast<AttributeInt*>(loadedArray->GetElementAttribute(0).Get())->Get(), 5);
    auto* loadedReference = static_cast<AttributeObject*>(loadedArray->GetElementAttribute(1).Get());
    ASSERT_NE(loadedReference->Get().Get(), nullptr);
    EXPECT_STREQ(loadedReference->Get()->GetName().GetText(), "target");

    auto* loadedSet = static_cast<AttributeSet*>(loaded->GetAttribute("set").Get());
    ASSERT_EQ(loadedSet->GetQuantity(), 1) << "sets come back filled";
    EXPECT_STREQ(static_cast<AttributeString*>(loadedSet->GetElementAttribute(0).Get())->Get().GetText(), "in a set");

    auto* loadedList = static_cast<AttributeDoubleLinkedList*>(loaded->GetAttribute("list").Get());
    ASSERT_EQ(loadedList->GetQuantity(), 1);
    auto* loadedInner = static_cast<AttributeArray*>(loadedList->GetOwnedElements().GetHead()->mValue.Get());
    ASSERT_EQ(loadedInner->GetQuantity(), 1);

    auto* loadedTable = static_cast<AttributeHashTable*>(loaded->GetAttribute("table").Get());
    ASSERT_EQ(loadedTable->GetQuantity(), 1);
    EXPECT_STREQ(static_cast<AttributeString*>(loadedTable->GetOwnedKey(0))->Get().GetText(), "in a set");
    // The table's value and the array's second element resolve to the same loaded target object.
    EXPECT_EQ(static_cast<AttributeObject*>(loadedTable->GetOwnedValue(0))->Get().Get(), loadedReference->Get().Get());

    // A second save of the loaded object must equal the first, including owned elements and nested
    // lists.
    EXPECT_EQ(SaveObject(loaded), bytes);
}

TEST_F(AttributeCollectionTest, TypedReferencesLinkToCountedObjectsOrNull)
{
    // Three references saved in a typed list: a, an unknown hash and b.
    const Bytes bytes = ByteWriter()
                            .Header()
                            .Int(0)
                            .Int(0)
                            .Int(1)
                            .Text("Wm3.TestReferences").Int(1).Text("Wm3.AttributeDoubleLinkedList").Int(0).Byte(2)
                            .Text("Wm3.Object").Int(11).Text("a").Int(0)
                            .Text("Wm3.Object").Int(12).Text("b").Int(0)
                            .Text("Top Level")
                            .Text("Wm3.TestReferences").Int(13).Text("r")
                            .Byte(0).Int(3).Text("Wm3.AttributeObject").Int(11).Int(99).Int(12)
                            .Int(0)
                            .Get();
    Stream stream;
    ASSERT_TRUE(LoadAndLink(stream, bytes));
    auto* references = DynamicCast<References>(stream.GetObjectAt(0));
    ASSERT_NE(references, nullptr);
    ASSERT_EQ(references->mList.GetQuantity(), 3);
    auto* node = references->mList.GetHead();
    ASSERT_NE(node->mValue.Get(), nullptr);
    EXPECT_STREQ(node->mValue->GetName().GetText(), "a");
    // a is held twice, once by the list and once by the stream that loaded it.
    EXPECT_EQ(node->mValue->GetReferences(), 2) << "the list's and the stream's";
    // Hash 99 matches no saved object, so the middle entry links to null.
    EXPECT_EQ(node->mNext->mValue.Get(), nullptr);
    ASSERT_NE(node->mNext->mNext->mValue.Get(), nullptr);
    EXPECT_STREQ(node->mNext->mNext->mValue->GetName().GetText(), "b");

    // Saved again: the same three entries, the unknown one as null.
    const Bytes saved = SaveObject(references);
    const Bytes tail = ByteWriter().Byte(0).Int(3).Text("Wm3.AttributeObject").Get();
    auto at = std::search(saved.begin(), saved.end(), tail.begin(), tail.end());
    ASSERT_NE(at, saved.end());
    // Just after the list's header come the three entries. Skipping a's four-byte entry lands on
    // the middle one, which is saved as 0.
    EXPECT_EQ(ReadInt(saved, static_cast<std::size_t>(at - saved.begin()) + tail.size() + 4), 0);
}

TEST_F(AttributeCollectionTest, NestedArraysAreReachedThroughTheirInterface)
{
    Array<Array<int>> nested(0, 1);
    Array<int> inner(0, 1);
    inner.Append(4);
    inner.Append(5);
    nested.Append(inner);
    SmartPointer<AttributeArray> outer(new AttributeArray);
    // BindValue lets the outer attribute see the nested array directly, and its element kind comes
    // out as another AttributeArray.
    outer->SetValuePointer(AttributeArray::BindValue(nested));
    EXPECT_STREQ(outer->GetElementTypeName(), "Wm3.AttributeArray");
    // Element 0 is exposed as an AttributeArray over the inner array, so its values 4 and 5 can be
    // read through the same interface.
    SmartPointer<Attribute> element = outer->GetElementAttribute(0);
    ASSERT_NE(element.Get(), nullptr);
    auto* elementArray = static_cast<AttributeArray*>(element.Get());
    EXPECT_EQ(elementArray->GetQuantity(), 2);
    EXPECT_EQ(static_cast<AttributeInt*>(elementArray->GetElementAttribute(1).Get())->Get(), 5);
    EXPECT_EQ(outer->GetValueSize(), 5 + 22 + (5 + 20 + 8)) << "the outer and the inner typed array";
}

TEST_F(AttributeCollectionTest, AnAttributeKeptPastItsObjectNeitherReadsNorWritesIt)
{
    // Every kind, as GetAttribute and the script bridge hand it out: once the object
    // is gone the attribute reads as a new one of its kind, and writes change nothing.
    SmartPointer<Everything> source = SmallEverything();
    // A non-null source object means the Object kind's CopyValue below has a real reference to try
    // to copy.
    source->mObject = new Object;
    const char* names[] = {"Int", "Float", "Double", "Bool", "String", "Wide", "Object", "Array", "Table", "Set",
        "SortedSet", "List", "Vector2", "Vector3", "Quaternion", "Matrix"};
    for (const char* name : names)
    {
        SCOPED_TRACE(name);
        SmartPointer<Attribute> kept;
        SmartPointer<Attribute> element;
        {
            SmartPointer<Everything> object = SmallEverything();
            kept = object->GetAttribute(name);
            ASSERT_NE(kept.Get(), nullptr);
            if (auto* array = DynamicCast<AttributeArray>(kept.Get()))
            {
                element = array->GetElementAttribute(0);
                ASSERT_NE(element.Get(), nullptr);
            }
            if (auto* set = DynamicCast<AttributeSet>(kept.Get()))
            {
                element = set->GetElementAttribute(0);
                ASSERT_NE(element.Get(), nullptr);
            }
        }
        // A newly created attribute of the same type serves as the baseline the orphaned one must
        // match.
        SmartPointer<Attribute> fresh(static_cast<Attribute*>(Object::CreateFromRtti(kept->GetType())));
        ASSERT_NE(fresh.Get(), nullptr);
        // Once its object is gone, the kept attribute reports the size of an empty attribute, and
        // any collection reports zero elements.
        EXPECT_EQ(kept->GetValueSize(), fresh->GetValueSize());
        if (auto* collection = DynamicCast<AttributeCollection>(kept.Get()))
        {
            EXPECT_EQ(collection->GetQuantity(), 0);
        }
        // Only fixed-size kinds are given a copy, and after copying the kept attribute must still
        // equal the fresh one, so the copy changed nothing.
        if (!kept->IsVariableSize())
        {
            kept->CopyValue(*source->GetAttribute(name));
            EXPECT_TRUE(kept->Equals(*fresh));
        }
        // The elements: the array's and the set's ints, the sorted set's text.
        if (auto* number = DynamicCast<AttributeInt>(element.Get()))
        {
            number->Set(5);
            EXPECT_EQ(number->Get(), 0);
        }
        else if (auto* text = DynamicCast<AttributeString>(element.Get()))
        {
            text->Set(String("z"));
            EXPECT_EQ(text->Get(), String());
        }
        else
        {
            // Kinds other than the array and the set left element unset in the loop above, so it
            // must still be null.
            EXPECT_EQ(element.Get(), nullptr);
        }
    }

    SmartPointer<Attribute> count;
    SmartPointer<Attribute> target;
    {
        SmartPointer<Everything> object = SmallEverything();
        count = object->GetAttribute("Int");
        target = object->GetAttribute("Object");
    }
    // Writing 12 through the orphaned int attribute is dropped, and it still reads 0.
    auto* number = static_cast<AttributeInt*>(count.Get());
    number->Set(12);
    EXPECT_EQ(number->Get(), 0);
    auto* reference = static_cast<AttributeObject*>(target.Get());
    const int references = source->mObject->GetReferences();
    // Setting a reference on an orphaned attribute stores nothing and leaves the target's
    // reference count unchanged.
    reference->Set(source->mObject);
    EXPECT_EQ(reference->Get().Get(), nullptr);
    EXPECT_EQ(source->mObject->GetReferences(), references) << "no reference is taken";
}
