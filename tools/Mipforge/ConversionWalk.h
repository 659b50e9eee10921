#pragma once

#include "foundation/core/Array.h"
#include "foundation/core/String.h"
#include "foundation/object/SmartPointer.h"

namespace Wm3
{
class FileLocator;
}

namespace Mipforge
{

class ConversionPipeline;

// Converts every path in the pipeline, each relative to the locator's search
// directories: a path that names a directory is listed (descending into
// subdirectories when its flag in recursive is set; a path without a flag is not
// walked recursively) and every listed file is converted; any other path is
// converted itself. A path that leaves the search directories is refused with a
// line; a file that is no source and a directory without sources are skipped with
// a warning. Returns once every conversion has started, without waiting for them:
// the pipeline's Finish answers false when a path was refused, could not be found
// or a conversion failed; the walk goes on regardless.
void ConvertPaths(ConversionPipeline& pipeline, Wm3::SmartPointer<Wm3::FileLocator> locator,
    const Wm3::Array<Wm3::String>& paths, const Wm3::Array<char>& recursive);

// A path as the user wrote it, made into the name it has relative to the search
// directories: '\' read as '/', and empty and "." steps dropped, so that
// "textures//", "./textures", "textures/./sub" or "textures//sub" carry no stray
// separators or "." steps into the scramble keys of the files below them. "."
// becomes "".
Wm3::String RelativePath(const Wm3::String& path);

// Whether a name leaves the search directories: an absolute name, a drive letter
// or a ".." step. The DDS files are written where the sources are found, so such a
// name would choose a folder to write into.
bool LeavesSearchDirectories(const Wm3::String& name);

// Converts one name in the pipeline: a ".jpg" or ".png" becomes the ".dds" beside
// it through the image side, which converts only when the DDS is missing or
// outdated. Other names, DDS files included, are skipped. The pipeline knows
// whether the conversion failed.
void ConvertFile(ConversionPipeline& pipeline, const Wm3::String& name);

}
