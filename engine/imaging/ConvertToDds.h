#pragma once

#include "foundation/object/SmartPointer.h"
#include "imaging/ImageLoader.h"

namespace Wm3
{

class FileImageDefinition;
class SceneObject;

// What a conversion request came to.
enum class DdsConversion
{
    // Not a FileImageDefinition, or its name does not end in ".dds" (any case).
    NotApplicable,
    // Neither the ".jpg" nor the ".png" of the name exists.
    NoSource,
    // The DDS is not older than its source and the source's alpha companion.
    UpToDate,
    Converted,
    // Reading, decoding or writing failed; one error line on "imageloader" says
    // why, and an existing DDS is left whole.
    Failed
};

// Converts the source of the DDS that a FileImageDefinition names (relative to the
// search path of the system's file locator) when the DDS is missing or older than
// its source or the source's alpha companion: the newer of the ".jpg" and ".png"
// of the same name, the JPEG with its "_alpha.jpg" companion. The DDS is written
// beside the source, its name ending in ".dds", scrambled when the source's search
// path entry is scrambled.
DdsConversion ConvertToDdsWithOutcome(SceneObject* definition);

// ConvertToDdsWithOutcome's choice: the loader whose SaveDds (or PrepareDds and
// WriteDds) converts the definition's DDS, once the definition names the source
// to convert; otherwise null, with the outcome.
SmartPointer<ImageLoader> ChooseDdsConversion(SceneObject* definition, FileImageDefinition*& fileDefinition,
    DdsConversion& outcome);

// True only after a conversion.
bool ConvertToDds(SceneObject* definition);

}
