#pragma once

namespace Wm3
{
class CommandLine;
}

namespace Mipforge
{

// The converter's main routine. The options "res" (a plain search directory, with
// or without its trailing separator), "xml" (a job file) and "threads" (how many
// threads compress; one per processor when absent), and the system's
// "installation" and "game", each at most once and with its value, come first,
// then the paths to convert, each found through the search path "./" (scrambled)
// and the "res" directory; then the job file's entries. "-h" or "--help"
// anywhere prints the usage on standard output and converts nothing. Answers the
// exit code: 0, 1 when a path, the job file or a job entry could not be found,
// used or converted, 2 with the usage on standard error, before anything is
// converted, when nothing is named to convert or an option is wrong, unknown or
// after a path.
int RunConverter(Wm3::CommandLine& commandLine);

}
