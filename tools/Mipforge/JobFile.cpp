#include "Mipforge/JobFile.h"

#include "Mipforge/ConversionWalk.h"

#include "system/FileLocator.h"
#include "system/LoadXmlDocument.h"

#include <memory>
#include <tinyxml.h>

namespace Mipforge
{

JobFile::JobFile()
    : mPaths(0, 1), mRecursive(0, 1)
{
}

bool JobFile::Load(const Wm3::String& fileName, Wm3::SmartPointer<Wm3::FileLocator> locator)
{
    // Its name is its scramble key: "./jobs/job.xml" is read as "jobs/job.xml".
    std::unique_ptr<TiXmlDocument> document(Wm3::LoadXmlDocument(RelativePath(fileName), locator, nullptr));
    if (!document)
    {
        return false;
    }
    const TiXmlNode* root = document->FirstChild("ddsconfig");
    if (!root)
    {
        return true;
    }
    for (const TiXmlElement* element = root->FirstChildElement(); element; element = element->NextSiblingElement())
    {
        if (element->ValueStr() != "dds")
        {
            continue;
        }
        const char* path = element->Attribute("path");
        const char* recursive = element->Attribute("recursive");
        mPaths.Append(Wm3::String(path ? path : ""));
        mRecursive.Append(recursive && Wm3::String(recursive).EqualsNoCase("true") ? 1 : 0);
    }
    return true;
}

}
