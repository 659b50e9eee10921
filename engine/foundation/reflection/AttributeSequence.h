#pragma once

#include "foundation/reflection/AttributeCollection.h"

#include <functional>

namespace Wm3
{

// What the array, set and list attributes share: their elements form a sequence,
// saved as
//
//   typed:  bool 0, int32 quantity N, String element attribute class, N values
//   owning: bool 1, int32 quantity N, N times String type text and value
//
// Each kind supplies the walk over its container and the filling of a loaded one.
class AttributeSequence : public AttributeCollection
{
public:
    int GetQuantity() const override;

    int GetValueSize() const override;
    void RegisterValue(Stream& stream, Object* parent, const String* externalName) override;
    void SaveValue(Stream& stream) const override;

protected:
    explicit AttributeSequence(const char* typeText);

    // Typed mode: the container's quantity and elements in order (their addresses),
    // making room for a loaded quantity (reserved from the load's allocation budget
    // first; false, with nothing made, when the stream refuses), the slot of loaded
    // element i (after PrepareTyped, in order) and the end of the load.
    virtual int GetTypedQuantity() const = 0;
    virtual void ForEachTyped(const std::function<void(void*)>& visit) const = 0;
    [[nodiscard]] virtual bool PrepareTyped(Stream& stream, int quantity) = 0;
    virtual void* GetTypedSlot(int index) = 0;
    virtual void FinishTyped(int quantity);

    // Owning mode: the element attributes in order, emptying and appending.
    virtual int GetOwnedQuantity() const = 0;
    virtual void ForEachOwned(const std::function<void(Attribute&)>& visit) const = 0;
    // Empties the owned container, which the load then fills with the quantity of
    // fresh elements it announced.
    virtual void ClearOwned(int quantity) = 0;
    virtual void AppendOwned(Attribute* element) = 0;

    // The typed element attribute, unbound; null when the element class is none.
    SmartPointer<Attribute> CreateTypedElement() const;

private:
    void LoadTyped(Stream& stream, LinkRecord& record) override;
    void LoadOwned(Stream& stream, LinkRecord& record) override;
};

}
