// Text from a server on its way to a terminal: control characters in it
// would be read by the terminal as commands (moving the cursor, retitling
// the window, rewriting what is already on the screen).
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

namespace qelvo {

// text with every C0 control character (except line feed and tab), DEL and
// every C1 control character written as a JSON-style escape (\u001b,
// \u009b), so indented JSON stays valid JSON, and a byte of 0x80..0x9F that
// is not part of valid UTF-8 as \x9b (terminals in 8-bit mode take those as
// controls). Everything else, invalid UTF-8 above 0x9F included, is kept.
std::string EscapeControls(std::string_view text);

// Whether stream is the process's standard output or error stream and that
// stream is a terminal. Any other stream (a file, a string) is not.
bool IsTerminal(const std::ostream& stream);

}  // namespace qelvo
