#pragma once

namespace Wm3
{

class Rtti;

// The type records of the game's front end: names and bases only, no factory, so
// Object::New of one of them makes nothing. Built at start-up by this library's
// static initializers, after the engine records they name as bases, and destroyed
// at exit before those. "Wm3.AlienInterface" and "Wm3.Component" are the engine's
// own records and are not made again.
class FrontEndTypeRecords
{
public:
    // Builds the records once; later calls only answer true.
    static bool Build();

    static int GetQuantity();
    static const Rtti& GetRecord(int i);
};

}
