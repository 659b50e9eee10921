#pragma once

#include "foundation/core/HashTable.h"
#include "foundation/reflection/AttributeCollection.h"

#include <functional>
#include <type_traits>

namespace Wm3
{

// A HashTable, saved as
//
//   typed:  bool 0, int32 count N, String key attribute class, String value
//           attribute class, N times key value and value value (table order)
//   owning: bool 1, int32 count N, N times String key type text, String value
//           type text, key value, value value
//
// In typed mode it is bound to a HashTable member whose keys and values are
// reflected values (no containers); a load empties the table and fills it when the
// object is linked, once the references among keys and values are resolved. In
// owning mode it holds key and value attributes of any kinds as ordered entries.
class AttributeHashTable : public AttributeCollection
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    AttributeHashTable();

    template <class K, class V>
    static void* BindValue(HashTable<K, V>& member)
    {
        static_assert(IsReflectedType<K> && IsReflectedType<V>, "reflection cannot hold the table's entries");
        static_assert(!std::is_base_of_v<ArrayBase, K> && !std::is_base_of_v<ArrayBase, V>
                && !std::is_base_of_v<SetBase, K> && !std::is_base_of_v<SetBase, V>,
            "table entries are loaded through attributes of their own, which containers are not");
        return static_cast<HashTableBase*>(&member);
    }

    // Attribute's + 40.
    int GetMemorySize() const override;
    int GetQuantity() const override;
    // The value attribute class name in typed mode.
    const char* GetElementTypeName() const override;
    // Owning mode with no entries.
    void AllocateValue() override;

    // The owning mode's entries, in order.
    void AddOwnedEntry(Attribute* key, Attribute* value);
    Attribute* GetOwnedKey(int i) const { return mKeys[i]; }
    Attribute* GetOwnedValue(int i) const { return mValues[i]; }

    int GetValueSize() const override;
    void RegisterValue(Stream& stream, Object* parent, const String* externalName) override;
    void SaveValue(Stream& stream) const override;

private:
    HashTableBase* GetTable() const { return static_cast<HashTableBase*>(GetValuePointer()); }
    // Calls visit with the key (in an attribute of its own) and the value (an
    // attribute bound to it) of every typed entry, in table order.
    void ForEachTyped(const std::function<void(Attribute& key, Attribute& value)>& visit) const;
    void LoadTyped(Stream& stream, LinkRecord& record) override;
    void LoadOwned(Stream& stream, LinkRecord& record) override;

    // What a new attribute is bound to: a typed table without entries.
    HashTable<int, int> mUnbound{1};
    // The owning mode's entries; the value pointer designates this object itself.
    Array<SmartPointer<Attribute>> mKeys{0, 1};
    Array<SmartPointer<Attribute>> mValues{0, 1};
};

}

WM3_REGISTER_CLASS(Wm3::AttributeHashTable);
