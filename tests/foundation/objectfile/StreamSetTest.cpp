/*
 * Tests how a StreamSet sorts objects into named Streams and resolves references between them.
 * Roots go into the stream named at construction. CollectExternalReferences then follows each
 * Pointing object's target and stream name, adding one stream per new name in the order met.
 * FindObject and FindObjects look an object up by stream name and object name. A saved root stream
 * is loaded into a separate Stream, and Link resolves its external references through the set;
 * when the named stream lacks the object, the link fails and logs one line.
 */
#include "foundation/objectfile/StreamSet.h"

#include "foundation/objectfile/Stream.h"

#include "StreamTestClasses.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using namespace StreamTestClasses;
using TestSupport::LogCapture;
using testing::ElementsAre;
using Wm3::Object;
using Wm3::SmartPointer;
using Wm3::Stream;
using Wm3::StreamSet;
using Wm3::String;

namespace
{

using StreamSetTest = StreamTest;

// Builds a named Pointing whose mOther targets other and whose mOtherStream names the stream that
// target should belong to; the returned SmartPointer keeps it alive.
SmartPointer<Pointing> MakePointing(const char* name, Object* other, const char* otherStream)
{
    SmartPointer<Pointing> pointing(new Pointing);
    pointing->SetName(name);
    pointing->mOther = other;
    pointing->mOtherStream = otherStream;
    return pointing;
}

}

TEST_F(StreamSetTest, ExternalReferencesGoToTheStreamsTheyNameInTheOrderMet)
{
    SmartPointer<Object> last(new Object);
    last->SetName("last");
    SmartPointer<Pointing> b = MakePointing("b", last, "C");
    SmartPointer<Pointing> a = MakePointing("a", b.Get(), "B");
    SmartPointer<Pointing> root = MakePointing("root", a.Get(), "A");
    SmartPointer<Pointing> again = MakePointing("again", a.Get(), "A");

    // The name given here is the root stream's, which stays stream 0 ahead of every stream
    // collected later.
    StreamSet set(String("ROOT"));
    EXPECT_STREQ(set.GetRootName().GetText(), "ROOT");
    EXPECT_TRUE(set.InsertRoot(root));
    EXPECT_TRUE(set.InsertRoot(again));
    // Walks out from the roots: root names A for a, a names B for b, and b names C for last, so
    // the streams come out as ROOT, A, B, C; again's reference to a in A adds nothing new.
    EXPECT_TRUE(set.CollectExternalReferences());

    ASSERT_EQ(set.GetStreamQuantity(), 4);
    const char* names[] = {"ROOT", "A", "B", "C"};
    Object* objects[] = {root, a, b, last};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_STREQ(set.GetStreamName(i).GetText(), names[i]);
        Stream* stream = set.GetStream(String(names[i]));
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(stream->GetObjectAt(0), objects[i]) << names[i];
    }
    // Both roots sit in ROOT, while a, reached from both root and again, enters stream A once.
    EXPECT_EQ(set.GetStream(String("ROOT"))->GetObjectQuantity(), 2);
    EXPECT_EQ(set.GetStream(String("A"))->GetObjectQuantity(), 1) << "a referenced twice is inserted once";
    EXPECT_EQ(set.GetStream(String("D")), nullptr);

    EXPECT_EQ(set.FindObject(String("B"), String("b")), b.Get());
    // The lookup matches object names exactly; "B" is only the stream's name, and the object in it
    // is "b".
    EXPECT_EQ(set.FindObject(String("B"), String("B")), nullptr) << "names compare exactly";
    // last lives in stream C, so stream B, which holds only b, does not find it.
    EXPECT_EQ(set.FindObject(String("B"), String("last")), nullptr) << "only top-level objects";
    EXPECT_EQ(set.FindObject(String("X"), String("b")), nullptr);
}

TEST_F(StreamSetTest, ASavedRootStreamLinksItsExternalReferencesThroughTheSet)
{
    SmartPointer<Object> shared(new Object);
    shared->SetName("shared");
    SmartPointer<Pointing> root = MakePointing("root", shared, "library");
    StreamSet set(String("ROOT"));
    set.InsertRoot(root);
    set.CollectExternalReferences();
    char* buffer = nullptr;
    int size = 0;
    // The buffer Save hands back is copied into bytes and then released with std::free.
    ASSERT_TRUE(set.GetStream(String("ROOT"))->Save(buffer, size));
    const Bytes bytes(buffer, buffer + size);
    std::free(buffer);
    // Bytes 33 to 36 hold the external reference count, after the 29-byte header and the 4-byte
    // flag.
    EXPECT_EQ(ReadInt(bytes, 33), 1) << "one external reference";

    Stream loaded;
    ASSERT_TRUE(loaded.Load(bytes.data(), size));
    // Link looks the saved reference up in the set by stream name and object name, so the loaded
    // copy points at the set's own shared object and not at a new one.
    ASSERT_TRUE(loaded.Link(&set));
    auto* copy = static_cast<Pointing*>(loaded.GetObjectAt(0));
    EXPECT_EQ(copy->mOther.Get(), shared.Get()) << "the very object of the library stream";
    String streamName;
    Object* resolved = nullptr;
    // After linking, GetExtRef reports the saved stream name and the object the reference resolved
    // to.
    loaded.GetExtRef(0, streamName, resolved);
    EXPECT_STREQ(streamName.GetText(), "library");
    EXPECT_EQ(resolved, shared.Get());

    // A set whose stream of that name lacks the object: the link fails, and the
    // half-linked stream is destroyed safely.
    StreamSet other(String("ROOT"));
    SmartPointer<Pointing> unrelated = MakePointing("unrelated", nullptr, "");
    // The set's "library" stream holds only "unrelated", so the saved reference to 'shared' has
    // nothing to resolve to.
    SmartPointer<Pointing> holder = MakePointing("holder", unrelated, "library");
    other.InsertRoot(holder);
    other.CollectExternalReferences();
    LogCapture capture;
    {
        Stream failing;
        ASSERT_TRUE(failing.Load(bytes.data(), size));
        // The stream is destroyed at the closing brace with its link only partly done, and the
        // capture still holds just the one Link message.
        EXPECT_FALSE(failing.Link(&other));
    }
    EXPECT_THAT(capture.Messages(), ElementsAre("|Stream::Link: no object 'shared' in stream 'library'"));
}

TEST_F(StreamSetTest, ACopyRefersToTheObjectsOfTheOtherStreams)
{
    SmartPointer<Object> shared(new Object);
    shared->SetName("shared");
    SmartPointer<Holder> inner(new Holder);
    inner->SetName("inner");
    inner->mCount = 9;
    SmartPointer<Holder> outer(new Holder);
    outer->SetName("outer");
    outer->mTarget = inner.Get();
    SmartPointer<Pointing> root = MakePointing("root", shared, "library");
    inner->mTarget = root.Get();

    // Copy duplicates outer and, through its references, inner and root, but the copied root still
    // points at shared instead of a duplicate of it.
    SmartPointer<Object> copy = outer->Copy();
    ASSERT_NE(copy.Get(), nullptr);
    ASSERT_NE(copy.Get(), outer.Get());
    auto* copiedInner = Wm3::DynamicCast<Holder>(static_cast<Holder*>(copy.Get())->mTarget.Get());
    ASSERT_NE(copiedInner, nullptr);
    EXPECT_NE(copiedInner, inner.Get());
    EXPECT_EQ(copiedInner->mCount, 9);
    auto* copiedRoot = Wm3::DynamicCast<Pointing>(copiedInner->mTarget.Get());
    ASSERT_NE(copiedRoot, nullptr);
    EXPECT_NE(copiedRoot, root.Get());
    EXPECT_EQ(copiedRoot->mOther.Get(), shared.Get());
    // The original and the copy each hold one reference, so copying left no extra reference on
    // outer.
    EXPECT_EQ(outer->GetReferences(), 1);
    EXPECT_EQ(copy->GetReferences(), 1);
}

TEST_F(StreamSetTest, ARepeatedExternalReferenceHashKeepsTheFirstNames)
{
    // Two external references share hash 7, one as ("first", "one") and one as ("second", "two");
    // the single Pointing object, hash 9 and named "p", points at 7.
    const Bytes bytes = ByteWriter()
                            .Header()
                            .Int(0)
                            .Int(2)
                            .Int(7).Text("first").Text("one")
                            .Int(7).Text("second").Text("two")
                            .Int(0)
                            .Text("Top Level")
                            .Text("Wm3.TestPointing").Int(9).Text("p").Int(7).Int(0)
                            .Get();
    SmartPointer<Object> one(new Object);
    one->SetName("one");
    // Only a stream named "first" exists, and it holds "one", so the link can only succeed if the
    // repeated hash keeps the first entry's names.
    StreamSet set("first");
    set.InsertRoot(one);

    Stream stream;
    ASSERT_TRUE(stream.Load(bytes.data(), static_cast<int>(bytes.size())));
    // Both entries are still counted, but each reports the stream name of the first entry saved
    // with hash 7.
    ASSERT_EQ(stream.GetExtRefQuantity(), 2);
    for (int i = 0; i < 2; ++i)
    {
        String streamName;
        Object* object = nullptr;
        stream.GetExtRef(i, streamName, object);
        EXPECT_STREQ(streamName.GetText(), "first") << i;
    }
    // The set holds no stream "second": linking by the second names would fail.
    ASSERT_TRUE(stream.Link(&set));
    auto* pointing = Wm3::DynamicCast<Pointing>(stream.GetObjectAt(0));
    ASSERT_NE(pointing, nullptr);
    EXPECT_EQ(pointing->mOther.Get(), one.Get());
    pointing->mOther = nullptr;
}

TEST_F(StreamSetTest, NamesAreFoundAsTheFirstTopLevelObjectOfTheirStream)
{
    SmartPointer<Object> first(new Object);
    first->SetName("a");
    SmartPointer<Object> other(new Object);
    other->SetName("b");
    SmartPointer<Object> second(new Object);
    second->SetName("a");
    StreamSet set("root");
    set.InsertRoot(first);
    set.InsertRoot(other);
    set.InsertRoot(second);

    // Each pair is a stream name and an object name; the results come back one per pair, in
    // request order, with null for a miss.
    const std::vector<Object*> found =
        set.FindObjects({{"root", "a"}, {"root", "b"}, {"root", "c"}, {"none", "a"}, {"root", "a"}, {"root", "A"}});
    // Two objects are named "a" and both "a" requests return the first one inserted; "A" misses
    // because names compare exactly, and "none" names no stream.
    EXPECT_EQ(found, (std::vector<Object*>{first.Get(), other.Get(), nullptr, nullptr, first.Get(), nullptr}));
    EXPECT_EQ(set.FindObject("root", "a"), first.Get());
    EXPECT_EQ(set.FindObject("root", "c"), nullptr);
    EXPECT_EQ(set.FindObject("none", "b"), nullptr);
    // A name is looked up as the objects carry it when asked.
    second->SetName("c");
    // After the rename, second answers for "c", so the lookup reads each object's current name.
    EXPECT_EQ(set.FindObject("root", "c"), second.Get());
}
