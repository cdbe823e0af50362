// libFuzzer target for the batch reader: arbitrary bytes go through RunBatch as a CSV file,
// with a small cap on a line's length and small blocks of input (1 to 80 bytes, so that lines,
// CRLF, the byte-order mark and lines over the cap are cut at every place). What it gives is
// checked against a reading of the rules written again here: the lines (byte-order mark, CRLF,
// blank lines, the cap), the header (columns in any case, unknown, unnamed or repeated ones, qtc
// beside vb, watts beside volts) and each row's fields (quotes). Every row must give one result row
// with its line number, its name and, for a row that runs, what a single run of the same values
// gives, bit for bit in the window's texts; a bad row the message of its fault. The same input run
// as JSON lines (for half of the inputs on two or three threads) must give the same rows.
//
// A disagreement prints the input and aborts, which libFuzzer reports as a crash with the
// reproducing input saved.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calc/core/analysis.h"
#include "calc/core/batch.h"
#include "calc/core/report.h"
#include "design/narrow_float.h"
#include "design/number_text.h"

namespace {

using namespace orvanto;
using namespace orvanto::calc;

const std::string kName = "fuzz.csv";
constexpr std::size_t kCap = 64;

std::string_view g_input;

[[noreturn]] void Disagree(const std::string& what) {
  std::fprintf(stderr, "batch_fuzzer: %s\ninput (%zu bytes): %.*s\n", what.c_str(), g_input.size(),
               static_cast<int>(g_input.size()), g_input.data());
  std::abort();
}

// ---- The reference reading ----------------------------------------------------------------

struct RefLine {
  std::uint64_t number;
  std::string text;
  bool tooLong;
};

// Lines at "\n", one "\r" before it dropped, the byte-order mark of the start dropped.
std::vector<RefLine> RefLines(std::string_view input) {
  if (input.starts_with("\xEF\xBB\xBF")) input.remove_prefix(3);
  std::vector<RefLine> lines;
  std::uint64_t number = 0;
  while (!input.empty()) {
    const std::size_t end = input.find('\n');
    std::string text(input.substr(0, end));
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    if (!text.empty() && text.back() == '\r') text.pop_back();
    const bool tooLong = text.size() > kCap;
    lines.push_back({++number, tooLong ? "" : text, tooLong});
  }
  return lines;
}

bool Blank(const RefLine& line) {
  if (line.tooLong) return false;
  for (const char c : line.text) {
    if (c != ' ' && c != '\t') return false;
  }
  return true;
}

// The fields, character by character; a fault as its message.
struct RefSplit {
  std::vector<std::string> fields;
  std::string fault;
};

RefSplit RefFields(const std::string& s) {
  RefSplit split;
  std::size_t i = 0;
  while (true) {
    std::size_t k = i;
    while (k < s.size() && (s[k] == ' ' || s[k] == '\t')) ++k;
    if (k < s.size() && s[k] == '"') {
      std::string field;
      ++k;
      while (true) {
        if (k == s.size()) {
          split.fault = "a quoted field does not end on its line";
          return split;
        }
        if (s[k] != '"') {
          field += s[k++];
        } else if (k + 1 < s.size() && s[k + 1] == '"') {
          field += '"';
          k += 2;
        } else {
          ++k;
          break;
        }
      }
      while (k < s.size() && (s[k] == ' ' || s[k] == '\t')) ++k;
      split.fields.push_back(field);
      if (k == s.size()) return split;
      if (s[k] != ',') {
        split.fault = "a quoted field goes on after its closing quote";
        return split;
      }
      i = k + 1;
    } else {
      std::string field;
      while (i < s.size() && s[i] != ',') field += s[i++];
      split.fields.push_back(field);
      if (i == s.size()) return split;
      ++i;
    }
  }
}

// A header's column: -1 the name, 0 to 7 a parameter, 8 vb, kAnalysisKind + i the analysis's
// number i, kIsobaricKind, kWiringKind; nullopt for an unknown one.
constexpr int kAnalysisKind = 100;
constexpr int kIsobaricKind = 200;
constexpr int kWiringKind = 201;
bool IsAnalysisKind(int kind) { return kind >= kAnalysisKind; }

std::optional<int> RefColumn(const std::string& heading) {
  std::string key;
  for (const char c : heading) key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  const std::size_t start = key.find_first_not_of(" \t");
  if (start == std::string::npos) return std::nullopt;
  key = key.substr(start, key.find_last_not_of(" \t") + 1 - start);
  if (key == "name") return -1;
  if (key == "vb") return 8;
  if (key == "isobaric") return kIsobaricKind;
  if (key == "wiring") return kWiringKind;
  for (std::size_t p = 0; p < kParameterCount; ++p) {
    if (key == kParameters[p].key) return static_cast<int>(p);
  }
  for (std::size_t a = 0; a < kAnalysisNumbers.size(); ++a) {
    if (key == kAnalysisNumbers[a].key) return kAnalysisKind + static_cast<int>(a);
  }
  return std::nullopt;
}

std::string Trimmed(const std::string& text) {
  const std::size_t start = text.find_first_not_of(" \t");
  if (start == std::string::npos) return "";
  return text.substr(start, text.find_last_not_of(" \t") + 1 - start);
}

// The result row expected for `line` under `columns` (their kinds and headings), as fields.
std::vector<std::string> RefRow(const RefLine& line, const std::vector<int>& kinds,
                                const std::vector<std::string>& headings, bool analysis) {
  std::vector<std::string> row = {std::to_string(line.number), "", "bad", "", "", "", "", "", ""};
  if (analysis) row.resize(row.size() + 5);
  std::string& message = row[8];
  if (line.tooLong) {
    message = "the line is longer than " + std::to_string(kCap) + " bytes; it was skipped";
    return row;
  }
  const RefSplit split = RefFields(line.text);
  if (!split.fault.empty()) {
    message = split.fault;
    return row;
  }
  std::size_t nameAt = kinds.size();
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    if (kinds[i] == -1) nameAt = i;
  }
  if (nameAt < kinds.size() && nameAt < split.fields.size()) row[1] = split.fields[nameAt];
  if (split.fields.size() != kinds.size()) {
    const std::size_t n = split.fields.size(), m = kinds.size();
    message = std::to_string(n) + (n == 1 ? " field" : " fields") + " where the header names " +
              std::to_string(m) + (m == 1 ? " column" : " columns");
    return row;
  }
  InputLayer layer;
  layer.analysis.requested = analysis;
  const auto fault = [&message](const std::string& text) {
    if (!message.empty()) message += "; ";
    message += text;
  };
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    if (kinds[i] == -1) continue;
    if (kinds[i] == kWiringKind) {
      const std::string wiring = Trimmed(split.fields[i]);
      if (wiring == "series" || wiring == "parallel") {
        layer.analysis.wiring = wiring == "series" ? Wiring::kSeries : Wiring::kParallel;
      } else {
        fault(headings[i] + ": expected parallel or series");
      }
      continue;
    }
    const auto value = ParseDouble(split.fields[i]);
    if (!value) {
      fault(headings[i] + ": Please enter a number.");
      continue;
    }
    const GivenValue given{*value, headings[i]};
    if (kinds[i] == 8) {
      layer.vb = given;
    } else if (kinds[i] == kIsobaricKind) {
      if (*value != 0 && *value != 1) fault(headings[i] + ": expected 1 or 0");
      layer.analysis.isobaric = *value == 1;
    } else if (IsAnalysisKind(kinds[i])) {
      layer.analysis.*kAnalysisNumbers[static_cast<std::size_t>(kinds[i] - kAnalysisKind)].member =
          given;
    } else {
      layer.parameters[static_cast<std::size_t>(kinds[i])] = given;
    }
  }
  if (!message.empty()) return row;
  RunOutcome outcome;
  try {
    outcome = RunDesign(ResolveInputs({}, layer, false), std::nullopt);
  } catch (const InputError& error) {
    message = error.what();
    return row;
  }
  row[3] = FormatDouble(outcome.qtcFromVb.value_or(outcome.inputs.record.m_dQtc));
  if (outcome.stop) {
    row[2] = "stopped";
    message = outcome.stop->message;
    return row;
  }
  row[2] = "ok";
  row[4] = FormatFloat(outcome.record.m_fVb);
  row[5] = FormatFloat(outcome.record.m_fFb);
  row[6] = FormatFloat(outcome.record.m_fF3);
  row[7] = FormatDouble(outcome.record.m_dPeak);
  if (analysis) {
    // The whole grid's peak, where the batch looks only where the peak can be.
    const AnalysisModel& model = outcome.analysis->model;
    const AnalysisSummary summary = SummariseAnalysis(model, SummaryWork::kFull);
    const auto six = [](double value) { return FormatFloat(NarrowToFloat(value)); };
    row[9] = six(model.qtcActual);
    row[10] = FormatFloat(model.f3Actual);
    row[11] = six(summary.sensitivityDb);
    row[12] = six(summary.excursionPeakRatio.value * model.xmax);
    row[13] = six(summary.powerAtXmaxWatts);
  }
  return row;
}

// ---- The batch as it runs -----------------------------------------------------------------

struct Output {
  std::string text;
  std::optional<std::string> error;
  BatchCounts counts;
};

Output Run(std::string_view input, bool json, unsigned threads, std::size_t blockBytes) {
  BatchSettings settings;
  settings.json = json;
  settings.threads = threads;
  settings.blockBytes = blockBytes;
  settings.maxLineBytes = kCap;
  Output output;
  std::size_t at = 0;
  // The stream gives its bytes in uneven pieces.
  const auto read = [&](char* buffer, std::size_t size) {
    const std::size_t n = std::min({size, input.size() - at, 1 + at % 13});
    std::memcpy(buffer, input.data() + at, n);
    at += n;
    return n;
  };
  try {
    output.counts = RunBatch(read, kName, ResolveInputs({}, {}, false), settings,
                             [&](std::string_view text) { output.text += text; });
  } catch (const InputError& error) {
    output.error = error.what();
  }
  return output;
}

void Check(std::string_view input) {
  const std::vector<RefLine> lines = RefLines(input);
  std::size_t next = 0;
  while (next < lines.size() && Blank(lines[next])) ++next;

  // Blocks of 1 to 80 bytes, of another size for each run.
  const std::size_t blockBytes = 1 + input.size() % 80;
  const Output csv = Run(input, false, 1, blockBytes);
  // Half of the inputs also go through the pool of threads, whose start costs more than a
  // small input's rows.
  const unsigned threads = input.size() % 4 == 0 ? 2 : input.size() % 4 == 1 ? 3 : 1;
  const Output json = Run(input, true, threads, 1 + (input.size() / 3) % 23);
  if (csv.error != json.error) Disagree("CSV and JSON runs fail differently");

  // The header.
  std::string refusal;
  if (next == lines.size()) {
    refusal = kName + ": no header row";
  } else if (lines[next].tooLong) {
    refusal = kName + ":" + std::to_string(lines[next].number) + ": the header row is longer";
  }
  std::vector<int> kinds;
  std::vector<std::string> headings;
  if (refusal.empty()) {
    const std::string where = kName + ":" + std::to_string(lines[next].number) + ": ";
    const RefSplit header = RefFields(lines[next].text);
    if (!header.fault.empty()) refusal = where + header.fault;
    for (std::size_t i = 0; refusal.empty() && i < header.fields.size(); ++i) {
      const std::string column = where + "column " + std::to_string(i + 1);
      const std::optional<int> kind = RefColumn(header.fields[i]);
      if (Trimmed(header.fields[i]).empty()) {
        refusal = column + " has no name";
      } else if (!kind) {
        refusal = column + ", \"";  // the heading as it is shown, then "unknown column"
      } else {
        const int watts = kAnalysisKind + 5, volts = kAnalysisKind + 6;
        for (std::size_t j = 0; j < kinds.size(); ++j) {
          if (kinds[j] == *kind || (kinds[j] == 0 && *kind == 8) || (kinds[j] == 8 && *kind == 0) ||
              (kinds[j] == watts && *kind == volts) || (kinds[j] == volts && *kind == watts)) {
            refusal = column + ", \"" + Trimmed(header.fields[i]) + "\": ";
            break;
          }
        }
      }
      kinds.push_back(kind.value_or(0));
      headings.push_back(Trimmed(header.fields[i]));
    }
  }
  // No message carries a byte that could end it early or drive a terminal.
  for (const char c : csv.error.value_or("")) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      Disagree("a control character in the message: " + *csv.error);
    }
  }
  if (!refusal.empty()) {
    if (!csv.error) Disagree("accepted a header to be refused with: " + refusal);
    if (!csv.error->starts_with(refusal)) {
      Disagree("refused with \"" + *csv.error + "\", not \"" + refusal + "...\"");
    }
    return;
  }
  if (csv.error) Disagree("refused a good header: " + *csv.error);

  // The rows.
  const bool analysis = std::any_of(kinds.begin(), kinds.end(), IsAnalysisKind);
  std::vector<std::vector<std::string>> expected;
  for (std::size_t i = next + 1; i < lines.size(); ++i) {
    if (!Blank(lines[i])) expected.push_back(RefRow(lines[i], kinds, headings, analysis));
  }
  std::vector<std::string> csvRows, jsonRows;
  for (std::size_t at = 0; at < csv.text.size();) {
    const std::size_t end = csv.text.find('\n', at);
    if (end == std::string::npos) Disagree("the CSV output's last row has no line end");
    csvRows.push_back(csv.text.substr(at, end - at));
    at = end + 1;
  }
  for (std::size_t at = 0; at < json.text.size();) {
    const std::size_t end = json.text.find('\n', at);
    if (end == std::string::npos) Disagree("the JSON output's last row has no line end");
    jsonRows.push_back(json.text.substr(at, end - at));
    at = end + 1;
  }
  if (csvRows.empty() ||
      csvRows.front() + "\n" != BatchCsvHeader(UnitSystem::kMetric, false, analysis)) {
    Disagree("no CSV header row");
  }
  if (csvRows.size() != expected.size() + 1 || jsonRows.size() != expected.size()) {
    Disagree(std::to_string(expected.size()) + " rows expected, " +
             std::to_string(csvRows.size() - 1) + " CSV and " + std::to_string(jsonRows.size()) +
             " JSON rows given");
  }
  std::uint64_t failed = 0;
  for (std::size_t r = 0; r < expected.size(); ++r) {
    const RefSplit got = RefFields(csvRows[r + 1]);
    if (!got.fault.empty() || got.fields != expected[r]) {
      std::string want;
      for (const std::string& field : expected[r]) want += "[" + field + "]";
      Disagree("row " + std::to_string(r) + " is \"" + csvRows[r + 1] + "\", expected " + want);
    }
    nlohmann::json row;
    try {
      row = nlohmann::json::parse(jsonRows[r]);
    } catch (const nlohmann::json::exception& error) {
      Disagree("JSON row " + std::to_string(r) + " does not parse: " + error.what());
    }
    const std::string& message = expected[r][8];
    if (row["line"] != std::stoull(expected[r][0]) || row["status"] != expected[r][2] ||
        row["message"] != (message.empty() ? nlohmann::json(nullptr) : nlohmann::json(message))) {
      Disagree("JSON row " + std::to_string(r) + " is " + jsonRows[r]);
    }
    if (expected[r][2] != "ok") ++failed;
  }
  if (csv.counts.rows != expected.size() || csv.counts.stopped + csv.counts.bad != failed ||
      (failed == 0) != (csv.counts.firstFailedLine == 0)) {
    Disagree("the counts are wrong");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  g_input = std::string_view(reinterpret_cast<const char*>(data), size);
  Check(g_input);
  return 0;
}
