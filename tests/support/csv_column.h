#pragma once
// One column of a CSV text with a header row, as the analysis and curve files are written.

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace orvanto::test {

// The values of the column named `column`, each as strtod reads it ("nan" included); empty
// when there is no such column.
inline std::vector<double> CsvColumn(const std::string& csv, const std::string& column) {
  std::istringstream lines(csv);
  std::string header;
  std::getline(lines, header);
  std::size_t index = 0;
  bool found = false;
  std::istringstream names(header);
  for (std::string name; std::getline(names, name, ',');) {
    if (name == column) {
      found = true;
      break;
    }
    ++index;
  }
  std::vector<double> values;
  if (!found) return values;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream cells(line);
    std::string cell;
    for (std::size_t i = 0; i <= index; ++i) std::getline(cells, cell, ',');
    values.push_back(std::strtod(cell.c_str(), nullptr));
  }
  return values;
}

}  // namespace orvanto::test
