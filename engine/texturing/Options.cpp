/*
 * Reads integer settings from the application's options element. A setting is looked up by the
 * "id" of a child element, and the texture quality is one such setting. With no application, the
 * lookup runs on a null element.
 */
#include "texturing/Options.h"

#include "foundation/application/Application.h"
#include "foundation/application/System.h"

#include <cstring>
#include <tinyxml.h>

namespace Wm3
{

int Options::GetSelected(const TiXmlElement* options, const char* name)
{
    if (!options)
    {
        return -1;
    }
    for (const TiXmlElement* child = options->FirstChildElement(); child; child = child->NextSiblingElement())
    {
        const char* id = child->Attribute("id");
        if (id && std::strcmp(id, name) == 0)
        {
            int selected = 0;
            // QueryIntAttribute may fail on a missing or non-numeric value, and the ternary then
            // answers 0 whatever selected holds.
            return child->QueryIntAttribute("selected", &selected) == TIXML_SUCCESS ? selected : 0;
        }
    }
    return -1;
}

int Options::GetSelected(const char* name)
{
    Application* application = System::GetApplication();
    return GetSelected(application ? application->GetOptionsElement() : nullptr, name);
}

int Options::GetTextureQuality()
{
    return GetSelected("texturequality");
}

}
