/*
 * Loads the profile file with TinyXML and walks the root's "profile" children in order, appending
 * a player's nickname only when the nickname and password attributes are both present and
 * non-empty.
 */
#include "updater/content/ActiveProfile.h"

#include <tinyxml.h>

namespace Updater
{

bool ReadActiveProfile(const Wm3::String& path, std::vector<Wm3::String>& nicknames)
{
    TiXmlDocument document;
    if (!document.LoadFile(path.GetText()))
    {
        return false;
    }
    const TiXmlElement* root = document.RootElement();
    if (!root || root->ValueStr() != "profiles")
    {
        return false;
    }
    // Counting from the list's earlier size lets a caller pass a list that already holds names:
    // true means this file added at least one.
    const std::size_t before = nicknames.size();
    for (const TiXmlElement* profile = root->FirstChildElement("profile"); profile;
         profile = profile->NextSiblingElement("profile"))
    {
        const TiXmlElement* player = profile->FirstChildElement("player");
        const char* nickname = player ? player->Attribute("nickname") : nullptr;
        const char* password = player ? player->Attribute("password") : nullptr;
        if (nickname && *nickname && password && *password)
        {
            nicknames.push_back(Wm3::String(nickname));
        }
    }
    return nicknames.size() > before;
}

}
