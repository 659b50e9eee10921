#pragma once

namespace Wm3
{

class SceneObject;

// Converts the source of the DDS that a FileImageDefinition names (relative to the
// search path of the system's file locator) when the DDS is missing or older than
// its source or the source's alpha companion: the newer of the ".jpg" and ".png"
// of the same name, the JPEG with its "_alpha.jpg" companion. The DDS is written
// beside the source, its name ending in ".dds", scrambled when the source's search
// path entry is scrambled. True after a conversion; false for another kind of
// definition, a name not ending in ".dds" (any case), a DDS without a source, an
// up-to-date DDS and a failure. A failure writes one error line on the
// "imageloader" channel and leaves an existing DDS whole; the other answers write
// no error, so callers tell failures apart by their log's error flag.
bool ConvertToDds(SceneObject* definition);

}
