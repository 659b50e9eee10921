/*
 * Implements the shared size, register, save and load paths of sequence attributes on top of each
 * container's hooks. Owning mode walks element attributes through ForEachOwned. Typed mode creates
 * one unbound element attribute and rebinds it with SetValuePointer to each slot in turn, so that
 * one object serves every element. A typed load calls PrepareTyped before any GetTypedSlot and
 * calls FinishTyped last.
 */
#include "foundation/reflection/AttributeSequence.h"

#include "foundation/objectfile/LinkRecord.h"
#include "foundation/objectfile/Stream.h"

namespace Wm3
{

AttributeSequence::AttributeSequence(const char* typeText)
    : AttributeCollection(typeText)
{
}

int AttributeSequence::GetQuantity() const
{
    return OwnsValue() ? GetOwnedQuantity() : GetTypedQuantity();
}

void AttributeSequence::FinishTyped(int)
{
}

SmartPointer<Attribute> AttributeSequence::CreateTypedElement() const
{
    return CreateElement(LookupRtti(String(GetElementTypeName())), false);
}

int AttributeSequence::GetValueSize() const
{
    // One byte for the mode flag and four for the quantity. For example, a typed sequence of two
    // ints adds the class name's string size plus 4 + 4.
    int size = 1 + 4;
    if (OwnsValue())
    {
        ForEachOwned([&size](Attribute& element)
        {
            size += Stream::GetStringDiskSize(String(element.GetTypeName())) + element.GetValueSize();
        });
        return size;
    }
    size += Stream::GetStringDiskSize(String(GetElementTypeName()));
    // Without an element attribute no values are counted, matching SaveValue, which then writes
    // only the header.
    if (SmartPointer<Attribute> element = CreateTypedElement())
    {
        ForEachTyped([&size, &element](void* value)
        {
            element->SetValuePointer(value);
            size += element->GetValueSize();
        });
    }
    return size;
}

void AttributeSequence::RegisterValue(Stream& stream, Object* parent, const String* externalName)
{
    if (OwnsValue())
    {
        ForEachOwned([&](Attribute& element) { element.RegisterValue(stream, parent, externalName); });
        return;
    }
    if (SmartPointer<Attribute> element = CreateTypedElement())
    {
        ForEachTyped([&](void* value)
        {
            element->SetValuePointer(value);
            element->RegisterValue(stream, parent, externalName);
        });
    }
}

void AttributeSequence::SaveValue(Stream& stream) const
{
    stream.WriteBool(OwnsValue());
    stream.Write4(static_cast<std::int32_t>(GetQuantity()));
    if (OwnsValue())
    {
        ForEachOwned([&stream](Attribute& element)
        {
            stream.WriteString(String(element.GetTypeName()));
            element.SaveValue(stream);
        });
        return;
    }
    stream.WriteString(String(GetElementTypeName()));
    if (SmartPointer<Attribute> element = CreateTypedElement())
    {
        ForEachTyped([&stream, &element](void* value)
        {
            element->SetValuePointer(value);
            element->SaveValue(stream);
        });
    }
}

void AttributeSequence::LoadTyped(Stream& stream, LinkRecord& record)
{
    int quantity = 0;
    String elementName;
    if (!stream.ReadCount(quantity, 1))
    {
        return;
    }
    stream.ReadString(elementName);
    if (stream.HasFailed())
    {
        return;
    }
    // The saved element class must match this member's exactly; for example, saved ints cannot
    // load into a member of floats, so the stream is failed instead.
    if (elementName != String(GetElementTypeName()))
    {
        stream.Fail("Stream::Load: %s %s holds %s elements, not %s", GetType().GetName(), GetName().GetText(),
            GetElementTypeName(), elementName.GetText());
        return;
    }
    SmartPointer<Attribute> element = CreateTypedElement();
    if (!element)
    {
        stream.Fail("Stream::Load: %s elements cannot be loaded", elementName.GetText());
        return;
    }
    // Room is made only after the header has checked out, and a refused reservation leaves the
    // container untouched.
    if (!PrepareTyped(stream, quantity))
    {
        return;
    }
    // Each pass rebinds the one element attribute to the next slot before reading its value, in
    // saved order, and the loop stops once the stream fails.
    for (int i = 0; i < quantity && !stream.HasFailed(); ++i)
    {
        element->SetValuePointer(GetTypedSlot(i));
        element->LoadValue(stream, record);
    }
    FinishTyped(quantity);
}

void AttributeSequence::LoadOwned(Stream& stream, LinkRecord& record)
{
    int quantity = 0;
    if (!stream.ReadCount(quantity, 5))
    {
        return;
    }
    // ClearOwned is given the announced quantity so that the container can be sized once, before
    // the appends.
    ClearOwned(quantity);
    for (int i = 0; i < quantity && !stream.HasFailed(); ++i)
    {
        String typeText;
        stream.ReadString(typeText);
        if (stream.HasFailed())
        {
            return;
        }
        // Each owned element is a fresh attribute of the kind named by its saved type text, so
        // elements of different kinds can share one sequence.
        SmartPointer<Attribute> element = CreateElement(FindKindByTypeText(typeText), true);
        if (!element)
        {
            stream.Fail("Stream::Load: %s holds elements of the unknown kind '%s'", GetName().GetText(),
                typeText.GetText());
            return;
        }
        element->LoadValue(stream, record);
        AppendOwned(element);
    }
}

}
