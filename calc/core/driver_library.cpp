// The driver library: listing a folder (or reading a database), choosing a driver by name,
// and the safe file name of a driver added to it.

#include "calc/core/driver_library.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "calc/core/ascii_case.h"
#include "calc/core/printable_text.h"

namespace orvanto::calc {

namespace {

// Counts the name without its ".wdr", so SafeFileName returns at most 104 bytes.
constexpr std::size_t kMaxFileNameBytes = 100;
// A library is a few hundred files; more are listed as one fault.
constexpr std::size_t kMaxLibraryFiles = 100000;

}  // namespace

// A relative xdgDataHome is passed over, not resolved: "data" with home "/home/u" gives
// "/home/u/.local/share/orvanto/drivers". The result is empty when neither value can be used, and
// callers must expect that.
std::string DefaultLibraryFolder(const char* xdgDataHome, const char* home) {
  if (xdgDataHome != nullptr && xdgDataHome[0] == '/') {
    return std::string(xdgDataHome) + "/orvanto/drivers";
  }
  if (home != nullptr && home[0] != '\0')
    return std::string(home) + "/.local/share/orvanto/drivers";
  return "";
}

// A path that doesn't exist gives an empty library, not an error. In a folder, a file that fails
// to read costs only its own entry, while a failure to list the folder, or to read or parse a
// database, throws.
Library ReadLibrary(const std::string& path) {
  namespace fs = std::filesystem;
  Library library;
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  // This test must come before the one on error, since status may set error for a missing path
  // too.
  if (status.type() == fs::file_type::not_found) return library;
  if (error) throw InputError("--library: cannot read " + ShownText(path) + ": " + error.message());
  if (status.type() != fs::file_type::directory) {
    const std::string text = ReadWholeFile(path, kMaxDriverDatabaseBytes, "--library");
    if (KindOfDriverFile(path, text) != DriverFileKind::kDatabase) {
      throw InputError("--library: " + ShownText(path) +
                       " is neither a folder nor a driver database (XML)");
    }
    library.drivers = ParseDriverDatabase(text, path);
    return library;
  }
  for (const std::string& file : LibraryFiles(path)) {
    try {
      library.drivers.push_back(ReadLibraryFile(file));
    } catch (const InputError& fault) {
      // The message is kept so that FindDriver can show it when no driver matches: the file that
      // failed may be the one wanted.
      library.faults.emplace_back(fault.what());
    }
  }
  return library;
}

std::vector<std::string> LibraryFiles(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code error;
  std::vector<fs::path> files;
  fs::directory_iterator entries(folder, error);
  if (error) {
    throw InputError("--library: cannot read " + ShownText(folder) + ": " + error.message());
  }
  // A failed increment sets error and makes entries the end iterator, so the loop stops and the
  // check after it throws instead of returning a partial list.
  for (; entries != fs::directory_iterator(); entries.increment(error)) {
    const fs::path& file = entries->path();
    const std::string extension = LowerAscii(file.extension().string());
    if ((extension == ".wdr" || extension == ".toml") && entries->is_regular_file(error)) {
      files.push_back(file);
    }
    if (files.size() > kMaxLibraryFiles) {
      throw InputError("--library: " + ShownText(folder) + " holds more than " +
                       std::to_string(kMaxLibraryFiles) + " driver files");
    }
  }
  if (error) {
    throw InputError("--library: cannot read " + ShownText(folder) + ": " + error.message());
  }
  // Directory order is unspecified; sorting keeps the order of drivers, faults and listed matches
  // the same from run to run.
  std::sort(files.begin(), files.end());
  std::vector<std::string> paths;
  paths.reserve(files.size());
  for (const fs::path& file : files) paths.push_back(file.string());
  return paths;
}

Driver ReadLibraryFile(const std::string& path) {
  Driver driver = ReadDriverFile(path);
  // Without a name a driver could not be picked by FindDriver, so "woofer.wdr" that gives neither
  // maker nor model becomes "woofer".
  if (driver.Name().empty()) driver.model = std::filesystem::path(path).stem().string();
  return driver;
}

// The result points into library.drivers, so it is valid only while the library lives and that
// vector is unchanged. ASCII case is ignored.
const Driver& FindDriver(const Library& library, std::string_view name, const std::string& where) {
  const std::string wanted = LowerAscii(name);
  std::vector<const Driver*> exact;
  std::vector<const Driver*> containing;
  for (const Driver& driver : library.drivers) {
    const std::string own = LowerAscii(driver.Name());
    if (own == wanted) exact.push_back(&driver);
    if (own.find(wanted) != std::string::npos) containing.push_back(&driver);
  }
  // An exact name wins over names that merely contain it: with "Acme W8" and "Acme W8 II", asking
  // for "acme w8" finds the first, while "w8" matches both and throws.
  const std::vector<const Driver*>& matches = exact.empty() ? containing : exact;
  if (matches.size() == 1) return *matches.front();
  if (matches.empty()) {
    std::string message = "--driver: no driver named " + QuotedText(name) + " in " +
                          ShownText(where) + " (" + std::to_string(library.drivers.size()) +
                          " drivers), nor a file of that name";
    for (const std::string& fault : library.faults) message += "\n" + fault;
    throw InputError(message);
  }
  std::string message = "--driver: " + QuotedText(name) + " matches " +
                        std::to_string(matches.size()) + " drivers in " + ShownText(where) +
                        "; give one of these names:";
  constexpr std::size_t kListed = 20;
  for (std::size_t i = 0; i < std::min(matches.size(), kListed); ++i) {
    message += "\n  " + QuotedText(matches[i]->Name()) + " (" + matches[i]->origin + ")";
  }
  if (matches.size() > kListed) {
    message += "\n  and " + std::to_string(matches.size() - kListed) + " more";
  }
  throw InputError(message);
}

// Each run of other bytes becomes one underscore, so "Acme W8/2" gives "Acme_W8_2.wdr" and "../a"
// gives "a.wdr". The result is empty when nothing usable remains, as for "***".
std::string SafeFileName(std::string_view name) {
  std::string out;
  for (const char c : name) {
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '.' || c == '-' || c == '_';
    if (kept) {
      out += c;
    } else if (!out.empty() && out.back() != '_') {
      out += '_';
    }
  }
  while (!out.empty() && (out.front() == '.' || out.front() == '_')) out.erase(0, 1);
  // Only ASCII is left here, so the cut can't split a character. It comes before the trimming of
  // the end because it may itself leave a '_' or '.' last.
  if (out.size() > kMaxFileNameBytes) out.resize(kMaxFileNameBytes);
  while (!out.empty() && (out.back() == '_' || out.back() == '.')) out.pop_back();
  return out.empty() ? "" : out + ".wdr";
}

}  // namespace orvanto::calc
