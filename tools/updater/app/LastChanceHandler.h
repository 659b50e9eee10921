#pragma once

#include "platform/FaultHandler.h"

#include <cstddef>
#include <string>

namespace Updater
{

// The exit code of a process that the last-chance handler ended (the marker bit
// 0x08000000 of the system's own codes, in the byte a Linux exit status keeps).
constexpr int LastChanceExitCode = 8;

// Makes the fault handler of the process log every fault to the log file: the line
// "UNCAUGHT EXCEPTION, exception code=%08X, address=%08X" and the call-stack dump
// as error lines of the default channel (UTF-16LE, the log's line format), or
// "*** Recursive Stack Dump skipped ***" for a fault inside the report; the
// process then ends with LastChanceExitCode. False when the file does not open or
// the handler cannot be installed.
bool InstallLastChanceHandler(const std::string& logFileName);

// The log lines of a fault, without their timestamps, in the order they are
// written; what the handler writes, made with async-signal-safe calls only. Each
// line is written into the buffer and answers its length (0 when it did not fit).
std::size_t FormatExceptionLine(const Platform::FaultReport& report, char* buffer, std::size_t size);
std::size_t FormatCallStack(const Platform::FaultReport& report, char* buffer, std::size_t size);

}
