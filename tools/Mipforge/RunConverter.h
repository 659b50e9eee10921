#pragma once

namespace Wm3
{
class CommandLine;
}

namespace Mipforge
{

// The converter's main routine. The options "res" (a plain search directory, kept
// as given: it needs its trailing separator) and "xml" (a job file) come first,
// then the paths to convert, each found through the search path "./" (scrambled)
// and the "res" directory; then the job file's entries. Answers -1 for an empty
// command line, 1 when a path or job entry could not be found or converted, else 0.
int RunConverter(Wm3::CommandLine& commandLine);

}
