#pragma once

#include <string>
#include <vector>

// Processes started with an argument vector, never through a shell.
namespace Platform
{

// Starts the program named by the first argument (looked up on the search path
// when it holds no '/') with the arguments, inheriting open descriptors, the
// environment and the working directory. 0 with the process id, else the error
// number.
int StartProcess(const std::vector<std::string>& arguments, int& processId);

// Ends the process at once; a later query of it answers the exit code given here.
// 0, or the error number (ESRCH when there is no such process).
int KillProcess(int processId, int exitCode);

// Whether a process of ours is still running, or its exit code once it has ended
// (128 + the signal number for one ended by a signal not sent by KillProcess).
// 0, or the error number: ESRCH when there is no such process (an ended process is
// gone once it has been reported), ECHILD when it is not a child of this process.
int QueryProcess(int processId, bool& running, int& exitCode);

// A process started with its standard input on one pipe of ours and its standard
// output and standard error on another. The ends kept here are close-on-exec, so
// no later child inherits them; the output end never blocks.
struct PipedProcess
{
    int mProcessId = 0;
    // Write end of the process's standard input.
    int mInput = -1;
    // Read end of the process's standard output and standard error.
    int mOutput = -1;
};

// Starts the program as StartProcess does, on pipes; the process inherits no
// descriptor of ours but the three standard ones. Neither end kept here blocks. A
// process that writes to a pipe whose reader is gone gets SIGPIPE unless it ignores
// it; a child inherits that choice. 0, or the error number (nothing is left open
// then).
int StartPipedProcess(const std::vector<std::string>& arguments, PipedProcess& process);

// Appends the bytes the pipe holds now, without waiting, whether or not the
// descriptor blocks. 0 (possibly with nothing read), -1 once the writer has closed
// its end and everything was read, or the error number.
int ReadAvailable(int descriptor, std::string& bytes);
// Writes every byte, waiting at most a second for room while the reader is slow.
// 0, or the error number (EPIPE when the reader is gone, ETIMEDOUT).
int WritePipe(int descriptor, const std::string& bytes);
// Closes one end; -1 is ignored.
void ClosePipe(int descriptor);

// This process's own command line: its arguments joined by blanks, each one that
// holds a blank or is empty in double quotes.
std::string GetProcessCommandLine();

// The file this process runs, links resolved, as an absolute path; empty when the
// system does not tell.
std::string GetProgramFile();

}
