#include "Mipforge/ConversionWalk.h"

#include "Mipforge/ConversionPipeline.h"
#include "foundation/logging/LogChannel.h"
#include "foundation/application/System.h"
#include "foundation/threads/WorkerPool.h"
#include "imaging/ConvertToDds.h"
#include "imaging/FileImageDefinition.h"
#include "imaging/ImageLoader.h"
#include "imaging/ImageMemoryBudget.h"
#include "platform/Text.h"
#include "system/FileLocator.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace Mipforge
{

namespace
{

// Smaller images are decoded, compressed and written on the converting thread
// when other conversions wait for a worker: that takes less time than queueing
// them.
constexpr std::size_t SmallestHandedOver = 8192;

bool IsSourceName(const Wm3::String& name)
{
    return name.EndsWithNoCase(".jpg") || name.EndsWithNoCase(".png");
}

bool HoldsSource(const Wm3::Array<Wm3::String>& names)
{
    for (int i = 0; i < names.GetQuantity(); ++i)
    {
        if (IsSourceName(names[i]))
        {
            return true;
        }
    }
    return false;
}

// "Stone.JPG" names the target "Stone.dds".
Wm3::String TargetName(const Wm3::String& source)
{
    return source.GetSubstring(0, source.GetLength() - 4) + Wm3::String("dds");
}

// On a case-sensitive file system one folder may hold sources whose targets
// differ only in case ("Stone.JPG", "stone.jpg"): each gets its DDS, which
// Windows would not keep apart, so the pair is named once.
void WarnAboutTargetsDifferingInCase(const Wm3::Array<Wm3::String>& names)
{
    std::map<std::u32string, std::string> firstByTarget;
    for (int i = 0; i < names.GetQuantity(); ++i)
    {
        if (!IsSourceName(names[i]))
        {
            continue;
        }
        const Wm3::String target = TargetName(names[i]);
        const auto [first, added] = firstByTarget.try_emplace(Platform::NoCaseKey(target.GetText()), names[i].GetText());
        if (!added && TargetName(Wm3::String(first->second.c_str())) != target)
        {
            Wm3::LogWarning("Mipforge: '%s' and '%s' differ only in case; each is converted into a DDS of its own",
                first->second.c_str(), names[i].GetText());
        }
    }
}

// Says what the walk itself has to say, in its place among the lines of the
// conversions in flight; a failure of the walk when not succeeded.
void Say(ConversionPipeline& pipeline, bool succeeded, const std::function<void()>& lines)
{
    pipeline.Run({}, [&](ConversionPipeline::Step&, std::size_t&) {
        lines();
        return succeeded;
    });
}

// Converts every file of a directory found at the full path, naming each by the
// relative path and its place below the directory: the name never depends on the
// search directory's own text.
void ConvertDirectory(ConversionPipeline& pipeline, const Wm3::FileLocator* locator, const Wm3::String& relativePath,
    const Wm3::String& fullPath, bool recursive)
{
    Wm3::String directory = fullPath + Wm3::String("/");
    Wm3::Array<Wm3::String> files(0, 1);
    Wm3::System::FindFiles(directory.GetText(), "*", files, recursive);
    Wm3::String prefix = relativePath.IsEmpty() ? Wm3::String() : relativePath + Wm3::String("/");
    Wm3::Array<Wm3::String> names(0, files.GetQuantity());
    for (int i = 0; i < files.GetQuantity(); ++i)
    {
        Wm3::String below = files[i].GetSubstringFrom(directory.GetLength());
        below.ReplaceChar('\\', '/');
        names.Append(prefix + below);
    }
    if (!HoldsSource(names))
    {
        Say(pipeline, true, [&] {
            Wm3::LogWarning("Mipforge: '%s' skipped, the directory %s holds no .jpg or .png files%s",
                relativePath.IsEmpty() ? "." : relativePath.GetText(), fullPath.GetText(),
                recursive ? ", nor do its subdirectories" : "");
        });
        return;
    }
    Say(pipeline, true, [&names] { WarnAboutTargetsDifferingInCase(names); });
    if (Wm3::WorkerPool::Get().GetThreadCount() > 1)
    {
        // Conversions run at once as far as the largest image's memory budget
        // allows, from the first one on. The headers are read on every thread.
        Wm3::WorkerPool::Get().Run(names.GetQuantity(), [&](int i) {
            if (IsSourceName(names[i]))
            {
                Wm3::ImageMemoryBudget::Meet(Wm3::ImageLoader::PeekPixels(locator, names[i]));
            }
        });
    }
    for (int i = 0; i < names.GetQuantity(); ++i)
    {
        ConvertFile(pipeline, names[i]);
    }
}

// A plain image under the current directory, which holds scrambled files, never
// decodes; the first source of the walk that is such a file (and then fails, as
// it does) says how to give plain files. Claimed in walk order, so that the line
// follows the same failure whatever the order the conversions end in.
bool ClaimScrambledReadsExplanation(const Wm3::String& sourceName)
{
    static bool sClaimed = false;
    Wm3::System* system = Wm3::System::GetSingleton();
    if (sClaimed || !system || !Wm3::ImageLoader::IsPlainUnderScrambledEntry(system->GetFileLocator(), sourceName))
    {
        return false;
    }
    sClaimed = true;
    return true;
}

void ExplainScrambledReads()
{
    Wm3::LogWarning("Mipforge: files found under the current directory are read as scrambled data; to convert plain "
                    "images, give their directory with -res <dir> and name them relative to it");
}

}

bool LeavesSearchDirectories(const Wm3::String& name)
{
    std::string path = name.GetText();
    std::replace(path.begin(), path.end(), '\\', '/');
    if (!path.empty() && path[0] == '/')
    {
        return true;
    }
    if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0])))
    {
        return true;
    }
    std::size_t start = 0;
    for (;;)
    {
        const std::size_t end = path.find('/', start);
        if (path.compare(start, end == std::string::npos ? std::string::npos : end - start, "..") == 0)
        {
            return true;
        }
        if (end == std::string::npos)
        {
            return false;
        }
        start = end + 1;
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

void ConvertPaths(ConversionPipeline& pipeline, Wm3::SmartPointer<Wm3::FileLocator> locator,
    const Wm3::Array<Wm3::String>& paths, const Wm3::Array<char>& recursive)
{
    for (int i = 0; i < paths.GetQuantity(); ++i)
    {
        if (LeavesSearchDirectories(paths[i]))
        {
            Say(pipeline, false, [&] {
                Wm3::LogError("Mipforge: '%s' refused, it leaves the search directories (name files relative to the "
                              "current directory or to the -res directory)", paths[i].GetText());
            });
            continue;
        }
        const Wm3::String relative = RelativePath(paths[i]);
        Wm3::String fullPath;
        bool scrambled = false;
        const bool found = locator->FindFile(relative, fullPath, scrambled);
        if (found && Wm3::System::IsDirectory(fullPath.GetText()))
        {
            const bool walkDown = i < recursive.GetQuantity() && recursive[i] != 0;
            ConvertDirectory(pipeline, locator, relative, fullPath, walkDown);
        }
        else if (found && !IsSourceName(relative))
        {
            Say(pipeline, true, [&] {
                Wm3::LogWarning("Mipforge: '%s' skipped, only .jpg and .png files are converted", paths[i].GetText());
            });
        }
        else if (found || IsSourceName(relative))
        {
            // A missing ".jpg" may still name a DDS whose ".png" source exists.
            ConvertFile(pipeline, relative);
        }
        else
        {
            Say(pipeline, false, [&] { Wm3::LogError("Mipforge: could not find '%s'", paths[i].GetText()); });
        }
    }
}

void ConvertFile(ConversionPipeline& pipeline, const Wm3::String& name)
{
    if (!IsSourceName(name))
    {
        return;
    }
    const Wm3::String target = TargetName(name);
    pipeline.Run(Platform::NoCaseKey(target.GetText()),
        [&target, &pipeline](ConversionPipeline::Step& convert, std::size_t& size) {
        Wm3::SmartPointer<Wm3::FileImageDefinition> definition = new Wm3::FileImageDefinition(target, Wm3::String());
        Wm3::FileImageDefinition* fileDefinition = nullptr;
        Wm3::DdsConversion outcome = Wm3::DdsConversion::Failed;
        Wm3::SmartPointer<Wm3::ImageLoader> loader = Wm3::ChooseDdsConversion(definition, fileDefinition, outcome);
        if (!loader)
        {
            if (outcome == Wm3::DdsConversion::NoSource)
            {
                const Wm3::String stem = target.GetSubstring(0, target.GetLength() - 4);
                Wm3::LogError("Mipforge: no source found, neither '%sjpg' nor '%spng' exists", stem.GetText(),
                    stem.GetText());
            }
            return outcome == Wm3::DdsConversion::UpToDate;
        }
        auto memory = std::make_shared<Wm3::ImageMemoryBudget::Reservation>();
        const std::size_t pixels = loader->ReadAhead(definition, *memory);
        const bool explains = ClaimScrambledReadsExplanation(definition->GetFileName());
        convert = [loader, definition, memory, explains] {
            Wm3::ImageLoader::DdsJob job;
            if (!loader->PrepareDds(definition, job, memory.get()))
            {
                if (explains)
                {
                    ExplainScrambledReads();
                }
                return false;
            }
            return Wm3::ImageLoader::WriteDds(job, memory.get());
        };
        size = pixels;
        if (pixels > 0 && pixels < SmallestHandedOver && pipeline.HasWaiting())
        {
            // The workers are behind: a small image is done here rather than
            // queued.
            const bool converted = convert();
            convert = nullptr;
            return converted;
        }
        return true;
    });
}

}
