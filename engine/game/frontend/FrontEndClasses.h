#pragma once

// The engine classes whose declarations the game's front end uses: including this
// list registers each of them from the including file.

#include "foundation/script/JavaInterface.h"
#include "game/GameClasses.h"
#include "imaging/SlicedFileImageDefinition.h"
#include "imaging/SlicedImageDefinition.h"
#include "scene/geometry/Geometry.h"
#include "scene/geometry/LMesh.h"
#include "scene/geometry/LockableGeometry.h"
#include "scene/geometry/Text3D.h"
#include "scene/geometry/TriMesh.h"
#include "scene/graph/Light.h"
#include "scene/renderer/LockableEffect.h"
#include "scene/renderer/PixelShader.h"
#include "scene/renderer/Shader.h"
#include "scene/renderer/VertexShader.h"
#include "scene/vertexdata/IndexBuffer.h"
#include "scene/vertexdata/IndexInterface.h"
#include "scene/vertexdata/VertexBuffer.h"
#include "scene/vertexdata/VertexDeclaration.h"
#include "scene/vertexdata/VertexInterface.h"
#include "system/input/KeyEvent.h"
#include "system/input/KeyEventStream.h"
#include "system/input/MouseEvent.h"
