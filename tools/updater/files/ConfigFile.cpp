/*
 * Reads and writes the updater's configuration text through the path-keyed scrambler, picks out
 * the program it names, and builds argument text from a command line. The same ScrambleFileData
 * call is used on read and on write. ReadConfig loads the whole file, unscrambles the buffer in
 * place and builds a string from it. WriteConfig scrambles a separate byte copy before saving.
 */
#include "updater/files/ConfigFile.h"

#include "foundation/application/CommandLine.h"
#include "foundation/application/System.h"
#include "system/ScrambleFileData.h"
#include "updater/logging/UpdaterLog.h"

#include <cstdlib>

namespace Updater
{

bool ReadConfig(const Wm3::String& path, Wm3::String& text)
{
    char* buffer = nullptr;
    int size = 0;
    if (!Wm3::System::Load(path.GetText(), buffer, size))
    {
        return false;
    }
    Wm3::ScrambleFileData(path, buffer, size);
    text = Wm3::String(size, buffer);
    // The buffer from System::Load is released with std::free once the string has been built from
    // it.
    std::free(buffer);
    return true;
}

bool WriteConfig(const Wm3::String& text, const Wm3::String& path)
{
    // Scrambling works on this byte vector, so the caller's text is left plain.
    std::vector<char> bytes(text.GetText(), text.GetText() + text.GetLength());
    Wm3::ScrambleFileData(path, bytes.data(), static_cast<int>(bytes.size()));
    if (!Wm3::System::Save(path.GetText(), bytes.data(), static_cast<int>(bytes.size())))
    {
        WriteLog("could not write config file:");
        return false;
    }
    return true;
}

std::vector<Wm3::String> ConfiguredPrograms(const Wm3::String& configText)
{
    Wm3::CommandLine options(configText.GetText());
    Wm3::String program;
    // A missing option and an empty value both give an empty list.
    if (options.GetOption("execute", program) > 0 && !program.IsEmpty())
    {
        return {program};
    }
    return {};
}

std::string CommandLineToArgumentText(const std::string& prefix, const Wm3::CommandLine& commandLine)
{
    std::string text = prefix;
    // Index 0 is skipped, so only the later arguments follow the prefix. For example, prefix run
    // with arguments a and b c gives: run a "b c".
    for (int i = 1; i < commandLine.GetCount(); ++i)
    {
        const Wm3::String& token = commandLine.GetArgument(i);
        const bool quoted = token.FindChar(' ') >= 0;
        text += ' ';
        if (quoted)
        {
            text += '"';
        }
        text += token.GetText();
        if (quoted)
        {
            text += '"';
        }
    }
    return text;
}

}
