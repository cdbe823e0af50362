// Text from outside made safe and short enough to show in a message.

#include "calc/core/printable_text.h"

namespace orvanto::calc {

std::string PrintableText(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i);
    const std::size_t length = lead < 0x80             ? 1
                               : (lead & 0xE0) == 0xC0 ? 2
                               : (lead & 0xF0) == 0xE0 ? 3
                               : (lead & 0xF8) == 0xF0 ? 4
                                                       : 0;
    bool printable = length != 0 && i + length <= text.size();
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; printable && k < length; ++k) {
      printable = (byte(i + k) & 0xC0) == 0x80;
      c = c << 6 | (byte(i + k) & 0x3F);
    }
    constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};  // below: an overlong form
    printable = printable && c >= kSmallest[length] && c <= 0x10FFFF &&
                !(c >= 0xD800 && c <= 0xDFFF) && c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0);
    if (printable) {
      out.append(text.substr(i, length));
      i += length;
    } else {
      constexpr char kHex[] = "0123456789abcdef";
      out.append("\\x").push_back(kHex[lead >> 4]);
      out.push_back(kHex[lead & 0xF]);
      ++i;
    }
  }
  return out;
}

namespace {

// The first kShownTextBytes of a long text, cut before a UTF-8 sequence rather than inside one
// (a cut sequence would show as \xNN bytes that the text does not hold).
std::string_view StartOf(std::string_view text) {
  std::size_t cut = kShownTextBytes;
  for (int back = 0; back < 3 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80; ++back) {
    --cut;
  }
  if ((static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) cut = kShownTextBytes;
  return text.substr(0, cut);
}

std::string LengthNote(std::string_view text) {
  return " (" + std::to_string(text.size()) + " bytes)";
}

}  // namespace

std::string ShownText(std::string_view text) {
  if (text.size() <= kLongTextBytes) return PrintableText(text);
  return PrintableText(StartOf(text)) + "..." + LengthNote(text);
}

std::string QuotedText(std::string_view text) {
  // Appended in turn rather than added: GCC 12 warns wrongly of an overflow in the inlined
  // insert of "\"" + a temporary string at -O2.
  std::string quoted = "\"";
  if (text.size() <= kLongTextBytes) {
    quoted.append(PrintableText(text)).push_back('"');
  } else {
    quoted.append(PrintableText(StartOf(text))).append("...\"").append(LengthNote(text));
  }
  return quoted;
}

}  // namespace orvanto::calc
