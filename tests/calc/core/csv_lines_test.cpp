// CSV lines: a line's fields, a field written back, and the line and block readers over streams
// that give their bytes in any pieces, in blocks of any size (a byte-order mark, CRLF, a last
// line without its end, lines at and over the cap, a line of a gigabyte), a stream's blocks
// that end where no more input waits, and a failure of the stream.

#include "calc/core/csv_lines.h"
#include "tests/support/case_name.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvanto::calc {
namespace {

using test::CaseName;
using test::PrintTo;

// ---------------------------------------------------------------------------------------------
// Splitting a line

struct SplitCase {
  const char* name;
  std::string line;
  std::vector<std::string> fields;  // when the line is good
  std::string fault;                // else why not
};

class SplitTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitTest, GivesTheFieldsOrTheFault) {
  const SplitCase& c = GetParam();
  std::vector<std::string_view> fields;
  std::string unquoted;
  EXPECT_EQ(SplitCsvLine(c.line, fields, unquoted), c.fault);
  if (c.fault.empty()) {
    EXPECT_EQ(std::vector<std::string>(fields.begin(), fields.end()), c.fields);
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, SplitTest, testing::Values(
    SplitCase{"Plain", "name,qts,vas", {"name", "qts", "vas"}, ""},
    SplitCase{"EmptyLineIsOneEmptyField", "", {""}, ""},
    SplitCase{"EmptyFields", ",a,,", {"", "a", "", ""}, ""},
    SplitCase{"BlanksOfAnUnquotedFieldStay", " a , b", {" a ", " b"}, ""},
    SplitCase{"QuotedComma", "\"12, sealed\",0.3", {"12, sealed", "0.3"}, ""},
    SplitCase{"DoubledQuote", "\"the \"\"big\"\" one\",1", {"the \"big\" one", "1"}, ""},
    SplitCase{"TwoFieldsWithDoubledQuotes", "\"a\"\"\",\"\"\"b\"", {"a\"", "\"b"}, ""},
    SplitCase{"OnlyAQuote", "\"\"\"\"", {"\""}, ""},
    SplitCase{"EmptyQuoted", "\"\",\"\"", {"", ""}, ""},
    SplitCase{"BlanksAroundAQuotedField", " \t\"a,b\" \t, c", {"a,b", " c"}, ""},
    SplitCase{"QuoteInsideAnUnquotedField", "12\" woofer,3", {"12\" woofer", "3"}, ""},
    SplitCase{"LongFieldsCommasInAndAcrossWords", "0123456789abcdefghij,k,,lmnopqrstu,vwxyz01234567",
        {"0123456789abcdefghij", "k", "", "lmnopqrstu", "vwxyz01234567"}, ""},
    SplitCase{"BytesThatLookLikeACommaAfterBorrows", "\x2d\x2b\xac\x2c\x2c\x01\x2cxyz\xac",
        {"\x2d\x2b\xac", "", "\x01", "xyz\xac"}, ""},
    SplitCase{"CarriageReturnInsideQuotes", "\"a\rb\"", {"a\rb"}, ""},
    SplitCase{"OtherBytesAsTheyAre", std::string("\xff\xfe,\x00z", 5), {"\xff\xfe", std::string("\x00z", 2)}, ""},
    SplitCase{"QuotedFieldAfterAWordOfPlainOnes", "abcdefgh,ijk,\"l,m\",n", {"abcdefgh", "ijk", "l,m", "n"}, ""},
    SplitCase{"BlanksThenAQuotedFieldInTheSecondWord", "a1234567, \"b,c\"", {"a1234567", "b,c"}, ""},
    SplitCase{"QuoteInTheBytesAfterTheWords", "abcdefghijklmnop,q\"", {"abcdefghijklmnop", "q\""}, ""},
    SplitCase{"QuoteAtTheEndOfAWord", "abcdefg\",h", {"abcdefg\"", "h"}, ""},
    SplitCase{"EveryByteOfTwoWordsAComma", std::string(16, ','), std::vector<std::string>(17, ""), ""},
    SplitCase{"UnterminatedAfterTheWords", "abcdefghijklmnop,\"q", {}, "a quoted field does not end on its line"},
    SplitCase{"Unterminated", "a,\"b,c", {}, "a quoted field does not end on its line"},
    SplitCase{"DoubledQuoteThenNoEnd", "\"a\"\"", {}, "a quoted field does not end on its line"},
    SplitCase{"TextAfterTheClosingQuote", "\"a\"b,c", {},
        "a quoted field goes on after its closing quote"}),
    CaseName<SplitCase>);
// clang-format on

// A comma at every place in and across the words of eight bytes that the split reads at once,
// after every count of bytes that are near a comma's value.
TEST(CsvSplit, FindsACommaAtEveryPlace) {
  for (std::size_t before = 0; before < 20; ++before) {
    for (const char filler : {'x', '\x2b', '\x2d', '\xac', '\x01'}) {
      SCOPED_TRACE(testing::Message() << before << " bytes of " << static_cast<int>(filler));
      const std::string first(before, filler);
      const std::string second(19 - before, filler);
      const std::string line = first + "," + second;
      std::vector<std::string_view> fields;
      std::string unquoted;
      ASSERT_EQ(SplitCsvLine(line, fields, unquoted), "");
      ASSERT_EQ(fields.size(), 2u);
      EXPECT_EQ(fields[0], first);
      EXPECT_EQ(fields[1], second);
    }
  }
}

// A field written back reads as the same bytes, alone and between others.
TEST(CsvField, WrittenBackReadsTheSame) {
  const std::string samples[] = {"",        "plain", "a,b",  "\"",          "\"\"x\"",
                                 " \"lead", "tail ", "a\rb", "comma,\"q\"", "\xff\x01"};
  for (const std::string& sample : samples) {
    SCOPED_TRACE(sample);
    std::string line = "x,";
    AppendCsvField(line, sample);
    line += ",y";
    std::vector<std::string_view> fields;
    std::string unquoted;
    ASSERT_EQ(SplitCsvLine(line, fields, unquoted), "");
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[1], sample);
  }
  std::string plain;
  AppendCsvField(plain, "Woofer 12");
  EXPECT_EQ(plain, "Woofer 12");
}

// Written into a buffer of exactly the room it asks for, a field gives the bytes it appends,
// the field of quotes only, which doubles each, included.
TEST(CsvField, PutFitsItsRoomAndWritesWhatAppendAppends) {
  const std::string samples[] = {"", "plain", "a,b", "\"", "\"\"\"\"", "a\nb", "\xff\x01,"};
  for (const std::string& sample : samples) {
    SCOPED_TRACE(sample);
    std::string appended;
    AppendCsvField(appended, sample);
    std::vector<char> room(CsvFieldRoom(sample.size()));
    const char* const begin = room.data();
    const char* const end = PutCsvField(room.data(), sample);
    ASSERT_LE(end - begin, static_cast<std::ptrdiff_t>(room.size()));
    EXPECT_EQ(std::string(begin, end), appended);
  }
}

// ---------------------------------------------------------------------------------------------
// The line reader

// A stream of `text` given out `piece` bytes at a time at most.
LineReader::Read FromText(std::string text, std::size_t piece) {
  return
      [text = std::move(text), piece, at = std::size_t{0}](char* buffer, std::size_t size) mutable {
        const std::size_t n = std::min({size, piece, text.size() - at});
        std::memcpy(buffer, text.data() + at, n);
        at += n;
        return n;
      };
}

struct Seen {
  std::uint64_t number;
  std::string text;  // "<too long>" for a skipped line
  bool operator==(const Seen&) const = default;
};

void PrintTo(const Seen& seen, std::ostream* out) { *out << seen.number << ":" << seen.text; }

std::vector<Seen> ReadAll(LineReader& reader) {
  std::vector<Seen> seen;
  LineReader::Line line;
  while (reader.Next(line)) {
    seen.push_back({line.number, line.tooLong ? "<too long>" : std::string(line.text)});
  }
  return seen;
}

struct ReaderCase {
  const char* name;
  std::string input;
  std::size_t cap;
  std::vector<Seen> lines;
};

class LineReaderTest : public testing::TestWithParam<ReaderCase> {};

TEST_P(LineReaderTest, GivesEachLineWithItsNumber) {
  const ReaderCase& c = GetParam();
  for (const std::size_t piece :
       {std::size_t{1}, std::size_t{2}, std::size_t{7}, c.input.size() + 1}) {
    SCOPED_TRACE(piece);
    LineReader reader(FromText(c.input, piece), c.cap);
    EXPECT_EQ(ReadAll(reader), c.lines);
    EXPECT_EQ(reader.BytesRead(), c.input.size());
  }
}

const std::string kBom = "\xEF\xBB\xBF";

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, LineReaderTest, testing::Values(
    ReaderCase{"Empty", "", 8, {}},
    ReaderCase{"LineEnds", "a\nb\n", 8, {{1, "a"}, {2, "b"}}},
    ReaderCase{"LastLineWithoutItsEnd", "a\nb", 8, {{1, "a"}, {2, "b"}}},
    ReaderCase{"CrLf", "a,b\r\nc\r\n", 8, {{1, "a,b"}, {2, "c"}}},
    ReaderCase{"CrLfWithoutTheLastEnd", "a\r\nb\r", 8, {{1, "a"}, {2, "b"}}},
    ReaderCase{"OnlyOneCarriageReturnGoes", "a\r\r\n", 8, {{1, "a\r"}}},
    ReaderCase{"CarriageReturnInsideStays", "a\rb\n", 8, {{1, "a\rb"}}},
    ReaderCase{"BlankLinesCount", "\n\nx\n", 8, {{1, ""}, {2, ""}, {3, "x"}}},
    ReaderCase{"ByteOrderMark", kBom + "name\r\n1\r\n", 8, {{1, "name"}, {2, "1"}}},
    ReaderCase{"OnlyAByteOrderMark", kBom, 8, {}},
    ReaderCase{"ByteOrderMarkOnlyAtTheStart", "a\n" + kBom + "b\n", 8, {{1, "a"}, {2, kBom + "b"}}},
    ReaderCase{"PartOfAByteOrderMarkIsText", "\xEF\xBB", 8, {{1, "\xEF\xBB"}}},
    ReaderCase{"AtTheCap", "12345678\n", 8, {{1, "12345678"}}},
    ReaderCase{"AtTheCapWithCrLf", "12345678\r\n", 8, {{1, "12345678"}}},
    ReaderCase{"OverTheCap", "123456789\nok\n", 8, {{1, "<too long>"}, {2, "ok"}}},
    ReaderCase{"OverTheCapAtTheEnd", "ok\n123456789", 8, {{1, "ok"}, {2, "<too long>"}}},
    ReaderCase{"FarOverTheCap", std::string(100000, 'x') + "\nok\n" + std::string(70000, 'y'), 8,
        {{1, "<too long>"}, {2, "ok"}, {3, "<too long>"}}},
    ReaderCase{"ByteOrderMarkDoesNotCount", kBom + "12345678\n", 8, {{1, "12345678"}}},
    ReaderCase{"LongLinesOneAfterAnother", "123456789\n123456789\r\n\n123456789", 8,
        {{1, "<too long>"}, {2, "<too long>"}, {3, ""}, {4, "<too long>"}}},
    ReaderCase{"ALongFirstLineAfterAByteOrderMark", kBom + "123456789\nok", 8,
        {{1, "<too long>"}, {2, "ok"}}},
    ReaderCase{"ACapOfNothing", "\r\na\n\n", 0, {{1, ""}, {2, "<too long>"}, {3, ""}}}),
    CaseName<ReaderCase>);
// clang-format on

// Each block's lines, walked, and what the block says of itself.
std::vector<Seen> BlockLinesOf(const BlockReader::Block& block, std::size_t cap) {
  std::vector<Seen> seen;
  BlockLines lines(block, cap);
  StreamLine line;
  while (lines.Next(line)) {
    seen.push_back({line.number, line.tooLong ? "<too long>" : std::string(line.text)});
  }
  EXPECT_EQ(seen.size(), block.lines);
  if (!seen.empty()) {
    EXPECT_EQ(seen.front().number, block.firstLine);
  }
  return seen;
}

// Blocks of any size give the lines that the line reader gives; each block but the last ends
// at a line end, and none holds more than a block or the longest line with its line end and
// the byte-order mark.
TEST_P(LineReaderTest, BlocksOfAnySizeGiveTheSameLines) {
  const ReaderCase& c = GetParam();
  for (const std::size_t blockBytes : {std::size_t{1}, std::size_t{2}, std::size_t{3},
                                       std::size_t{5}, std::size_t{16}, std::size_t{1} << 16}) {
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, c.input.size() + 1}) {
      SCOPED_TRACE("blocks of " + std::to_string(blockBytes) + ", pieces of " +
                   std::to_string(piece));
      BlockReader reader(FromText(c.input, piece), c.cap, blockBytes);
      BlockReader::Block block;
      std::vector<Seen> seen;
      bool lastEnded = true;
      while (reader.Next(block)) {
        EXPECT_TRUE(lastEnded) << "a block after one that ended within a line";
        EXPECT_LE(block.capacity, std::max(blockBytes, c.cap + 2) + kBom.size());
        const std::vector<Seen> lines = BlockLinesOf(block, c.cap);
        ASSERT_FALSE(lines.empty());
        seen.insert(seen.end(), lines.begin(), lines.end());
        lastEnded = block.Text().empty() || block.Text().back() == '\n';
      }
      EXPECT_EQ(seen, c.lines);
      EXPECT_EQ(reader.BytesRead(), c.input.size());
      EXPECT_FALSE(reader.Next(block));
    }
  }
}

// From a stream with nothing more waiting after each piece, a block ends with the first piece
// that ends a line, however short; while more waits, a block fills up.
TEST(BlockReader, AStreamsBlockEndsWhereNoMoreInputWaits) {
  const std::vector<std::string> pieces = {"name\n", "a", "b\nc", "\n", "d\ne\n"};
  for (const bool waiting : {false, true}) {
    SCOPED_TRACE(waiting);
    std::size_t given = 0;
    BlockReader reader(
        [&](char* buffer, std::size_t size) -> std::size_t {
          if (given == pieces.size()) return 0;
          const std::string& piece = pieces[given++];
          EXPECT_GE(size, piece.size());
          std::memcpy(buffer, piece.data(), piece.size());
          return piece.size();
        },
        8, 1 << 10);
    std::vector<std::string> blocks;
    BlockReader::Block block;
    while (reader.Next(block, [&] { return waiting && given < pieces.size(); })) {
      blocks.emplace_back(block.Text());
    }
    const std::vector<std::string> expected =
        waiting ? std::vector<std::string>{"name\nab\nc\nd\ne\n"}
                : std::vector<std::string>{"name\n", "ab\n", "c\n", "d\ne\n"};
    EXPECT_EQ(blocks, expected);
  }
}

// A failure of the stream comes after the block of the whole lines read before it; the line it
// broke off is lost.
TEST(BlockReader, AFailureComesAfterTheWholeLinesBeforeIt) {
  struct FailureCase {
    const char* given;  // before the failure; nullptr for none
    std::vector<std::string> blocks;
  };
  const FailureCase cases[] = {
      {"a\nb\nc", {"a\nb\n"}}, {"a\nb\n", {"a\nb\n"}},       {"abc", {}},
      {nullptr, {}},           {"a\n123456789012", {"a\n"}},  // within a line over the cap
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.given == nullptr ? "none" : c.given);
    bool failed = false;
    BlockReader reader(
        [&](char* buffer, std::size_t size) -> std::size_t {
          if (failed || c.given == nullptr) throw std::runtime_error("disk gone");
          failed = true;
          const std::size_t n = std::min(size, std::strlen(c.given));
          std::memcpy(buffer, c.given, n);
          return n;
        },
        8, 1 << 10);
    std::vector<std::string> blocks;
    BlockReader::Block block;
    try {
      while (reader.Next(block)) blocks.emplace_back(block.Text());
      ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "disk gone");
    }
    EXPECT_EQ(blocks, c.blocks);
    EXPECT_FALSE(reader.Next(block));
  }
}

// A gigabyte without a line end is read through a buffer that never grows.
TEST(LineReader, SkipsAGigabyteLineWithoutHoldingIt) {
  constexpr std::uint64_t kLineBytes = 1ull << 30;
  std::uint64_t given = 0;
  std::size_t largestRequest = 0;
  const std::string tail = "\nnext\n";
  LineReader reader(
      [&](char* buffer, std::size_t size) -> std::size_t {
        largestRequest = std::max(largestRequest, size);
        if (given < kLineBytes) {
          const auto n =
              static_cast<std::size_t>(std::min<std::uint64_t>(size, kLineBytes - given));
          std::memset(buffer, 'x', n);
          given += n;
          return n;
        }
        const auto at = static_cast<std::size_t>(given - kLineBytes);
        const std::size_t n = std::min(size, tail.size() - at);
        std::memcpy(buffer, tail.data() + at, n);
        given += n;
        return n;
      },
      64 * 1024);
  EXPECT_EQ(ReadAll(reader), (std::vector<Seen>{{1, "<too long>"}, {2, "next"}}));
  EXPECT_EQ(reader.BytesRead(), kLineBytes + tail.size());
  EXPECT_LE(largestRequest, 128u * 1024);
}

TEST(LineReader, AFailureOfTheStreamGoesToTheCaller) {
  int calls = 0;
  LineReader reader(
      [&](char* buffer, std::size_t) -> std::size_t {
        if (++calls > 1) throw std::runtime_error("disk gone");
        std::memcpy(buffer, "a\nb", 3);
        return 3;
      },
      8);
  LineReader::Line line;
  ASSERT_TRUE(reader.Next(line));
  EXPECT_EQ(line.text, "a");
  EXPECT_THROW(reader.Next(line), std::runtime_error);
}

}  // namespace
}  // namespace orvanto::calc
