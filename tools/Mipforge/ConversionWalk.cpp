#include "Mipforge/ConversionWalk.h"

#include "foundation/services/LogChannel.h"
#include "foundation/services/System.h"
#include "imaging/ConvertToDds.h"
#include "imaging/FileImageDefinition.h"
#include "system/FileLocator.h"

#include <algorithm>
#include <string>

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
    std::string text(path.GetText(), static_cast<std::size_t>(path.GetLength()));
    std::replace(text.begin(), text.end(), '\\', '/');
    std::string relative;
    std::size_t start = 0;
    while (start <= text.size())
    {
        std::size_t end = text.find('/', start);
        if (end == std::string::npos)
        {
            end = text.size();
        }
        const std::string step = text.substr(start, end - start);
        if (!step.empty() && step != ".")
        {
            // An absolute name keeps its root.
            relative += relative.empty() && text[0] != '/' ? "" : "/";
            relative += step;
        }
        start = end + 1;
    }
    return Wm3::String(static_cast<int>(relative.size()), relative.data());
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
