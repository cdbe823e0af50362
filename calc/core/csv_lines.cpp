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

constexpr std::uint64_t kOnes = 0x0101010101010101;
constexpr std::uint64_t kTops = 0x8080808080808080;
constexpr std::uint64_t kCommas = kOnes * ',';
constexpr std::uint64_t kQuotes = kOnes * '"';

// The top bit of each byte of `word` that is `pattern`'s byte, and no other: the exclusive or
// makes those bytes zero, and adding 0x7F to each byte's low seven bits carries into its top
// bit exactly when the byte is not zero (no byte carries into the next).
std::uint64_t MatchingBytes(std::uint64_t word, std::uint64_t pattern) {
  constexpr std::uint64_t kLows = ~kTops;
  const std::uint64_t x = word ^ pattern;
  return ~(((x & kLows) + kLows) | x | kLows);
}

// The first comma in text from `at` on, or text's size. Eight bytes at a time: a byte of the
// word that is a comma becomes zero after the exclusive or, and the lowest byte whose top bit
// then survives (x - 0x01..) & ~x & 0x80.. is the first zero byte (borrows run only upwards,
// so they mark bytes above it, never below).
std::size_t FindComma(std::string_view text, std::size_t at) {
  if constexpr (std::endian::native == std::endian::little) {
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

// The line reader's blocks.
constexpr std::size_t kLineReaderBlockBytes = std::size_t{64} * 1024;

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// The "\n" in `text`: 64 bytes at a time in a loop of fixed length, which the compiler turns
// into vector compares (some 18 GB/s where a memchr per line gives 10).
std::uint64_t CountLineEnds(std::string_view text) {
  std::uint64_t count = 0;
  std::size_t at = 0;
  for (; at + 64 <= text.size(); at += 64) {
    unsigned hits = 0;
    for (std::size_t i = 0; i < 64; ++i) hits += text[at + i] == '\n' ? 1u : 0u;
    count += hits;
  }
  for (; at < text.size(); ++at) count += text[at] == '\n' ? 1u : 0u;
  return count;
}

}  // namespace

namespace {

// A line that holds no quote is its fields between the commas, each with its blanks: what the
// rules below give it too. Eight bytes at a time, each word's commas and quotes found together;
// false, with `fields` part-filled, at the first quote.
bool SplitUnquotedLine(std::string_view line, std::vector<std::string_view>& fields) {
  if constexpr (std::endian::native != std::endian::little) return false;
  const char* const data = line.data();
  std::size_t start = 0;  // of the field being read
  std::size_t at = 0;
  for (; at + 8 <= line.size(); at += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, data + at, 8);
    if (MatchingBytes(word, kQuotes) != 0) return false;
    for (std::uint64_t commas = MatchingBytes(word, kCommas); commas != 0; commas &= commas - 1) {
      const std::size_t comma = at + static_cast<std::size_t>(std::countr_zero(commas)) / 8;
      fields.emplace_back(data + start, comma - start);
      start = comma + 1;
    }
  }
  for (; at < line.size(); ++at) {
    if (data[at] == '"') return false;
    if (data[at] == ',') {
      fields.emplace_back(data + start, at - start);
      start = at + 1;
    }
  }
  fields.emplace_back(data + start, line.size() - start);
  return true;
}

}  // namespace

std::string_view SplitCsvLine(std::string_view line, std::vector<std::string_view>& fields,
                              std::string& unquoted) {
  fields.clear();
  unquoted.clear();
  unquoted.reserve(line.size());
  if (SplitUnquotedLine(line, fields)) return {};
  fields.clear();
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

void AppendCsvField(std::string& out, std::string_view field) {
  const std::size_t start = out.size();
  out.resize(start + CsvFieldRoom(field.size()));
  const char* const end = PutCsvField(out.data() + start, field);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

BlockReader::BlockReader(ReadBytes read, std::size_t maxLineBytes, std::size_t blockBytes)
    : m_read(std::move(read)),
      m_maxLineBytes(maxLineBytes),
      m_blockBytes(std::max<std::size_t>(blockBytes, 1)) {}

// Gives the block room for `bytes` in all, its bytes kept.
void BlockReader::Reserve(Block& block, std::size_t bytes) const {
  if (block.capacity >= bytes) return;
  const std::size_t capacity = std::max(bytes, m_blockBytes);
  auto grown = std::make_unique_for_overwrite<char[]>(capacity);
  if (block.size > 0) std::memcpy(grown.get(), block.bytes.get(), block.size);
  block.bytes = std::move(grown);
  block.capacity = capacity;
}

// Reads up to `size` bytes after the block's; 0 at the end of the stream or at a failure, which
// is kept for the next call of Next.
std::size_t BlockReader::ReadInto(Block& block, std::size_t size) {
  Reserve(block, block.size + size);
  std::size_t got = 0;
  try {
    got = m_read(block.bytes.get() + block.size, size);
  } catch (...) {
    m_failure = std::current_exception();
  }
  if (got == 0) m_atEnd = true;
  block.size += got;
  m_bytesRead += got;
  return got;
}

// Drops the rest of a line over the cap, through its line end; what follows that is the
// block's. False when the stream failed first (the line is lost with the failure).
bool BlockReader::SkipLongLine(Block& block) {
  while (true) {
    block.size = 0;
    if (ReadInto(block, m_blockBytes) == 0) {
      if (m_failure) return false;
      break;  // the stream's last line
    }
    const char* begin = block.bytes.get();
    if (const void* end = std::memchr(begin, '\n', block.size)) {
      const auto next = static_cast<std::size_t>(static_cast<const char*>(end) - begin) + 1;
      std::memmove(block.bytes.get(), begin + next, block.size - next);
      block.size -= next;
      break;
    }
  }
  m_skipping = false;
  block.skippedFirst = true;
  return true;
}

bool BlockReader::Next(Block& block, const std::function<bool()>& inputWaiting) {
  block.begin = block.size = 0;
  block.lines = 0;
  block.firstLine = m_lines + 1;
  block.skippedFirst = false;
  if (m_failure) std::rethrow_exception(std::exchange(m_failure, nullptr));
  if (m_skipping) {
    if (!SkipLongLine(block)) std::rethrow_exception(std::exchange(m_failure, nullptr));
  } else {
    if (!m_carry.empty()) {
      Reserve(block, m_carry.size());
      std::memcpy(block.bytes.get(), m_carry.data(), m_carry.size());
      block.size = m_carry.size();
      m_carry.clear();
    }
  }
  bool lineEnd = block.Text().find('\n') != std::string_view::npos;
  while (true) {
    if (!m_byteOrderMarkSeen && (block.size >= kUtf8ByteOrderMark.size() || m_atEnd)) {
      m_byteOrderMarkSeen = true;
      if (std::string_view(block.bytes.get(), block.size).starts_with(kUtf8ByteOrderMark)) {
        block.begin = kUtf8ByteOrderMark.size();
      }
    }
    if (m_atEnd) break;
    const std::size_t held = block.size - block.begin;
    if (m_byteOrderMarkSeen) {
      if (lineEnd && (held >= m_blockBytes || (inputWaiting && !inputWaiting()))) break;
      // No line end, and more bytes than the longest line and a "\r" take: too long.
      if (!lineEnd && held > m_maxLineBytes + 1) {
        if (block.skippedFirst) {
          // A second line over the cap: the block is the first alone.
          block.size = block.begin;
          m_skipping = true;
          break;
        }
        block.begin = 0;
        if (!SkipLongLine(block)) std::rethrow_exception(std::exchange(m_failure, nullptr));
        lineEnd = block.Text().find('\n') != std::string_view::npos;
        continue;
      }
    }
    // Up to a block's worth; past that only while no line has ended, up to the longest line.
    const std::size_t lineRoom = m_maxLineBytes + 2;
    const std::size_t want = held < m_blockBytes ? m_blockBytes - held
                             : held < lineRoom   ? lineRoom - held
                                                 : 1;
    const std::size_t before = block.size;
    if (ReadInto(block, want) > 0 && !lineEnd) {
      lineEnd = std::memchr(block.bytes.get() + before, '\n', block.size - before) != nullptr;
    }
  }
  if (m_failure) m_skipping = false;
  // The block ends after its last line end, but for the stream's last line; a line that a
  // failure broke off is dropped.
  if (!m_atEnd || m_failure) {
    const std::size_t last = block.Text().rfind('\n');
    const std::size_t end = last == std::string_view::npos ? block.begin : block.begin + last + 1;
    const std::size_t rest = block.size - end;
    if (!m_failure && !m_skipping) {
      if (rest > m_maxLineBytes + 1) {
        m_skipping = true;
      } else {
        m_carry.assign(block.bytes.get() + end, rest);
      }
    }
    block.size = end;
  }
  const std::string_view text = block.Text();
  block.lines = CountLineEnds(text) + (!text.empty() && text.back() != '\n' ? 1 : 0) +
                (block.skippedFirst ? 1 : 0);
  m_lines += block.lines;
  if (block.lines == 0) {
    if (m_failure) std::rethrow_exception(std::exchange(m_failure, nullptr));
    return false;
  }
  return true;
}

BlockLines::BlockLines(const BlockReader::Block& block, std::size_t maxLineBytes)
    : m_bytes(block.bytes.get()),
      m_at(block.begin),
      m_end(block.size),
      m_maxLineBytes(maxLineBytes),
      m_number(block.firstLine),
      m_skippedFirst(block.skippedFirst) {}

bool BlockLines::Next(StreamLine& line) {
  if (m_skippedFirst) {
    m_skippedFirst = false;
    line = {{}, m_number++, true};
    return true;
  }
  if (m_at == m_end) return false;
  const char* begin = m_bytes + m_at;
  std::size_t length = m_end - m_at;
  if (const void* found = std::memchr(begin, '\n', length)) {
    length = static_cast<std::size_t>(static_cast<const char*>(found) - begin);
    m_at += length + 1;
  } else {
    m_at = m_end;  // the stream's last line, without its line end
  }
  std::string_view text(begin, length);
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  line.number = m_number++;
  line.tooLong = text.size() > m_maxLineBytes;
  line.text = line.tooLong ? std::string_view() : text;
  return true;
}

LineReader::LineReader(Read read, std::size_t maxLineBytes)
    : m_blocks(std::move(read), maxLineBytes, kLineReaderBlockBytes) {}

bool LineReader::Next(Line& line) {
  while (!m_lines || !m_lines->Next(line)) {
    m_lines.reset();
    if (!m_blocks.Next(m_block)) return false;
    m_lines.emplace(m_block, m_blocks.MaxLineBytes());
  }
  return true;
}

}  // namespace orvanto::calc
