/*
 * Builds the list of generated object files used by the integration benchmarks. Cases returns
 * named writers, and each fills a Writer with one stream, shaped as its comment describes and
 * sized to about a requested byte target. Most cases write a header and an object start, use Room
 * to turn the bytes left into an item count, write that count, and then write the items. Id yields
 * ids that share one bucket, Repeat appends whole records until the writer reports full, and
 * SharedArray covers the array types that differ only in element size.
 */
#include "ObjectFileCases.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ObjectFileCases
{

namespace
{

// Ids that a table of 128 or 1024 buckets indexed by the id would chain in one.
std::uint32_t Id(std::uint32_t k)
{
    // Multiples of 4096, e.g. Id(0) = 4096 and Id(1) = 8192, so each is 0 modulo both 128 and
    // 1024. 0 itself comes out only when the 32-bit shift wraps at k + 1 = 2^20, so cases can
    // write 0 where they link nothing.
    return (k + 1) << 12;
}

// The largest count of items of the size that fits the bytes left.
std::int64_t Room(const Writer& writer, std::size_t target, std::size_t itemBytes, std::size_t reserve = 64)
{
    // reserve keeps 64 bytes back for whatever follows the items. E.g. with target 1000 and size
    // 200, used is 264, so 4-byte items get (1000 - 264) / 4 = 184; at or past the target the
    // count is 0, never negative.
    const std::size_t used = writer.Size() + reserve;
    return used >= target ? 0 : static_cast<std::int64_t>((target - used) / itemBytes);
}

// Writes records until the file is full: record(writer, k) writes record k.
void Repeat(Writer& writer, std::size_t target, std::size_t recordBytes,
    const std::function<void(Writer&, std::uint32_t)>& record)
{
    // A record is written only while writer.Full(recordBytes) is false; target is not read here.
    for (std::uint32_t k = 0; !writer.Full(recordBytes); ++k)
    {
        record(writer, k);
    }
    (void)target;
}

// A typed shared array: quantity elements of the given size, all zero bytes.
void SharedArray(Writer& writer, std::size_t target, const char* type, int elementSize)
{
    writer.Header().EmptyTables().Scene(type, Id(0), true);
    const std::int64_t quantity = Room(writer, target, static_cast<std::size_t>(elementSize));
    // Room takes the element size as the item size, so quantity zero-filled elements of
    // elementSize bytes fill the file; quantity is written twice ahead of them.
    writer.Int(quantity).Int(quantity);
    writer.Bytes().insert(writer.Bytes().end(), static_cast<std::size_t>(quantity * elementSize), '\0');
    writer.Int(1).End();
}

}


std::vector<Case> Cases()
{
    std::vector<Case> cases;
    // Each case is a name and a function that takes the writer and the byte target; cases come
    // back in the order they are added here.
    auto add = [&cases](const std::string& name, std::function<void(Writer&, std::size_t)> write) {
        cases.push_back({name, std::move(write)});
    };

    // The stream's own tables: objects whose hashes share a bucket, all top level.
    add("Stream: objects", [](Writer& w, std::size_t target) {
        w.Header().EmptyTables();
        // Records keep coming until Full(64) holds, so the object count follows the target rather
        // than a fixed number.
        Repeat(w, target, 64, [](Writer& w, std::uint32_t k) { w.Object("Wm3.Object", Id(k), true).End(); });
    });
    add("Stream: external references", [](Writer& w, std::size_t target) {
        w.Header();
        // Remembers where the placeholder count goes so that Patch can write the real n once the
        // loop knows how many references fit.
        const std::size_t count = w.Size();
        w.Int(0);
        std::int64_t n = 0;
        for (; !w.Full(64); ++n)
        {
            w.Int(Id(static_cast<std::uint32_t>(n))).Text("s").Text("o");
        }
        w.Patch(count, n);
        w.Int(0).Object("Wm3.Object", Id(0), true).End();
        (void)target;
    });
    // Class names of one length, each with one definition; the objects of one of
    // them look theirs up among all.
    add("Stream: class definitions", [](Writer& w, std::size_t target) {
        w.Header().Int(0);
        const std::size_t count = w.Size();
        w.Int(0);
        std::int64_t n = 0;
        // Definitions fill only up to target / 2, which leaves the second half for objects. The
        // 8-digit zero-padded names keep every class name 12 characters long while n stays below
        // 10^8.
        for (; !w.Full(target / 2); ++n)
        {
            char name[32];
            std::snprintf(name, sizeof(name), "Wm3.%08lld", static_cast<long long>(n));
            w.Text(name).Int(1).Text("Wm3.AttributeInt").Int(0).Byte(2);
        }
        w.Patch(count, n);
        Repeat(w, target, 64, [](Writer& w, std::uint32_t k) { w.Object("Wm3.Object", Id(k)).End(); });
    });
    add("Stream: attribute definitions", [](Writer& w, std::size_t target) {
        w.Header().Int(0).Int(1).Text("Wm3.Unknown");
        const std::size_t count = w.Size();
        w.Int(0);
        std::int64_t n = 0;
        for (; !w.Full(64); ++n)
        {
            // The index n makes every definition distinct; the next case differs only in the class
            // it names.
            w.Text("Wm3.AttributeInt").Int(n).Byte(2);
        }
        w.Patch(count, n);
        w.Object("Wm3.Object", Id(0), true).End();
        (void)target;
    });
    // Lines in the log: definitions of an unknown attribute class, values that
    // no declaration takes, children that would close a cycle.
    add("Stream: unknown attribute classes", [](Writer& w, std::size_t target) {
        w.Header().Int(0).Int(1).Text("Wm3.Unknown");
        const std::size_t count = w.Size();
        w.Int(0);
        std::int64_t n = 0;
        for (; !w.Full(64); ++n)
        {
            // Wm3.X in place of Wm3.AttributeInt; everything else matches the case above.
            w.Text("Wm3.X").Int(n).Byte(2);
        }
        w.Patch(count, n);
        w.Object("Wm3.Object", Id(0), true).End();
        (void)target;
    });
    add("Stream: values without declaration", [](Writer& w, std::size_t target) {
        w.Header().Int(0).Int(1).Text("Wm3.Object").Int(1).Text("Wm3.AttributeBool").Int(99).Byte(2);
        // Every object writes Byte(1) right after its start, and Repeat checks Full in 64-byte
        // records.
        Repeat(w, target, 64, [](Writer& w, std::uint32_t k) { w.Object("Wm3.Object", Id(k)).Byte(1).End(); });
    });
    add("Node: children that close a cycle", [](Writer& w, std::size_t target) {
        w.Header().EmptyTables().Spatial("Wm3.Node", Id(0), true);
        const std::int64_t n = Room(w, target, 4);
        // Each of the n child ids is Id(0), the node's own id, and each takes 4 bytes, which is
        // the item size given to Room.
        w.Int(n).Int(1).Int(n);
        for (std::int64_t i = 0; i < n; ++i)
        {
            w.Int(Id(0));
        }
        w.End();
    });
    add("Object: instance attributes", [](Writer& w, std::size_t target) {
        w.Header().EmptyTables().Object("Wm3.Object", Id(0), true);
        const std::int64_t n = Room(w, target, 29);
        w.Int(n);
        for (std::int64_t i = 0; i < n; ++i)
        {
            char name[32];
            // Zero-padded 8-digit names are distinct and all of one length, e.g. i = 42 gives
            // 00000042.
            std::snprintf(name, sizeof(name), "%08lld", static_cast<long long>(i));
            w.Text(name).Text("Wm3.AttributeInt").Int(i);
        }
    });
    add("AttributeArray (owning)", [](Writer& w, std::size_t target) {
        w.Header().EmptyTables().Object("Wm3.Object", Id(0), true).Int(1).Text("a").Text("Wm3.AttributeArray");
        // 11 bytes per element for the "int" tag and its Int. The set and list below use the same
        // layout, and the hash table uses 22 for two tags and two Ints.
        const std::int64_t n = Room(w, target, 11);
        w.Byte(1).Int(n);
        for (std::int64_t i = 0; i < n; ++i)
        {
            w.Text("int").Int(i);
        }
    });
    add("AttributeSet (owning)", [](Writer& w, std::size_t target) {
        w.Header().EmptyTables().Object("Wm3.Object", Id(0), true).Int(1).Text("s").Text("Wm3.AttributeSet");
        const std::int64_t n = Room(w, target, 11);
        w.Byte(1).Int(n);
        for (std::int64_t i = 0; i < n; ++i)
        {
            w.Text("int").Int(i);
        }
    });
    add("AttributeDoubleLinkedList (owning)", [](Writer& w, std::size_t target) {
        w.Header().EmptyTables().Object("Wm3.Object", Id(0), true).Int(1).Text("l");
        w.Text("Wm3.AttributeDoubleLinkedList");
        const std::int64_t n = Room(w, target, 11);
        w.Byte(1).Int(n);
        for (std::int64_t i = 0; i < n; ++i)
        {
            w.Text("int").Int(i);
        }
    });
    add("AttributeHashTable (owning)", [](Writer& w, std::size_t target) {
        w.Header().EmptyTables().Object("Wm3.Object", Id(0), true).Int(1).Text("h").Text("Wm3.AttributeHashTable");
        const std::int64_t n = Room(w, target, 22);
        w.Byte(1).Int(n);
        for (std::int64_t i = 0; i < n; ++i)
        {
            w.Text("int").Text("int").Int(i).Int(i);
        }
    });
    add("SceneObject: controllers", [](Writer& w, std::size_t target) {
        w.Header().EmptyTables().Object("Wm3.SceneObject", Id(0), true);
        const std::int64_t n = Room(w, target, 4);
        w.Int(n);
        for (std::int64_t i = 0; i < n; ++i)
        {
            // Ids cycle through Id(0) to Id(999), so with more than 1000 controllers each id
            // repeats.
            w.Int(Id(static_cast<std::uint32_t>(i % 1000)));
        }
        w.End();
    });

    const struct
    {
        const char* mType;
        int mSize;
    } arrays[] = {{"Wm3.IntArray", 4}, {"Wm3.FloatArray", 4}, {"Wm3.DoubleArray", 8}, {"Wm3.Vector2fArray", 8},
        {"Wm3.Vector2dArray", 16}, {"Wm3.Vector3fArray", 12}, {"Wm3.Vector3dArray", 24}, {"Wm3.Vector4fArray", 16},
        {"Wm3.Vector4dArray", 32}, {"Wm3.ColorRGBArray", 12}, {"Wm3.ColorRGBAArray", 16}, {"Wm3.Matrix2fArray", 16},
        {"Wm3.Matrix2dArray", 32}, {"Wm3.Matrix3fArray", 36}, {"Wm3.Matrix3dArray", 72}, {"Wm3.Matrix4fArray", 64},
        {"Wm3.Matrix4dArray", 128}, {"Wm3.QuaternionfArray", 16}, {"Wm3.QuaterniondArray", 32},
        {"Wm3.Plane3fArray", 16}, {"Wm3.Plane3dArray", 32}};
    // The case name is the type without its 4-character prefix, e.g. Wm3.IntArray gives IntArray.
    // The lambda copies the pointer to a string literal, which lasts for the whole program, so the
    // case stays valid after the loop.
    for (const auto& array : arrays)
    {
        const char* type = array.mType;
        const int size = array.mSize;
        add(type + 4, [type, size](Writer& w, std::size_t target) { SharedArray(w, target, type, size); });
    }

    // Control points with knots out of order, a small segment length: every
    // sample searches the knots.
    for (const bool single : {true, false})
    {
        add(single ? "SegmentedCurvef" : "SegmentedCurved", [single](Writer& w, std::size_t target) {
            // real is the byte size of one coordinate, 4 for float or 8 for double, and value
            // writes in that width.
            const int real = single ? 4 : 8;
            auto value = [&w, single](double x) {
                single ? w.Float(static_cast<float>(x)) : w.Double(x);
            };
            w.Header().EmptyTables().Object(single ? "Wm3.SegmentedCurvef" : "Wm3.SegmentedCurved", Id(0), true);
            value(0.001);
            // Room counts 4 reals per point: three coordinates each, plus nearly one knot per
            // point, since n - 2 knots follow the points.
            const std::int64_t n = Room(w, target, static_cast<std::size_t>(4 * real));
            w.Int(n).Int(3).Byte(0).Byte(1).Byte(0);
            for (std::int64_t i = 0; i < n; ++i)
            {
                value(static_cast<double>(i));
                value(static_cast<double>(i % 7));
                value(0.0);
            }
            for (std::int64_t i = 0; i < n - 2; ++i)
            {
                // Knots are i / n for i up to n - 3, e.g. n = 5 gives 0, 0.2 and 0.4.
                value(static_cast<double>(i) / static_cast<double>(n));
            }
            w.End();
        });
    }

    // Many small curves, each sampled to the most samples a curve may have.
    add("SegmentedCurvef: many curves", [](Writer& w, std::size_t target) {
        w.Header().EmptyTables();
        Repeat(w, target, 128, [](Writer& w, std::uint32_t k) {
            // Only the first curve, k = 0, passes true; each curve has 4 points of 3 floats, 12
            // floats in all.
            w.Object("Wm3.SegmentedCurvef", Id(k), k == 0).Float(0.0001f).Int(4).Int(3).Byte(0).Byte(1).Byte(1);
            for (int i = 0; i < 12; ++i)
            {
                w.Float(static_cast<float>(i % 3));
            }
            w.Float(0.0f).Float(0.0f).End();
        });
    });
    add("KeyEventStream", [](Writer& w, std::size_t target) {
        w.Header().EmptyTables().Object("Wm3.KeyEventStream", Id(0), true);
        // Room counts 24 bytes per event while each event writes 12 (three Ints), which leaves
        // about half the space for entries. E.g. with 24,000 bytes left, 1,000 events take 12,000,
        // and entries at 9 bytes each then get about 1,330.
        const std::int64_t events = Room(w, target, 24) ;
        w.Int(events);
        for (std::int64_t i = 0; i < events; ++i)
        {
            w.Int(1).Int(i).Int(0);
        }
        const std::int64_t entries = Room(w, target, 9);
        w.Int(entries);
        for (std::int64_t i = 0; i < entries; ++i)
        {
            w.Int(1).Int(1).Byte(0);
        }
        w.End();
    });

    add("VertexDeclaration", [](Writer& w, std::size_t target) {
        w.Header().EmptyTables().Object("Wm3.VertexDeclaration", Id(0), true);
        const std::int64_t n = Room(w, target, 8);
        w.Int(n);
        // Keys in descending order: every pair an exchange sort compares is swapped.
        for (std::int64_t i = 0; i < n; ++i)
        {
            const std::int64_t k = n - 1 - i;
            // k is split in mixed radix 12, 11, 16 and 4, which gives 8448 distinct keys before
            // they repeat; e.g. k = 2113 gives bytes 1, 0, 0, 1. Four bytes plus an Int make the 8
            // bytes given to Room.
            w.Byte(static_cast<int>(k % 12)).Byte(static_cast<int>(k / 12 % 11)).Byte(static_cast<int>(k / 132 % 16));
            w.Byte(static_cast<int>(k / 2112 % 4)).Int(0);
        }
        w.End();
    });
    add("MemoryVertexBuffer", [](Writer& w, std::size_t target) {
        w.Header().EmptyTables().Object("Wm3.MemoryVertexBuffer", Id(0), true).Int(0).Int(0).Int(0).Byte(0);
        const std::int64_t n = Room(w, target, 4);
        w.Int(n);
        for (std::int64_t i = 0; i < n; ++i)
        {
            w.Int(0);
        }
        w.End();
    });

    // Chains of 1024 nodes (as deep as a load keeps), each node the only child of
    // the next record's node: every node links a child whose whole subtree is
    // linked already.
    add("Node", [](Writer& w, std::size_t target) {
        w.Header().EmptyTables();
        Repeat(w, target, 256, [](Writer& w, std::uint32_t k) {
            // Record k writes node Id(k + 1) with child Id(k), which is the node of record k - 1.
            // Every 1024th record, e.g. record 1024, writes child 0 and starts a new chain.
            const std::uint32_t child = k % 1024 == 0 ? 0 : Id(k);
            w.Spatial("Wm3.Node", Id(k + 1), false).Int(2).Int(1).Int(2).Int(child).Int(0).End();
        });
        (void)target;
    });
    add("Node: children", [](Writer& w, std::size_t target) {
        w.Header().EmptyTables();
        for (std::uint32_t k = 0; k < 1000; ++k)
        {
            // Writes 1000 nodes, Id(1) to Id(1000), ahead of the root Id(0).
            w.Spatial("Wm3.Node", Id(k + 1)).Int(0).Int(1).Int(0).End();
        }
        w.Spatial("Wm3.Node", Id(0), true);
        const std::int64_t n = Room(w, target, 4);
        w.Int(n).Int(1).Int(n);
        for (std::int64_t i = 0; i < n; ++i)
        {
            // Children cycle through those 1000 ids as i % 1000 + 1, so each is listed about n /
            // 1000 times.
            w.Int(Id(static_cast<std::uint32_t>(i % 1000 + 1)));
        }
        w.End();
    });
    add("Spatial: states and lights", [](Writer& w, std::size_t target) {
        w.Header().EmptyTables();
        w.Scene("Wm3.Node", Id(0), true).Identity().Identity().Byte(0).Byte(0).Byte(0).Int(0);
        // 12 bytes per index covers one id in each of the three lists below, so all three lists of
        // n fit together.
        const std::int64_t n = Room(w, target, 12) ;
        for (int list = 0; list < 3; ++list)
        {
            w.Int(n);
            for (std::int64_t i = 0; i < n; ++i)
            {
                w.Int(Id(static_cast<std::uint32_t>(i)));
            }
        }
        w.Int(0).Int(0).Int(1).Int(0).End();
    });
    add("DlodNode: ranges", [](Writer& w, std::size_t target) {
        w.Header().EmptyTables().Spatial("Wm3.DlodNode", Id(0), true).Int(0).Int(1).Int(0).Int(-1);
        w.Float(0).Float(0).Float(0).Float(0);
        // 8 bytes per range covers the two float lists of n; the second list is the first shifted
        // by one, i + 1 against i.
        const std::int64_t n = Room(w, target, 8);
        w.Int(n).Int(n).Int(n);
        for (std::int64_t i = 0; i < n; ++i)
        {
            w.Float(static_cast<float>(i));
        }
        w.Int(n);
        for (std::int64_t i = 0; i < n; ++i)
        {
            w.Float(static_cast<float>(i + 1));
        }
        w.Int(0).End();
    });

    // Cells and slices that all share one column.
    add("GridCulling", [](Writer& w, std::size_t target) {
        w.Header().EmptyTables().Scene("Wm3.GridCulling", Id(0), true).Int(10).Int(10).Int(0).Int(128);
        // 68 bytes per cell: two Ints and 15 floats (8 + 60); every cell writes 0 first.
        const std::int64_t n = Room(w, target, 68);
        w.Int(n);
        for (std::int64_t i = 0; i < n; ++i)
        {
            w.Int(0).Int(i);
            for (float value : {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f})
            {
                w.Float(value);
            }
        }
        w.Int(3).Int(0).Byte(0).Int(0).End();
    });
    // Shared by the two sliced meshes: 76 bytes per slice for two Ints, 15 floats and two more
    // Ints (16 + 60). Each case lambda gets its own copy.
    auto slices = [](Writer& w, std::size_t target) {
        const std::int64_t n = Room(w, target, 76);
        w.Int(n);
        for (std::int64_t i = 0; i < n; ++i)
        {
            w.Int(0).Int(i);
            for (float value : {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f})
            {
                w.Float(value);
            }
            w.Int(1).Int(0);
        }
    };
    add("SlicedMesh", [slices](Writer& w, std::size_t target) {
        w.Header().EmptyTables().Spatial("Wm3.SlicedMesh", Id(0), true).Int(0).Int(0).Int(0).Int(0);
        w.Int(16).Int(0);
        slices(w, target);
        w.Int(0).End();
    });
    add("LSlicedMesh", [slices](Writer& w, std::size_t target) {
        w.Header().EmptyTables().Spatial("Wm3.LSlicedMesh", Id(0), true).Int(0).Int(0).Int(0).Int(0).Int(0);
        slices(w, target);
        w.Int(0).End();
    });
    add("LMesh: lockable effects", [](Writer& w, std::size_t target) {
        w.Header().EmptyTables().Spatial("Wm3.LMesh", Id(0), true).Int(0).Int(0).Int(0).Int(0);
        const std::int64_t n = Room(w, target, 4);
        w.Int(n);
        for (std::int64_t i = 0; i < n; ++i)
        {
            w.Int(Id(static_cast<std::uint32_t>(i)));
        }
        w.End();
    });
    add("Effect: textures", [](Writer& w, std::size_t target) {
        w.Header().EmptyTables().Scene("Wm3.Effect", Id(0), true).Int(0).Int(0);
        const std::int64_t n = Room(w, target, 8);
        for (int list = 0; list < 2; ++list)
        {
            w.Int(n);
            for (std::int64_t i = 0; i < n; ++i)
            {
                w.Int(Id(static_cast<std::uint32_t>(i)));
            }
        }
        w.End();
    });
    add("LockableEffect", [](Writer& w, std::size_t target) {
        w.Header().EmptyTables().Scene("Wm3.LockableEffect", Id(0), true).Int(0);
        // 68 bytes per entry: an id, 15 floats and an Int (4 + 60 + 4).
        const std::int64_t n = Room(w, target, 68);
        w.Int(n);
        for (std::int64_t i = 0; i < n; ++i)
        {
            w.Int(Id(static_cast<std::uint32_t>(i)));
            for (int v = 0; v < 15; ++v)
            {
                w.Float(0.0f);
            }
            w.Int(1);
        }
        w.End();
    });
    add("PixelShader: constants", [](Writer& w, std::size_t target) {
        w.Header().EmptyTables().Scene("Wm3.PixelShader", Id(0), true).Int(0);
        const std::int64_t n = Room(w, target, 4);
        w.Int(n);
        for (std::int64_t i = 0; i < n; ++i)
        {
            w.Int(Id(static_cast<std::uint32_t>(i)));
        }
        w.End();
    });
    add("ShaderConstant", [](Writer& w, std::size_t target) {
        w.Header().EmptyTables().Scene("Wm3.ShaderConstant", Id(0), true).Int(0).Int(0).Int(0);
        // 16 bytes per constant for 4 floats each, so 4n floats follow.
        const std::int64_t n = Room(w, target, 16);
        w.Int(n);
        for (std::int64_t i = 0; i < 4 * n; ++i)
        {
            w.Float(0.5f);
        }
        w.End();
    });
    add("ScreenPolygon", [](Writer& w, std::size_t target) {
        w.Header().EmptyTables().Scene("Wm3.ScreenPolygon", Id(0), true);
        // 8 bytes per vertex for two floats, hence 2n floats.
        const std::int64_t n = Room(w, target, 8);
        w.Int(n);
        for (std::int64_t i = 0; i < 2 * n; ++i)
        {
            w.Float(0.5f);
        }
        w.Byte(0).End();
    });
    for (const bool single : {true, false})
    {
        add(single ? "CompressedSolidBspTreef" : "CompressedSolidBspTreed", [single](Writer& w, std::size_t target) {
            const int real = single ? 4 : 8;
            w.Header().EmptyTables();
            w.Object(single ? "Wm3.CompressedSolidBspTreef" : "Wm3.CompressedSolidBspTreed", Id(0), true);
            // 4 reals plus two Ints per node. E.g. n = 3 writes the children 1, 2 and -1, a chain
            // that ends in -1.
            const std::int64_t n = Room(w, target, static_cast<std::size_t>(4 * real + 8));
            w.Int(n);
            // A chain: each node's first child is the next.
            for (std::int64_t i = 0; i < n; ++i)
            {
                for (int c = 0; c < 4; ++c)
                {
                    single ? w.Float(c == 1 ? 1.0f : 0.0f) : w.Double(c == 1 ? 1.0 : 0.0);
                }
                w.Int(i + 1 < n ? i + 1 : -1).Int(-2);
            }
            w.End();
        });
    }
    add("DecalMesh", [](Writer& w, std::size_t target) {
        w.Header().EmptyTables().Spatial("Wm3.DecalMesh", Id(0), true).Int(0).Int(0).Int(0).Int(0).Int(8);
        const std::int64_t n = Room(w, target, 4);
        w.Int(n).Int(0).Int(0).Int(0);
        for (std::int64_t i = 0; i < n; ++i)
        {
            w.Int(Id(static_cast<std::uint32_t>(i)));
        }
        w.End();
    });
    add("ShadowMeshController", [](Writer& w, std::size_t target) {
        w.Header().EmptyTables().Controller("Wm3.ShadowMeshController", Id(0), true).Int(0);
        const std::int64_t n = Room(w, target, 4);
        w.Int(n);
        for (std::int64_t i = 0; i < n; ++i)
        {
            w.Int(Id(static_cast<std::uint32_t>(i)));
        }
        w.Int(0).End();
    });
    add("LShadowMeshController", [](Writer& w, std::size_t target) {
        w.Header().EmptyTables().Controller("Wm3.LShadowMeshController", Id(0), true).Int(0);
        const std::int64_t n = Room(w, target, 4);
        w.Int(n);
        for (std::int64_t i = 0; i < n; ++i)
        {
            w.Int(Id(static_cast<std::uint32_t>(i)));
        }
        w.Int(0).Float(1.0f).Float(2.0f).End();
    });
    add("PlanarReflectionEffect", [](Writer& w, std::size_t target) {
        w.Header().EmptyTables().Scene("Wm3.PlanarReflectionEffect", Id(0), true).Int(0).Int(0).Int(0).Int(0);
        // 8 bytes per entry: n floats followed by n ids.
        const std::int64_t n = Room(w, target, 8);
        w.Int(n);
        for (std::int64_t i = 0; i < n; ++i)
        {
            w.Float(0.5f);
        }
        for (std::int64_t i = 0; i < n; ++i)
        {
            w.Int(Id(static_cast<std::uint32_t>(i)));
        }
        w.End();
    });
    add("PlanarShadowEffect", [](Writer& w, std::size_t target) {
        w.Header().EmptyTables().Scene("Wm3.PlanarShadowEffect", Id(0), true).Int(0).Int(0).Int(0).Int(0);
        // 24 bytes per entry: 4n floats (16 bytes) and 2n ids (8 bytes).
        const std::int64_t n = Room(w, target, 24);
        w.Int(n);
        for (std::int64_t i = 0; i < 4 * n; ++i)
        {
            w.Float(0.5f);
        }
        for (std::int64_t i = 0; i < 2 * n; ++i)
        {
            w.Int(Id(static_cast<std::uint32_t>(i)));
        }
        w.End();
    });

    add("Animation", [](Writer& w, std::size_t target) {
        w.Header().EmptyTables().Scene("Wm3.Animation", Id(0), true).Text("");
        // 8 bytes per entry covers n ids followed by n zero Ints.
        const std::int64_t n = Room(w, target, 8);
        w.Int(n).Double(1.0);
        for (std::int64_t i = 0; i < n; ++i)
        {
            w.Int(Id(static_cast<std::uint32_t>(i)));
        }
        for (std::int64_t i = 0; i < n; ++i)
        {
            w.Int(0);
        }
        w.End();
    });
    add("AnimationTrack", [](Writer& w, std::size_t target) {
        w.Header().EmptyTables().Scene("Wm3.AnimationTrack", Id(0), true);
        // 36 bytes per key: one double and seven floats (8 + 28).
        const std::int64_t n = Room(w, target, 36);
        w.Int(n);
        for (std::int64_t i = 0; i < n; ++i)
        {
            w.Double(static_cast<double>(i)).Float(1.0f).Float(0).Float(0).Float(0).Float(0).Float(0).Float(0);
        }
        w.End();
    });
    add("Mixer", [](Writer& w, std::size_t target) {
        w.Header().EmptyTables().Scene("Wm3.Mixer", Id(0), true);
        const std::int64_t n = Room(w, target, 8);
        // Two lists of n make 2n ids of 4 bytes each, which is the 8 per n given to Room.
        w.Int(n).Int(n);
        for (std::int64_t i = 0; i < 2 * n; ++i)
        {
            w.Int(Id(static_cast<std::uint32_t>(i)));
        }
        w.End();
    });
    add("SkinningData", [](Writer& w, std::size_t target) {
        w.Header().EmptyTables().Scene("Wm3.SkinningData", Id(0), true);
        // Bones may use only up to target / 2. Each bone is an id and 16 floats (68 bytes), set to
        // 1 at indices 0, 5, 10 and 15, the diagonal of a 4 x 4 matrix.
        const std::int64_t bones = Room(w, target / 2, 68);
        w.Int(bones);
        for (std::int64_t i = 0; i < bones; ++i)
        {
            w.Int(Id(static_cast<std::uint32_t>(i)));
            for (int v = 0; v < 16; ++v)
            {
                w.Float(v % 5 == 0 ? 1.0f : 0.0f);
            }
        }
        // Vertices fill the rest at 16 bytes each (two Ints and a double). i % bones spreads them
        // over the bones, and bones is taken as 1 when none fit, so the modulo never divides by
        // zero.
        const std::int64_t vertices = Room(w, target, 16);
        w.Int(vertices);
        for (std::int64_t i = 0; i < vertices; ++i)
        {
            w.Int(1).Int(i % (bones > 0 ? bones : 1)).Double(1.0);
        }
        w.Int(0).Int(0).End();
    });
    add("IKController", [](Writer& w, std::size_t target) {
        w.Header().EmptyTables().Controller("Wm3.IKController", Id(0), true);
        const std::int64_t n = Room(w, target, 8);
        w.Int(n).Int(n).Int(1).Byte(0);
        for (std::int64_t i = 0; i < 2 * n; ++i)
        {
            w.Int(Id(static_cast<std::uint32_t>(i)));
        }
        w.End();
    });
    add("IKJoint", [](Writer& w, std::size_t target) {
        w.Header().EmptyTables().Scene("Wm3.IKJoint", Id(0), true);
        for (int part = 0; part < 2; ++part)
        {
            w.Byte(1).Byte(1).Byte(1);
            for (int v = 0; v < 6; ++v)
            {
                w.Float(0.0f);
            }
        }
        const std::int64_t n = Room(w, target, 4);
        w.Int(n).Int(0);
        for (std::int64_t i = 0; i < n; ++i)
        {
            w.Int(Id(static_cast<std::uint32_t>(i)));
        }
        w.End();
    });
    add("MorphController", [](Writer& w, std::size_t target) {
        w.Header().EmptyTables().Controller("Wm3.MorphController", Id(0), true);
        const std::int64_t n = Room(w, target, 8);
        w.Int(4).Int(n).Int(n);
        // Writes 2n + 1 ids of 4 bytes each, about the 8 bytes per n given to Room.
        for (std::int64_t i = 0; i < 2 * n + 1; ++i)
        {
            w.Int(Id(static_cast<std::uint32_t>(i)));
        }
        w.End();
    });
    add("PointController", [](Writer& w, std::size_t target) {
        w.Header().EmptyTables().Controller("Wm3.PointController", Id(0), true);
        w.Float(1).Float(1).Float(0).Float(1).Float(0).Float(0).Float(1).Float(0);
        // 32 bytes per n: eight floats each.
        const std::int64_t n = Room(w, target, 32);
        w.Int(n);
        for (std::int64_t i = 0; i < 8 * n; ++i)
        {
            w.Float(0.5f);
        }
        w.End();
    });
    add("VertexAnimationController", [](Writer& w, std::size_t target) {
        w.Header().EmptyTables().Controller("Wm3.VertexAnimationController", Id(0), true);
        const std::int64_t n = Room(w, target, 4);
        w.Int(n).Float(1.0f).Byte(1);
        for (std::int64_t i = 0; i < n; ++i)
        {
            w.Int(Id(static_cast<std::uint32_t>(i)));
        }
        w.End();
    });
    add("DynamicParticleSystem", [](Writer& w, std::size_t target) {
        w.Header().EmptyTables().Controller("Wm3.DynamicParticleSystem", Id(0), true);
        const std::int64_t n = Room(w, target, 8);
        w.Int(n).Int(n);
        for (std::int64_t i = 0; i < 2 * n; ++i)
        {
            w.Int(Id(static_cast<std::uint32_t>(i)));
        }
        w.End();
    });
    // Chains of 1024 cascades (as deep as a load keeps), each with two entries
    // naming the next, in reverse order: the one the cycle check of every entry
    // walks furthest.
    add("ParticleCascade", [](Writer& w, std::size_t target) {
        w.Header().EmptyTables();
        // 59 bytes per record. Records run from i = n - 1 down to 0, so every next they name was
        // written earlier. A record where i + 1 == n, or where i + 1 is a multiple of 1024, names
        // 0, which makes chains 0 to 1023, 1024 to 2047 and so on. E.g. n = 3 writes i = 2 naming
        // 0, then i = 1 naming Id(2), then i = 0 naming Id(1).
        const std::int64_t n = Room(w, target, 59);
        for (std::int64_t i = n - 1; i >= 0; --i)
        {
            const bool last = i + 1 == n || (i + 1) % 1024 == 0;
            const auto next = static_cast<std::uint32_t>(last ? 0 : Id(static_cast<std::uint32_t>(i + 1)));
            w.Object("Wm3.ParticleCascade", Id(static_cast<std::uint32_t>(i)), i == 0);
            w.Int(2).Int(0).Int(0).Int(next).Int(0).Int(1).Int(next).End();
        }
    });
    add("Group", [](Writer& w, std::size_t target) {
        w.Header().EmptyTables().Object("Sound.Group", Id(0), true);
        const std::int64_t n = Room(w, target, 4);
        // 4 bytes per id, written after the count and one float.
        w.Int(n).Float(1.0f);
        for (std::int64_t i = 0; i < n; ++i)
        {
            w.Int(Id(static_cast<std::uint32_t>(i)));
        }
        w.End();
    });
    add("Image", [](Writer& w, std::size_t target) {
        w.Header().EmptyTables().Scene("Wm3.Image", Id(0), true).Int(1).Int(1).Int(1);
        // One zero byte per item, written after three Ints of 1.
        const std::int64_t n = Room(w, target, 1);
        w.Int(n);
        for (std::int64_t i = 0; i < n; ++i)
        {
            w.Byte(0);
        }
        w.End();
    });
    return cases;
}

}
