#pragma once
// What the chart reads of a design record, kept in a file, so that a child process can paint
// the chart of a record that a window calculated: the three flags and the three curves it
// plots, as this machine's raw bytes. Standard C++ only.

#include <cstdio>
#include <memory>
#include <string>

#include "design/design_record.h"

namespace orvanto::test {

namespace detail {
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Reads or writes each part in turn with `move` (fread or fwrite); false when one falls short.
template <typename Record, typename Move>
bool MoveChartRecord(Record& record, std::FILE* file, Move move) {
  return move(&record.m_bShowOutput, sizeof record.m_bShowOutput, 1, file) == 1 &&
         move(&record.m_bShowPower, sizeof record.m_bShowPower, 1, file) == 1 &&
         move(&record.m_bCalculated, sizeof record.m_bCalculated, 1, file) == 1 &&
         move(record.m_responseDb.data(), sizeof(double), kCurvePoints, file) == kCurvePoints &&
         move(record.m_displacementSpl.data(), sizeof(double), kCurvePoints, file) ==
             kCurvePoints &&
         move(record.m_thermalSpl.data(), sizeof(double), kCurvePoints, file) == kCurvePoints;
}
}  // namespace detail

inline bool WriteChartRecord(const DesignRecord& record, const std::string& path) {
  detail::File file(std::fopen(path.c_str(), "wb"));
  const auto write = [](const void* data, std::size_t size, std::size_t count, std::FILE* f) {
    return std::fwrite(data, size, count, f);
  };
  return file && detail::MoveChartRecord(record, file.get(), write) &&
         std::fclose(file.release()) == 0;
}

inline bool ReadChartRecord(const std::string& path, DesignRecord& record) {
  detail::File file(std::fopen(path.c_str(), "rb"));
  const auto read = [](void* data, std::size_t size, std::size_t count, std::FILE* f) {
    return std::fread(data, size, count, f);
  };
  return file && detail::MoveChartRecord(record, file.get(), read);
}

}  // namespace orvanto::test
