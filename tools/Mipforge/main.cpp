// Hands the arguments to the converter's entry point as one command text, quoting
// those the command-line splitter would otherwise cut or misread.

#include "Mipforge/WinMain.h"
#include "platform/Memory.h"

#include <string>

namespace
{

bool NeedsQuotes(const std::string& argument)
{
    return argument.empty() || argument[0] == '"' || argument.find_first_of(" \t\r\n") != std::string::npos;
}

}

int main(int argc, char** argv)
{
    Platform::ShareHeapOnHugePages();
    std::string commandText;
    for (int i = 1; i < argc; ++i)
    {
        std::string argument(argv[i]);
        if (!commandText.empty())
        {
            commandText += ' ';
        }
        commandText += NeedsQuotes(argument) ? "\"" + argument + "\"" : argument;
    }
    return Mipforge::WinMain(commandText.c_str());
}
