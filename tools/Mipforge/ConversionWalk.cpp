#include "Mipforge/ConversionWalk.h"

#include "foundation/LogChannel.h"
#include "foundation/System.h"
#include "imaging/ConvertToDds.h"
#include "imaging/FileImageDefinition.h"
#include "system/FileLocator.h"

namespace Mipforge
{

namespace
{

bool IsSourceName(const Wm3::String& name)
{
    return name.EndsWithNoCase(".jpg") || name.EndsWithNoCase(".png");
}

// Converts every file of a directory found at the full path, naming each by the
// relative path and its place below the directory: the name never depends on the
// search directory's own text.
bool ConvertDirectory(const Wm3::String& relativePath, const Wm3::String& fullPath, bool recursive)
{
    Wm3::String directory = fullPath + Wm3::String("/");
    Wm3::Array<Wm3::String> files(0, 1);
    Wm3::System::FindFiles(directory.GetText(), "*", files, recursive);
    Wm3::String prefix = relativePath.IsEmpty() ? Wm3::String() : relativePath + Wm3::String("/");
    bool succeeded = true;
    for (int i = 0; i < files.GetQuantity(); ++i)
    {
        Wm3::String below = files[i].GetSubstringFrom(directory.GetLength());
        below.ReplaceChar('\\', '/');
        succeeded = ConvertFile(prefix + below) && succeeded;
    }
    return succeeded;
}

}

Wm3::String RelativePath(const Wm3::String& path)
{
    Wm3::String relative(path);
    relative.ReplaceChar('\\', '/');
    while (relative.GetLength() > 0 && relative[relative.GetLength() - 1] == '/')
    {
        relative = relative.GetSubstring(0, relative.GetLength() - 2);
    }
    while (relative.GetLength() >= 2 && relative[0] == '.' && relative[1] == '/')
    {
        int next = 2;
        while (next < relative.GetLength() && relative[next] == '/')
        {
            ++next;
        }
        relative = relative.GetSubstringFrom(next);
    }
    if (relative == Wm3::String("."))
    {
        return Wm3::String();
    }
    return relative;
}

bool ConvertPaths(Wm3::SmartPointer<Wm3::FileLocator> locator, const Wm3::Array<Wm3::String>& paths,
    const Wm3::Array<char>& recursive)
{
    bool succeeded = true;
    for (int i = 0; i < paths.GetQuantity(); ++i)
    {
        const Wm3::String relative = RelativePath(paths[i]);
        Wm3::String fullPath;
        bool scrambled = false;
        const bool found = locator->FindFile(relative, fullPath, scrambled);
        if (found && Wm3::System::IsDirectory(fullPath.GetText()))
        {
            const bool walkDown = i < recursive.GetQuantity() && recursive[i] != 0;
            succeeded = ConvertDirectory(relative, fullPath, walkDown) && succeeded;
        }
        else if (found || IsSourceName(relative))
        {
            // A missing ".jpg" may still name a DDS whose ".png" source exists.
            succeeded = ConvertFile(relative) && succeeded;
        }
        else
        {
            Wm3::LogError("Mipforge: could not find '%s'", paths[i].GetText());
            succeeded = false;
        }
    }
    return succeeded;
}

bool ConvertFile(const Wm3::String& name)
{
    if (!IsSourceName(name))
    {
        return true;
    }
    // "Stone.JPG" names the target "Stone.dds".
    Wm3::String target = name.GetSubstring(0, name.GetLength() - 4) + Wm3::String("dds");
    Wm3::FileImageDefinition definition(target, Wm3::String());
    switch (Wm3::ConvertToDdsWithOutcome(&definition))
    {
    case Wm3::DdsConversion::Converted:
    case Wm3::DdsConversion::UpToDate:
        return true;
    case Wm3::DdsConversion::NoSource:
        Wm3::LogError("Mipforge: no source found for '%s'", target.GetText());
        return false;
    default:
        return false;
    }
}

}
