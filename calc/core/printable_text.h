#pragma once
// Text from a file, shown in a message on a terminal: a key or a column's heading as the file
// spells it. Printable UTF-8 stays as it is; control characters (C0, DEL, C1) and bytes that
// are no UTF-8 are shown as \xNN, so that no byte of a file can end a message early (a NUL) or
// drive the terminal (an escape sequence).

#include <string>
#include <string_view>

namespace orvanto::calc {

std::string PrintableText(std::string_view text);

}  // namespace orvanto::calc
