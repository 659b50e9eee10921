#pragma once

namespace Wm3
{

class String;

// XORs size bytes at data with the key stream of a file's relative path, in place;
// applying it twice restores the bytes. The path is keyed case-insensitively (ASCII
// letters only) with '\' counted as '/', so "Textures\Grass.PNG" and
// "textures/grass.png" share a stream while "./textures/grass.png" does not. A size
// of 0 or less changes nothing. The engine and the updater must agree on every bit.
void ScrambleFileData(const String& path, char* data, int size);

}
