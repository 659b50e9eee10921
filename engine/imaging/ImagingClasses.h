#pragma once

// Every registered class of the image side: including this list registers each
// class from the including file, as the converter does for the whole engine.

#include "imaging/FileImageDefinition.h"
#include "imaging/Image.h"
#include "imaging/SlicedFileImageDefinition.h"
#include "imaging/SlicedImageDefinition.h"
#include "imaging/Texture.h"
