#pragma once

#include <string>
#include <string_view>

namespace Updater
{

// Text from outside (names, addresses, notices, server messages) made safe to
// show: no control character reaches a log line, a terminal or a message box as
// itself. A control character is written as "\r", "\n", "\t" or "\x" and two
// lower-case hexadecimal digits.

// Appends the character of the code (below 256) as the log writes it: escaped
// when it is a control character (below 32, 127, and 128 to 159).
void AppendEscaped(std::string& text, unsigned code);

// The log's form of 8-bit text: every byte below 32 and 127 escaped; bytes from
// 128 on (UTF-8) pass as they are. A name so escaped keeps to one line.
std::string EscapeControls(std::string_view text);

// The form of UTF-8 text shown to a person: line ends ("\n", "\r\n" and "\n\r")
// become "\n" and a tab stays, so a message keeps its lines; every other control
// character is escaped, the C1 controls (U+0080 to U+009F) included.
std::string ShownText(std::string_view text);
// The same for wide text, as UTF-8.
std::string ShownText(std::u16string_view text);

}
