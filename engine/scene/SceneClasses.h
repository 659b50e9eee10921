#pragma once

// Every registered class of the scene graph: including this list registers each
// class from the including file, as the converter does for the whole engine, and
// queues the creation of the default render states.

#include "scene/states/AlphaState.h"
#include "scene/states/ColorBufferState.h"
#include "scene/states/ColorState.h"
#include "scene/states/CullState.h"
#include "scene/states/DitherState.h"
#include "scene/states/FogState.h"
#include "scene/states/GlobalState.h"
#include "scene/states/MaterialState.h"
#include "scene/states/ShadeState.h"
#include "scene/states/ShadowState.h"
#include "scene/states/StencilBufferState.h"
#include "scene/states/WireframeState.h"
#include "scene/states/ZBiasState.h"
#include "scene/states/ZBufferState.h"
