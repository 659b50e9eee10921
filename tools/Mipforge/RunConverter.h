#pragma once

namespace Wm3
{
class CommandLine;
}

namespace Mipforge
{

// The converter's main routine. The options "res" (a plain search directory, with
// or without its trailing separator), "xml" (a job file) and "threads" (how many
// threads compress; one per processor when absent) come first, then the paths to
// convert, each found through the search path "./" (scrambled) and the "res"
// directory; then the job file's entries. "-h" or "--help" anywhere prints the
// usage on standard output and converts nothing. Answers the exit code: 0, 1 when
// a path or job entry could not be found or converted, 2 with the usage on
// standard error when nothing is named to convert or an option is wrong.
int RunConverter(Wm3::CommandLine& commandLine);

}
