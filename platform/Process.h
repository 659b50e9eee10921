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

// This process's own command line: its arguments joined by blanks, each one that
// holds a blank or is empty in double quotes.
std::string GetProcessCommandLine();

}
