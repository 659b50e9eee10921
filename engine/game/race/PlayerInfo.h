#pragma once

#include "game/race/CsvReaderWObject.h"

#include <string>

namespace Wm3::Menu
{

// A player's public information: "nick,edition,country". The nick is kept as
// read; the edition is kept as UTF-8 (a text UTF-8 cannot hold leaves it as it
// was). Class attributes: "Nick", "Edition", "Country".
class PlayerInfo : public CsvReaderWObject
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    static void DeclareAttributes();

    PlayerInfo();

    bool ReadCsv(std::u16string_view text) override;
    virtual bool Set(const std::u16string& nick, const String& edition, int country);
    std::u16string& GetNick() { return mNick; }
    String& GetEdition() { return mEdition; }
    int GetCountry() const { return mCountry; }
    void SetCountry(int country) { mCountry = country; }

    // Object's + 52.
    int GetMemorySize() const override;

private:
    std::u16string mNick;
    String mEdition;
    int mCountry = 0;
};

}

WM3_REGISTER_CLASS(Wm3::Menu::PlayerInfo);
