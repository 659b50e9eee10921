/*
 * Reads a job file through the file locator and collects its conversion entries as two parallel
 * lists, paths and recursive flags. Load first refuses names outside the search directories and
 * checks that a plain file exists. It then parses the XML and walks the <dds> children of the
 * ddsconfig node, keeping each acceptable entry and logging each refused one.
 */
#include "Mipforge/JobFile.h"

#include "Mipforge/ConversionWalk.h"

#include "foundation/logging/LogChannel.h"
#include "foundation/application/System.h"
#include "system/FileLocator.h"
#include "system/LoadXmlDocument.h"

#include <memory>
#include <string>
#include <tinyxml.h>

namespace Mipforge
{

JobFile::JobFile()
    : mPaths(0, 1), mRecursive(0, 1)
{
}

bool JobFile::Load(const Wm3::String& fileName, Wm3::SmartPointer<Wm3::FileLocator> locator)
{
    if (LeavesSearchDirectories(fileName))
    {
        Wm3::LogError("Mipforge: job file '%s' refused, it leaves the search directories (name it relative to the "
                      "current directory or to the -res directory)", fileName.GetText());
        return false;
    }
    // Its name is its scramble key: "./jobs/job.xml" is read as "jobs/job.xml".
    const Wm3::String name = RelativePath(fileName);
    // The document loader says nothing about a file it cannot find; archive entries
    // are looked for, and reported, by the archive.
    Wm3::String fullPath;
    bool scrambled = false;
    // Only names outside an archive are checked here. FindFile also succeeds on a directory, which
    // is no document, so that case is refused too.
    if (Wm3::FileLocator::GetArchiveName(name).IsEmpty()
        && (!locator->FindFile(name, fullPath, scrambled) || Wm3::System::IsDirectory(fullPath.GetText())))
    {
        Wm3::LogError("Mipforge: could not find job file '%s'", fileName.GetText());
        return false;
    }
    // The loaded document is owned by this pointer. On null, Load returns false without a line of
    // its own.
    std::unique_ptr<TiXmlDocument> document(Wm3::LoadXmlDocument(name, locator, nullptr));
    if (!document)
    {
        return false;
    }
    // FirstChild finds the first child named ddsconfig, so a declaration or comment before it does
    // not matter.
    const TiXmlNode* root = document->FirstChild("ddsconfig");
    if (!root)
    {
        const TiXmlElement* other = document->RootElement();
        Wm3::LogError("Mipforge: job file '%s' not used, its root element is '%s', not 'ddsconfig'",
            fileName.GetText(), other ? other->Value() : "");
        return false;
    }
    bool refused = false;
    bool hasEntries = false;
    for (const TiXmlElement* element = root->FirstChildElement(); element; element = element->NextSiblingElement())
    {
        if (element->ValueStr() != "dds")
        {
            continue;
        }
        hasEntries = true;
        const char* path = element->Attribute("path");
        const char* recursive = element->Attribute("recursive");
        if (!path)
        {
            Wm3::LogError("Mipforge: job entry on line %d of '%s' skipped, it has no path", element->Row(),
                fileName.GetText());
            refused = true;
            continue;
        }
        if (LeavesSearchDirectories(Wm3::String(path)))
        {
            Wm3::LogError("Mipforge: job entry '%s' refused, it leaves the search directories", path);
            refused = true;
            continue;
        }
        mPaths.Append(Wm3::String(path));
        // Flags grow with paths, one each, so index i of both lists describes one entry. Only
        // "true" in any case sets 1, so "yes" or "1" gives 0.
        mRecursive.Append(recursive && Wm3::String(recursive).EqualsNoCase("true") ? 1 : 0);
    }
    if (!hasEntries)
    {
        Wm3::LogWarning("Mipforge: job file '%s' holds no <dds> entries, nothing to convert", fileName.GetText());
    }
    return !refused;
}

}
