/*
 * Holds the front end's text keys, wide message names and colours in fixed arrays built during
 * static initialization. Each getter returns a reference into its array by index.
 */
#include "game/frontend/FrontEndConstants.h"

namespace Wm3
{

namespace
{

const String gsTexts[FrontEndConstants::TextQuantity] = {String("appearance"), String("controls"),
    String("country"), String("invitationmode"), String("ttf"), String("b"), String("i"), String("bi"),
    String("help_"), String("chap"), String("sub"), String("_msg"), String("QRVST")};

const std::u16string gsWideTexts[FrontEndConstants::WideTextQuantity] = {u"userLoggedIn", u"userLoggedOut",
    u"authSuccess", u"authFailed", u"message", u"avatarChanged", u"fullRoster", u"entryAdded", u"entryUpdated",
    u"entryRemoved", u"avatarUpdated", u"searchFields", u"searchResult", u"gameIcons", u"groupRace", u"auth",
    u"associate", u"setPresence", u"getRoster", u"sendMessage", u"add", u"remove", u"decline", u"approve",
    u"cancel", u"getSearchFields", u"search", u" "};

// Both colours have alpha 0. The first is given in 0 to 255 units, each divided by 255.
constexpr ColorRGBA gsColors[FrontEndConstants::ColorQuantity] = {
    ColorRGBA(36.0f / 255.0f, 179.0f / 255.0f, 70.0f / 255.0f, 0.0f), ColorRGBA(0.9f, 0.0f, 0.0f, 0.0f)};

}

// Each getter indexes its array directly with no check, so i must be below the matching quantity,
// for example 0 to 12 for texts.
const String& FrontEndConstants::GetText(int i)
{
    return gsTexts[i];
}

const std::u16string& FrontEndConstants::GetWideText(int i)
{
    return gsWideTexts[i];
}

const ColorRGBA& FrontEndConstants::GetColor(int i)
{
    return gsColors[i];
}

}
