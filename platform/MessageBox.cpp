/*
 * Shows messages and questions in two ways: as lines on standard error answered from standard
 * input, and as a modal box on an X11 display. The display call opens its own connection, shows
 * the box and closes the connection before it returns.
 */
#include "platform/MessageBox.h"

#include "platform/x11/X11Connection.h"
#include "platform/x11/X11MessageWindow.h"

#include <cstdio>
#include <strings.h>
#include <unistd.h>

namespace Platform
{

void ShowMessageBox(WindowHandle, const std::string& caption, const std::string& text)
{
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
}

bool AskOkCancel(WindowHandle, const std::string& caption, const std::string& text)
{
    // Unless both standard input and standard error are terminals, nobody can answer, so nothing
    // is printed and the answer is cancel.
    if (!isatty(STDIN_FILENO) || !IsStandardErrorTerminal())
    {
        return false;
    }
    std::fprintf(stderr, "%s: %s [y/N] ", caption.c_str(), text.c_str());
    std::fflush(stderr);
    char answer[16] = {};
    if (!std::fgets(answer, sizeof answer, stdin))
    {
        return false;
    }
    // fgets keeps the line end, so it is cut off here; otherwise a typed "yes" would arrive as
    // "yes\n" and would not match.
    for (char* end = answer; *end; ++end)
    {
        if (*end == '\n' || *end == '\r')
        {
            *end = 0;
            break;
        }
    }
    return strcasecmp(answer, "y") == 0 || strcasecmp(answer, "yes") == 0;
}

bool IsStandardErrorTerminal()
{
    return isatty(STDERR_FILENO) == 1;
}

MessageAnswer ShowMessageOnDisplay(unsigned long owner, const std::string& caption, const std::string& text,
    MessageSign sign, bool withCancel, const std::function<bool()>& keepWaiting)
{
    ::Display* display = X11::OpenConnection(nullptr);
    if (!display)
    {
        return MessageAnswer::NotShown;
    }
    MessageAnswer answer = MessageAnswer::NotShown;
    {
        X11::MessageWindow box(display, text, sign, withCancel);
        if (box.Create(owner, caption))
        {
            answer = box.Run(keepWaiting);
        }
    }
    X11::CloseConnection(display);
    return answer;
}

}
