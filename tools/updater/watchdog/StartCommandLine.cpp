/*
 * Derives the command line that a started program receives. A line with a "magic" option keeps its
 * options only when the value matches the MD5 hex of a fixed four-byte value; otherwise only the
 * program name is kept. ClientCommandLine applies that check when magic is present, and otherwise
 * joins the program name with the watchdog's parameters.
 */
#include "updater/watchdog/StartCommandLine.h"

#include "foundation/application/CommandLine.h"
#include "updater/crypto/HexOfBytes.h"
#include "updater/crypto/Md5.h"
#include "updater/watchdog/Watchdog.h"

namespace Updater
{

std::string Md5HexOfBytes(const void* bytes, std::size_t length)
{
    unsigned char digest[Md5::DigestSize];
    Md5OfBuffer(digest, bytes, length);
    return HexText(digest, Md5::DigestSize);
}

std::string MagicText()
{
    const unsigned char magic[4] = {0x51, 0x56, 0x55, 0x50};
    // The digest is recomputed from the same bytes on every call, so the result never changes.
    return Md5HexOfBytes(magic, sizeof(magic));
}

Wm3::String GuardCommandLine(const Wm3::String& commandLine)
{
    Wm3::CommandLine options(commandLine.GetText());
    Wm3::String magic;
    if (options.GetOption("magic", magic) == 0 || magic == MagicText().c_str())
    {
        return commandLine;
    }
    Wm3::String program;
    // A line whose magic does not match loses all its options; when it also has no program name,
    // the text "exe" is returned.
    return options.GetFilename(program) > 0 ? program : Wm3::String("exe");
}

Wm3::String ClientCommandLine(const Wm3::String& commandLine, const Watchdog& platform)
{
    Wm3::CommandLine options(commandLine.GetText());
    Wm3::String magic;
    if (options.GetOption("magic", magic) != 0)
    {
        return GuardCommandLine(commandLine);
    }
    const Wm3::String parameters = platform.GetParameters();
    Wm3::String program;
    // Without a program name the result is the parameters alone, with no leading space.
    return options.GetFilename(program) > 0 ? program + " " + parameters : parameters;
}

}
