#pragma once

class TiXmlElement;

namespace Wm3
{

// The application's options: an element whose children carry an "id" and an
// integer "selected" attribute.
class Options
{
public:
    // The "selected" value of the first child, in document order, whose "id" is the
    // name (case-sensitive); 0 when that child has no number there, -1 when no
    // child has the name or there is no element. Children without an "id" are
    // passed over.
    static int GetSelected(const TiXmlElement* options, const char* name);
    // The same, in the options element of the system's application.
    static int GetSelected(const char* name);
    // The selected "texturequality".
    static int GetTextureQuality();
};

}
