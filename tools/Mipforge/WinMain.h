#pragma once

namespace Mipforge
{

// The converter's entry point: starts the engine, converts what the command text
// (the command line without the program name) names, and stops the engine. Answers
// the process exit code: -3 when the engine cannot start, else RunConverter's.
int WinMain(const char* commandText);

}
