#pragma once
// CSV as the batch reads and writes it: RFC 4180 with one record per line. The stream is read
// in blocks of whole lines, or line by line, in constant memory whatever a line's length; a
// line splits into its fields; a field is written back quoted where it must be.
//
// The rules, and where they differ from RFC 4180:
// - A line ends at "\n"; a "\r" right before it goes with it, so CRLF and LF files read alike.
//   A UTF-8 byte-order mark at the start of the stream is dropped.
// - Fields are separated by commas. A field may be quoted: "..." holds commas, and "" stands
//   for one quote. Blanks and tabs around a quoted field are dropped (RFC 4180 counts them as
//   part of the field, which then may not be quoted); an unquoted field is taken as it stands,
//   blanks and any quote inside included.
// - A quoted field ends on its own line: a line break inside quotes, which RFC 4180 allows,
//   is refused, so that a stray quote spoils its own row and not every row after it.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvanto::calc {

// Splits `line` (without its line end) into `fields`, which it clears first. A field is a view
// of `line`, or of `unquoted` for a quoted field that holds "" (`unquoted` is cleared and
// reserved to the line's length, so no view moves while the fields are used). Returns "" for a
// good line, else why it is none; `fields` then holds what was read before the fault.
std::string_view SplitCsvLine(std::string_view line, std::vector<std::string_view>& fields,
                              std::string& unquoted);

// Appends `field` to `out`, quoted (with "" for each quote) when it holds a comma, a quote or
// a line-end character; SplitCsvLine reads it back as the same bytes.
void AppendCsvField(std::string& out, std::string_view field);

// The same field written at `at`, which has room for CsvFieldRoom(field.size()) bytes; returns
// the end of what it wrote.
constexpr std::size_t CsvFieldRoom(std::size_t fieldBytes) { return 2 * fieldBytes + 2; }
char* PutCsvField(char* at, std::string_view field);

// Fills the buffer given with up to its size in bytes and returns how many; 0 at the end.
// Throws to report a failure.
using ReadBytes = std::function<std::size_t(char* buffer, std::size_t size)>;

// A line of a stream.
struct StreamLine {
  std::string_view text;     // without its line end
  std::uint64_t number = 0;  // 1 for the stream's first line
  bool tooLong = false;      // longer than the cap: text is empty, the line was skipped
};

// Whole lines of a byte stream, a block of them at a time, in constant memory: for threads
// that each take a block and find its lines themselves (BlockLines). The reader does no work
// per line: it reads about a block's worth, ends the block after its last line end (the line
// begun there goes on at the start of the next block) and counts the block's line ends, so
// that each block knows the number of its first line. A line longer than the cap is skipped
// as it is read, never held whole, and the block after it starts by saying so.
class BlockReader {
 public:
  struct Block {
    std::unique_ptr<char[]> bytes;  // kept from one use to the next
    std::size_t capacity = 0;
    // The lines are bytes[begin, size): each ends with its "\n", but for a last line of the
    // stream without one.
    std::size_t begin = 0;
    std::size_t size = 0;
    std::uint64_t firstLine = 0;  // the number of its first line
    std::uint64_t lines = 0;      // how many it holds, the skipped one included
    bool skippedFirst = false;    // its first line was over the cap: skipped, not in bytes

    std::string_view Text() const { return {bytes.get() + begin, size - begin}; }
  };

  // Blocks of about `blockBytes` (at least 1), more where a line is longer than the block, up
  // to the longest line that is held, `maxLineBytes`, and its line end.
  BlockReader(ReadBytes read, std::size_t maxLineBytes, std::size_t blockBytes);

  // Fills `block` with the next lines; false at the end of the stream. Given `inputWaiting`
  // (whether more input waits to be read, so that reading would not wait), a block ends where
  // it holds a whole line and no more input waits. A failure of the stream ends the block
  // before it, whose lines are whole, and is thrown by the next call; the line it broke off is
  // lost.
  bool Next(Block& block, const std::function<bool()>& inputWaiting = {});

  // Whether Next would give a block without reading: the stream has ended or failed.
  bool Ended() const { return m_atEnd; }

  // Bytes taken from the stream so far, the byte-order mark included.
  std::uint64_t BytesRead() const { return m_bytesRead; }
  std::size_t MaxLineBytes() const { return m_maxLineBytes; }

 private:
  std::size_t ReadInto(Block& block, std::size_t size);
  void Reserve(Block& block, std::size_t bytes) const;
  bool SkipLongLine(Block& block);

  ReadBytes m_read;
  std::size_t m_maxLineBytes;
  std::size_t m_blockBytes;
  std::string m_carry;      // the line begun at the end of the last block
  bool m_skipping = false;  // within a line over the cap
  bool m_atEnd = false;
  bool m_byteOrderMarkSeen = false;  // the start of the stream is read and looked at
  std::exception_ptr m_failure;
  std::uint64_t m_lines = 0;
  std::uint64_t m_bytesRead = 0;
};

// The lines of a block, in order, with their numbers; a line longer than the cap is given as
// too long, without its text.
class BlockLines {
 public:
  BlockLines(const BlockReader::Block& block, std::size_t maxLineBytes);

  // The next line; false after the block's last. Its text is valid while the block is.
  bool Next(StreamLine& line);

  // Where the lines not yet given start in the block's bytes, and the number of the first.
  std::size_t Offset() const { return m_at; }
  std::uint64_t NextNumber() const { return m_number; }

 private:
  const char* m_bytes;
  std::size_t m_at;
  std::size_t m_end;
  std::size_t m_maxLineBytes;
  std::uint64_t m_number;
  bool m_skippedFirst;
};

// Lines of a byte stream, one at a time, in constant memory (BlockReader's blocks, walked).
class LineReader {
 public:
  using Read = ReadBytes;
  using Line = StreamLine;

  LineReader(Read read, std::size_t maxLineBytes);

  // The next line, its text valid until the next call; false at the end of the stream. A last
  // line without a line end counts. A failure of the stream is thrown after the whole lines
  // read before it.
  bool Next(Line& line);

  // Bytes taken from the stream so far, the byte-order mark included.
  std::uint64_t BytesRead() const { return m_blocks.BytesRead(); }
  std::size_t MaxLineBytes() const { return m_blocks.MaxLineBytes(); }

 private:
  BlockReader m_blocks;
  BlockReader::Block m_block;
  std::optional<BlockLines> m_lines;
};

}  // namespace orvanto::calc
