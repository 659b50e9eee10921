#pragma once

// Every registered class of the foundation: including this list registers each
// class from the including file, as the converter does for the whole engine.

#include "foundation/object/JavaInterface.h"
#include "foundation/object/Object.h"
#include "foundation/reflection/Attribute.h"
#include "foundation/reflection/AttributeArray.h"
#include "foundation/reflection/AttributeBool.h"
#include "foundation/reflection/AttributeCollection.h"
#include "foundation/reflection/AttributeDouble.h"
#include "foundation/reflection/AttributeDoubleLinkedList.h"
#include "foundation/reflection/AttributeFloat.h"
#include "foundation/reflection/AttributeHashTable.h"
#include "foundation/reflection/AttributeInt.h"
#include "foundation/reflection/AttributeMatrix3f.h"
#include "foundation/reflection/AttributeObject.h"
#include "foundation/reflection/AttributeQuaternionf.h"
#include "foundation/reflection/AttributeSet.h"
#include "foundation/reflection/AttributeSetSorted.h"
#include "foundation/reflection/AttributeString.h"
#include "foundation/reflection/AttributeVector2f.h"
#include "foundation/reflection/AttributeVector3f.h"
#include "foundation/reflection/AttributeWstring.h"
#include "foundation/resource/Controller.h"
#include "foundation/resource/SceneObject.h"
