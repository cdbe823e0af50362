#pragma once
// CSV as the batch reads and writes it: RFC 4180 with one record per line. The stream is read
// line by line in constant memory, whatever a line's length; a line splits into its fields;
// a field is written back quoted where it must be.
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
#include <functional>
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

// Lines of a byte stream, one at a time, in constant memory: a line longer than the cap is
// skipped to its end as it is read and reported as such, never held whole.
class LineReader {
 public:
  // Fills the buffer given with up to its size in bytes and returns how many; 0 at the end.
  // Throws to report a failure, which goes on to the caller of Next.
  using Read = std::function<std::size_t(char* buffer, std::size_t size)>;

  struct Line {
    std::string_view text;     // without its line end; valid until the next call
    std::uint64_t number = 0;  // 1 for the stream's first line
    bool tooLong = false;      // longer than the cap: text is empty, the line was skipped
  };

  LineReader(Read read, std::size_t maxLineBytes);

  // The next line; false at the end of the stream. A last line without a line end counts.
  bool Next(Line& line);

  // Whether Next can answer without reading: a whole line is held, or the stream has ended.
  bool LineHeld() const;

  // Bytes taken from the stream so far, the byte-order mark included.
  std::uint64_t BytesRead() const { return m_bytesRead; }
  std::size_t MaxLineBytes() const { return m_maxLineBytes; }

 private:
  void Fill();
  void SkipToLineEnd();
  bool Finish(Line& line, std::string_view text);

  Read m_read;
  std::size_t m_maxLineBytes;
  std::vector<char> m_buffer;
  std::size_t m_begin = 0;  // the unread bytes are m_buffer[m_begin, m_end)
  std::size_t m_end = 0;
  bool m_atEnd = false;
  bool m_started = false;
  std::uint64_t m_lineNumber = 0;
  std::uint64_t m_bytesRead = 0;
};

}  // namespace orvanto::calc
