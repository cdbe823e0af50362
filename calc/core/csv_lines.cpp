// CSV lines: splitting, quoting and the line reader.

#include "calc/core/csv_lines.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

namespace orvanto::calc {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::size_t SkipBlanks(std::string_view text, std::size_t at) {
  while (at < text.size() && IsBlank(text[at])) ++at;
  return at;
}

// The first comma in text from `at` on, or text's size. Eight bytes at a time: a byte of the
// word that is a comma becomes zero after the exclusive or, and the lowest byte whose top bit
// then survives (x - 0x01..) & ~x & 0x80.. is the first zero byte (borrows run only upwards,
// so they mark bytes above it, never below).
std::size_t FindComma(std::string_view text, std::size_t at) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    constexpr std::uint64_t kTops = 0x8080808080808080;
    constexpr std::uint64_t kCommas = kOnes * ',';
    for (; at + 8 <= text.size(); at += 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, text.data() + at, 8);
      const std::uint64_t x = word ^ kCommas;
      const std::uint64_t zeros = (x - kOnes) & ~x & kTops;
      if (zeros != 0) return at + static_cast<std::size_t>(std::countr_zero(zeros)) / 8;
    }
  }
  while (at < text.size() && text[at] != ',') ++at;
  return at;
}

// The reader's buffer: room for the longest line and its line end, and at least this much.
constexpr std::size_t kMinBufferBytes = std::size_t{64} * 1024;

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

std::string_view SplitCsvLine(std::string_view line, std::vector<std::string_view>& fields,
                              std::string& unquoted) {
  fields.clear();
  unquoted.clear();
  unquoted.reserve(line.size());
  std::size_t at = 0;
  while (true) {
    const std::size_t start = SkipBlanks(line, at);
    if (start < line.size() && line[start] == '"') {
      // A quoted field: up to the quote that is not doubled.
      std::size_t from = start + 1;
      std::size_t close = line.find('"', from);
      bool copied = false;
      const std::size_t copyStart = unquoted.size();
      while (close != std::string_view::npos && close + 1 < line.size() && line[close + 1] == '"') {
        unquoted.append(line.substr(from, close + 1 - from));  // the text and one quote
        copied = true;
        from = close + 2;
        close = line.find('"', from);
      }
      if (close == std::string_view::npos) return "a quoted field does not end on its line";
      if (copied) {
        unquoted.append(line.substr(from, close - from));
        fields.push_back(std::string_view(unquoted).substr(copyStart));
      } else {
        fields.push_back(line.substr(from, close - from));
      }
      at = SkipBlanks(line, close + 1);
      if (at == line.size()) return {};
      if (line[at] != ',') return "a quoted field goes on after its closing quote";
      ++at;
    } else {
      // An unquoted field, up to the next comma. Fields are short, a number or a name, so
      // eight bytes at a time beat a search call for each.
      const std::size_t comma = FindComma(line, at);
      fields.push_back(line.substr(at, comma - at));
      if (comma == line.size()) return {};
      at = comma + 1;
    }
  }
}

namespace {

// Whether a field is written as it is: it holds no comma, quote or line-end character. One look
// at each byte; find_first_of would search its four characters for each.
bool IsPlainField(std::string_view field) {
  return std::none_of(field.begin(), field.end(),
                      [](char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; });
}

}  // namespace

void AppendCsvField(std::string& out, std::string_view field) {
  if (IsPlainField(field)) {
    out.append(field);
    return;
  }
  out.push_back('"');
  for (const char c : field) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

char* PutCsvField(char* at, std::string_view field) {
  if (IsPlainField(field)) {
    // An empty view may have no bytes to point at, which memcpy must not be given.
    if (!field.empty()) std::memcpy(at, field.data(), field.size());
    return at + field.size();
  }
  *at++ = '"';
  for (const char c : field) {
    if (c == '"') *at++ = '"';
    *at++ = c;
  }
  *at++ = '"';
  return at;
}

LineReader::LineReader(Read read, std::size_t maxLineBytes)
    : m_read(std::move(read)),
      m_maxLineBytes(maxLineBytes),
      m_buffer(std::max(kMinBufferBytes, maxLineBytes + kMinBufferBytes / 4)) {}

// Moves the unread bytes to the front and reads after them; at the end of the stream, marks it.
void LineReader::Fill() {
  if (m_begin > 0) {
    std::memmove(m_buffer.data(), m_buffer.data() + m_begin, m_end - m_begin);
    m_end -= m_begin;
    m_begin = 0;
  }
  // Every caller leaves room: the buffer holds more than the longest line and its line end.
  if (m_end == m_buffer.size()) return;
  const std::size_t got = m_read(m_buffer.data() + m_end, m_buffer.size() - m_end);
  if (got == 0) m_atEnd = true;
  m_end += got;
  m_bytesRead += got;
}

// Drops everything up to and including the next line end, reading as it goes.
void LineReader::SkipToLineEnd() {
  while (true) {
    const char* begin = m_buffer.data() + m_begin;
    if (const void* end = std::memchr(begin, '\n', m_end - m_begin)) {
      m_begin += static_cast<std::size_t>(static_cast<const char*>(end) - begin) + 1;
      return;
    }
    m_begin = m_end = 0;
    if (m_atEnd) return;
    Fill();
  }
}

bool LineReader::Finish(Line& line, std::string_view text) {
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  line.number = ++m_lineNumber;
  line.tooLong = text.size() > m_maxLineBytes;
  line.text = line.tooLong ? std::string_view() : text;
  return true;
}

bool LineReader::LineHeld() const {
  return m_atEnd || std::memchr(m_buffer.data() + m_begin, '\n', m_end - m_begin) != nullptr;
}

bool LineReader::Next(Line& line) {
  if (!m_started) {
    m_started = true;
    while (!m_atEnd && m_end < kUtf8ByteOrderMark.size()) Fill();
    if (std::string_view(m_buffer.data(), m_end).starts_with(kUtf8ByteOrderMark)) {
      m_begin = kUtf8ByteOrderMark.size();
    }
  }
  while (true) {
    const char* begin = m_buffer.data() + m_begin;
    const std::size_t unread = m_end - m_begin;
    if (const void* end = std::memchr(begin, '\n', unread)) {
      const auto length = static_cast<std::size_t>(static_cast<const char*>(end) - begin);
      m_begin += length + 1;
      return Finish(line, std::string_view(begin, length));
    }
    // More unread bytes than the longest line and a "\r" take, and no line end: too long.
    if (unread > m_maxLineBytes + 1) {
      SkipToLineEnd();
      line.text = {};
      line.number = ++m_lineNumber;
      line.tooLong = true;
      return true;
    }
    if (m_atEnd) {
      if (unread == 0) return false;
      m_begin = m_end;
      return Finish(line, std::string_view(begin, unread));
    }
    Fill();
  }
}

}  // namespace orvanto::calc
