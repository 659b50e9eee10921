#pragma once

// Every registered class of the foundation: including this list registers each
// class from the including file, as the converter does for the whole engine.

#include "foundation/Attribute.h"
#include "foundation/AttributeArray.h"
#include "foundation/AttributeBool.h"
#include "foundation/AttributeCollection.h"
#include "foundation/AttributeDouble.h"
#include "foundation/AttributeDoubleLinkedList.h"
#include "foundation/AttributeFloat.h"
#include "foundation/AttributeHashTable.h"
#include "foundation/AttributeInt.h"
#include "foundation/AttributeMatrix3f.h"
#include "foundation/AttributeObject.h"
#include "foundation/AttributeQuaternionf.h"
#include "foundation/AttributeSet.h"
#include "foundation/AttributeSetSorted.h"
#include "foundation/AttributeString.h"
#include "foundation/AttributeVector2f.h"
#include "foundation/AttributeVector3f.h"
#include "foundation/AttributeWstring.h"
#include "foundation/Controller.h"
#include "foundation/JavaInterface.h"
#include "foundation/Object.h"
#include "foundation/SceneObject.h"
