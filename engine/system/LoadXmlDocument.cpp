/*
 * Loads an XML document through a file locator and replaces each include element by the child
 * elements of the file its src names, recursively. Each loaded file is parsed and expanded before
 * its elements are copied into the including document, and the chain of files being loaded guards
 * against cycles and excessive depth. Attributes of an include that name application settings make
 * it conditional.
 */
#include "system/LoadXmlDocument.h"

#include "foundation/core/NameValueList.h"
#include "foundation/core/String.h"
#include "foundation/application/Application.h"
#include "foundation/logging/LogChannel.h"
#include "foundation/application/System.h"
#include "system/FileLocator.h"

#include <tinyxml.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace Wm3
{

namespace
{

// Includes nest at most this deep; a longer chain is cut with a log line.
constexpr int MaximumIncludeDepth = 16;

// The names of the files being loaded, outermost first, keyed as Windows would
// compare them: lower case, '/' as separator.
using IncludeChain = std::vector<String>;

String ChainKey(const String& fileName)
{
    String key = fileName.ToLower();
    key.ReplaceChar('\\', '/');
    return key;
}

TiXmlDocument* LoadDocument(const String& fileName, FileLocator* locator, Application* configuration,
    IncludeChain& chain);
void Expand(TiXmlElement* element, FileLocator* locator, Application* configuration, IncludeChain& chain);

// Whether every attribute of the include element that names a setting has that
// setting's value, ignoring case. The settings are asked for once per attribute.
bool ConditionsHold(const TiXmlElement& include, Application& configuration)
{
    for (const TiXmlAttribute* attribute = include.FirstAttribute(); attribute; attribute = attribute->Next())
    {
        // An attribute with no setting of that name, src included, places no condition.
        const NameValueList& settings = configuration.GetSettings();
        const String name(attribute->Name());
        if (settings.Find(name, 0) >= 0 && settings.GetValue(name).ToLower() != String(attribute->Value()).ToLower())
        {
            return false;
        }
    }
    return true;
}

// False, with a log line, when loading the file would repeat a file already being
// loaded or nest too deeply.
bool MayInclude(const String& fileName, const IncludeChain& chain)
{
    const String key = ChainKey(fileName);
    for (const String& loading : chain)
    {
        if (loading == key)
        {
            LogError("could not load '%s': included recursively", fileName.GetText());
            return false;
        }
    }
    // Counting the outermost file, files nest 17 deep: an include met while the 17th file is
    // expanded finds 17 names in the chain and is refused.
    if (static_cast<int>(chain.size()) > MaximumIncludeDepth)
    {
        LogError("could not load '%s': includes nested deeper than %d levels", fileName.GetText(),
            MaximumIncludeDepth);
        return false;
    }
    return true;
}

// Replaces the include element by copies of the root's child elements and answers
// the last one inserted, or null when the root has none (the include stays).
TiXmlElement* Splice(TiXmlElement& parent, TiXmlElement* include, const TiXmlElement& root)
{
    TiXmlNode* last = nullptr;
    for (const TiXmlElement* child = root.FirstChildElement(); child; child = child->NextSiblingElement())
    {
        // ReplaceChild and InsertAfterChild insert copies; ReplaceChild also deletes the include
        // element, and each later copy goes after the previous one, keeping the root's order.
        last = last ? parent.InsertAfterChild(last, *child) : parent.ReplaceChild(include, *child);
    }
    return last ? last->ToElement() : nullptr;
}

void Expand(TiXmlElement* element, FileLocator* locator, Application* configuration, IncludeChain& chain)
{
    TiXmlElement* child = element->FirstChildElement();
    while (child)
    {
        if (child->ValueStr() != "include")
        {
            Expand(child, locator, configuration, chain);
            child = child->NextSiblingElement();
            continue;
        }
        const char* source = child->Attribute("src");
        if (!source)
        {
            LogError("could not load included file, 'src' attribute not found");
            // Stops expanding this element: its later children, includes or not, stay as they are.
            return;
        }
        if (configuration && !ConditionsHold(*child, *configuration))
        {
            // An include whose conditions fail stays in the tree, and its own children are
            // expanded.
            Expand(child, locator, configuration, chain);
            child = child->NextSiblingElement();
            continue;
        }
        const String fileName(source);
        if (!MayInclude(fileName, chain))
        {
            // A refused include stays in place unexpanded.
            child = child->NextSiblingElement();
            continue;
        }
        if (configuration)
        {
            configuration->SetIncludedFileName(fileName);
        }
        TiXmlDocument* included = LoadDocument(fileName, locator, configuration, chain);
        if (!included)
        {
            LogError("could not load '%s'", fileName.GetText());
            child = child->NextSiblingElement();
            continue;
        }
        const TiXmlElement* root = included->RootElement();
        TiXmlElement* last = nullptr;
        if (!root)
        {
            LogError("could not load '%s': root node not found", fileName.GetText());
        }
        else if (root->ValueStr() != element->ValueStr())
        {
            LogError("could not load '%s': names don't match, root nodename is '%s', parent nodename of include-tag "
                     "is '%s'",
                fileName.GetText(), root->Value(), element->Value());
        }
        else
        {
            last = Splice(*element, child, *root);
        }
        // Only copies were spliced, so the loaded document can go.
        delete included;
        if (last)
        {
            Expand(last, locator, configuration, chain);
            // The include element was deleted by the splice, so the walk resumes after the last
            // inserted copy.
            child = last;
        }
        child = child->NextSiblingElement();
    }
}

TiXmlDocument* LoadDocument(const String& fileName, FileLocator* locator, Application* configuration,
    IncludeChain& chain)
{
    char* data = nullptr;
    int size = 0;
    if (!locator->LoadFile(fileName, data, size))
    {
        return nullptr;
    }
    // Copying into a string gives Parse a NUL-terminated text, so the locator's buffer can be
    // freed at once.
    const std::string text(data, static_cast<std::size_t>(size));
    std::free(data);
    TiXmlDocument* document = new TiXmlDocument;
    document->Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (document->Error())
    {
        LogError("could not load '%s', at line %i, col %i: %s", fileName.GetText(), document->ErrorRow(),
            document->ErrorCol(), document->ErrorDesc());
        delete document;
        return nullptr;
    }
    if (TiXmlElement* root = document->RootElement())
    {
        // Pushed only while this file's own includes are expanded, so one file included twice side
        // by side loads both times; only a file already in the chain, one including itself or an
        // including ancestor, is refused.
        chain.push_back(ChainKey(fileName));
        Expand(root, locator, configuration, chain);
        chain.pop_back();
    }
    return document;
}

}

TiXmlDocument* LoadXmlDocument(const String& fileName, FileLocator* locator, Application* configuration)
{
    if (!locator)
    {
        // With no locator given, the system's one is used; with no configuration, the
        // application's, and if that is null every include applies.
        locator = System::GetSingleton() ? System::GetSingleton()->GetFileLocator() : nullptr;
    }
    if (!configuration)
    {
        configuration = System::GetApplication();
    }
    if (!locator)
    {
        LogError("could not load '%s': no search path", fileName.GetText());
        return nullptr;
    }
    IncludeChain chain;
    return LoadDocument(fileName, locator, configuration, chain);
}

void System::ExpandIncludes(TiXmlElement* element, FileLocator* locator, Application* configuration)
{
    if (!element)
    {
        return;
    }
    if (!locator)
    {
        // Unlike LoadXmlDocument, the configuration is not looked up here: a null one makes every
        // include apply.
        locator = GetSingleton() ? GetSingleton()->GetFileLocator() : nullptr;
    }
    if (!locator)
    {
        LogError("could not load included files of '%s': no search path", element->Value());
        return;
    }
    IncludeChain chain;
    Expand(element, locator, configuration, chain);
}

}
