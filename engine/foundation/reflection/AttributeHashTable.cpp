/*
 * Reflects a hash table in two modes. Typed mode is bound to a HashTableBase member and handles
 * its entries through a key attribute and a value attribute of the kinds the table names. Owning
 * mode keeps parallel mKeys and mValues arrays of entry attributes of any kinds. Size, register
 * and save follow one layout: the mode byte, the count, the type texts (once in typed mode, per
 * entry in owning mode), then the key and value bytes.
 */
#include "foundation/reflection/AttributeHashTable.h"

#include "foundation/objectfile/LinkRecord.h"
#include "foundation/objectfile/Stream.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(AttributeHashTable, AttributeCollection, "Wm3.AttributeHashTable");
WM3_IMPLEMENT_FACTORY(AttributeHashTable);

AttributeHashTable::AttributeHashTable()
    : AttributeCollection("HashTable")
{
    SetOwnStorage(static_cast<HashTableBase*>(&mUnbound));
}

int AttributeHashTable::GetMemorySize() const
{
    return Attribute::GetMemorySize() + 40;
}

int AttributeHashTable::GetQuantity() const
{
    // AddOwnedEntry appends to both arrays, so mKeys and mValues stay the same length.
    return OwnsValue() ? mKeys.GetQuantity() : GetTable()->GetQuantity();
}

const char* AttributeHashTable::GetElementTypeName() const
{
    return OwnsValue() ? "Wm3.Attribute" : GetTable()->GetValueTypeName(true);
}

void AttributeHashTable::AllocateValue()
{
    mKeys.RemoveAll();
    mValues.RemoveAll();
    // Owning storage is the attribute's own pair of arrays, so the value pointer is the attribute
    // itself rather than a table.
    SetValuePointer(this);
    AttributeCollection::AllocateValue();
}

void AttributeHashTable::AddOwnedEntry(Attribute* key, Attribute* value)
{
    mKeys.Append(key);
    mValues.Append(value);
}

void AttributeHashTable::ForEachTyped(const std::function<void(Attribute& key, Attribute& value)>& visit) const
{
    HashTableBase* table = GetTable();
    // The key attribute gets storage of its own, which is handed to the table's walk for each
    // entry's key. The value attribute gets none, since it is pointed at each entry's value in
    // turn.
    SmartPointer<Attribute> key = CreateElement(LookupRtti(String(table->GetKeyTypeName(true))), true);
    SmartPointer<Attribute> value = CreateElement(LookupRtti(String(table->GetValueTypeName(true))), false);
    // If either element type has no attribute kind, the walk visits nothing.
    if (!key || !value)
    {
        return;
    }
    for (void* entry = table->GetFirstValue(key->GetValuePointer()); entry;
         entry = table->GetNextValue(key->GetValuePointer()))
    {
        value->SetValuePointer(entry);
        visit(*key, *value);
    }
}

int AttributeHashTable::GetValueSize() const
{
    // One mode byte plus a 4-byte count. Example: an owning table with one bool to float entry
    // adds the disk sizes of "bool" and "float", plus 1 and 4 value bytes.
    int size = 1 + 4;
    if (OwnsValue())
    {
        for (int i = 0; i < mKeys.GetQuantity(); ++i)
        {
            size += Stream::GetStringDiskSize(String(mKeys[i]->GetTypeName()))
                + Stream::GetStringDiskSize(String(mValues[i]->GetTypeName())) + mKeys[i]->GetValueSize()
                + mValues[i]->GetValueSize();
        }
        return size;
    }
    // Typed mode writes the two type texts only once for the whole table.
    size += Stream::GetStringDiskSize(String(GetTable()->GetKeyTypeName(true)))
        + Stream::GetStringDiskSize(String(GetTable()->GetValueTypeName(true)));
    ForEachTyped([&size](Attribute& key, Attribute& value) { size += key.GetValueSize() + value.GetValueSize(); });
    return size;
}

void AttributeHashTable::RegisterValue(Stream& stream, Object* parent, const String* externalName)
{
    if (OwnsValue())
    {
        for (int i = 0; i < mKeys.GetQuantity(); ++i)
        {
            mKeys[i]->RegisterValue(stream, parent, externalName);
            mValues[i]->RegisterValue(stream, parent, externalName);
        }
        return;
    }
    ForEachTyped([&](Attribute& key, Attribute& value)
    {
        key.RegisterValue(stream, parent, externalName);
        value.RegisterValue(stream, parent, externalName);
    });
}

void AttributeHashTable::SaveValue(Stream& stream) const
{
    stream.WriteBool(OwnsValue());
    // The count comes from GetQuantity, which matches the entries the loops below write in either
    // mode.
    stream.Write4(static_cast<std::int32_t>(GetQuantity()));
    if (OwnsValue())
    {
        for (int i = 0; i < mKeys.GetQuantity(); ++i)
        {
            stream.WriteString(String(mKeys[i]->GetTypeName()));
            stream.WriteString(String(mValues[i]->GetTypeName()));
            mKeys[i]->SaveValue(stream);
            mValues[i]->SaveValue(stream);
        }
        return;
    }
    stream.WriteString(String(GetTable()->GetKeyTypeName(true)));
    stream.WriteString(String(GetTable()->GetValueTypeName(true)));
    ForEachTyped([&stream](Attribute& key, Attribute& value)
    {
        key.SaveValue(stream);
        value.SaveValue(stream);
    });
}

void AttributeHashTable::LoadTyped(Stream& stream, LinkRecord& record)
{
    int count = 0;
    String keyName;
    String valueName;
    if (!stream.ReadCount(count, 2))
    {
        return;
    }
    stream.ReadString(keyName);
    stream.ReadString(valueName);
    if (stream.HasFailed())
    {
        return;
    }
    HashTableBase* table = GetTable();
    // The names are compared with the bound table's own, so a file made for a table of other key
    // or value types fails rather than loads.
    if (keyName != String(table->GetKeyTypeName(true)) || valueName != String(table->GetValueTypeName(true)))
    {
        stream.Fail("Stream::Load: %s %s holds %s to %s entries, not %s to %s", GetType().GetName(),
            GetName().GetText(), table->GetKeyTypeName(true), table->GetValueTypeName(true), keyName.GetText(),
            valueName.GetText());
        return;
    }
    const Rtti* keyKind = LookupRtti(keyName);
    const Rtti* valueKind = LookupRtti(valueName);
    // The product is taken in 64 bits so that a huge count cannot overflow before the stream
    // checks it.
    if (!stream.ReserveAllocation(2 * std::int64_t{count}, sizeof(SmartPointer<Attribute>)))
    {
        return;
    }
    Array<SmartPointer<Attribute>> keys(count, 1);
    Array<SmartPointer<Attribute>> values(count, 1);
    for (int i = 0; i < count && !stream.HasFailed(); ++i)
    {
        SmartPointer<Attribute> key = CreateElement(keyKind, true);
        SmartPointer<Attribute> value = CreateElement(valueKind, true);
        // A name without a creatable attribute kind fails the load.
        if (!key || !value)
        {
            stream.Fail("Stream::Load: %s to %s entries cannot be loaded", keyName.GetText(), valueName.GetText());
            return;
        }
        // Each entry's key and value are read into the element attributes' own storage, not into
        // the table.
        key->LoadValue(stream, record);
        value->LoadValue(stream, record);
        keys.Append(key);
        values.Append(value);
    }
    // The entries go in once their references are resolved.
    table->RemoveAll();
    // The step captures the table and both arrays by value. When the stream links, it inserts each
    // key and value from the element attributes' storage.
    record.AddLinkStep([table, keys, values](Stream&)
    {
        for (int i = 0; i < keys.GetQuantity(); ++i)
        {
            table->InsertElement(keys[i]->GetValuePointer(), values[i]->GetValuePointer());
        }
    });
}

void AttributeHashTable::LoadOwned(Stream& stream, LinkRecord& record)
{
    int count = 0;
    if (!stream.ReadCount(count, 10))
    {
        return;
    }
    // Existing entries are dropped before reading; if the load fails partway, only the entries
    // read so far remain.
    mKeys.RemoveAll();
    mValues.RemoveAll();
    for (int i = 0; i < count && !stream.HasFailed(); ++i)
    {
        String keyText;
        String valueText;
        stream.ReadString(keyText);
        stream.ReadString(valueText);
        if (stream.HasFailed())
        {
            return;
        }
        // Kinds are found from the saved type texts, so unlike typed mode each entry may have its
        // own key and value kinds.
        SmartPointer<Attribute> key = CreateElement(FindKindByTypeText(keyText), true);
        SmartPointer<Attribute> value = CreateElement(FindKindByTypeText(valueText), true);
        if (!key || !value)
        {
            stream.Fail("Stream::Load: %s holds entries of the unknown kinds '%s' and '%s'", GetName().GetText(),
                keyText.GetText(), valueText.GetText());
            return;
        }
        key->LoadValue(stream, record);
        value->LoadValue(stream, record);
        AddOwnedEntry(key, value);
    }
}

}
