/*
 * Holds a match and its replay as two untyped object attributes. The setters fill them, the
 * getters cast them back to their classes, and Object's attribute saving serializes both.
 */
#include "game/race/CachedMatch.h"

#include "foundation/reflection/AttributeObject.h"
#include "foundation/reflection/ClassAttributeDeclaration.h"

namespace Wm3::Race
{

WM3_IMPLEMENT_RTTI(CachedMatch, Object, "Wm3::Race.CachedMatch");
WM3_IMPLEMENT_FACTORY(CachedMatch);

void CachedMatch::DeclareAttributes()
{
    Rtti& type = ClassType();
    // Declared as generic object attributes because both fields are stored as Object pointers, not
    // as their own classes.
    DeclareClassAttribute<AttributeObject, &CachedMatch::mMatchData>(type, "MatchData", 0);
    DeclareClassAttribute<AttributeObject, &CachedMatch::mMatchReplayData>(type, "MatchReplayData", 1);
}

CachedMatch::CachedMatch() = default;

SmartPointer<MatchData> CachedMatch::GetMatchData() const
{
    // Callers must check the result, since the cast gives null for any stored object of another
    // class.
    return DynamicCast<MatchData>(mMatchData.Get());
}

SmartPointer<MatchReplayData> CachedMatch::GetMatchReplayData() const
{
    return DynamicCast<MatchReplayData>(mMatchReplayData.Get());
}

String CachedMatch::GetSerializedString()
{
    // Uses prefix 1, as CsvReaderWObject does, though this class does not derive from it.
    return SerializeToString(1);
}

int CachedMatch::GetMemorySize() const
{
    return Object::GetMemorySize() + 8;
}

}
