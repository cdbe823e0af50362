#pragma once
// Drivers from the files users already have: the common INI driver format (.wdr, read with
// inih) and the XML driver database of the Qt peer packaged in Debian (read with pugixml), and
// the .wdr format written back. Each reader converts its file's units into the window's metric
// units in one table next to it; a driver then enters the run as a layer of its inputs
// (run_inputs.h) in metric units, its values as if typed, so that --units english converts them
// as the Units command would. The formats as the user meets them are in orvanto-calc(1), under
// "DRIVER FILES".
//
// Reading is safe whatever a file holds: a size cap, no entity expansion (pugixml knows only
// the five predefined entities and character references), no DTD or external entity fetched or
// opened, no recursion on the file's nesting.

#include <array>
#include <cstddef>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calc/core/run_inputs.h"

namespace orvanto::calc {

// The largest driver file read: a .wdr is a few dozen lines; a database of 10^5 drivers is
// some 30 MB.
inline constexpr std::size_t kMaxWdrFileBytes = 1 << 20;
inline constexpr std::size_t kMaxDriverDatabaseBytes = std::size_t{256} << 20;

// The parameters a file may give beyond the window's seven, kept in SI units as the .wdr
// format has them (Le in H, Cms in m/N, ...), for the runs that use them and for --save-driver.
struct ExtraParameter {
  std::string_view key;  // the .wdr key: "Re"
  std::string_view unit;
};
// clang-format off
inline constexpr ExtraParameter kExtraParameters[] = {
    {"Qms", ""}, {"Re", "ohm"}, {"Le", "H"}, {"BL", "T*m"}, {"Mms", "kg"}, {"Cms", "m/N"},
    {"Rms", "kg/s"}, {"SPL", "dB"}, {"Sd", "m2"},
};
// clang-format on
inline constexpr std::size_t kExtraParameterCount = std::size(kExtraParameters);

struct Driver {
  std::string maker;
  std::string model;
  std::string origin;  // for messages: "woofer.wdr", "db.xml:12"
  // The seven driver parameters that the file gives (qtc never), in metric units. A .wdr
  // value's origin names the file and its key ("woofer.wdr: Vas"); a database value's is its
  // attribute alone ("fs"), since a database holds 10^5 drivers and no message names a driver's
  // value: `origin` says where the driver is.
  InputLayer layer;
  std::array<std::optional<double>, kExtraParameterCount> extra;  // kExtraParameters' order
  // One line for each needed value that is missing, 0 or no number, naming the file and
  // the key: "woofer.wdr: Pe: missing or 0 (Pmax)". A driver with faults is unusable unless
  // the run gives those values itself.
  struct Fault {
    std::size_t parameter;  // kParameters' index of the value
    std::string message;
  };
  std::vector<Fault> faults;

  // "maker model", or the one that is given.
  std::string Name() const;
};

// A .wdr file's text, named `sourceName` in messages. Throws InputError for a file that is no
// such file (not text, an INI syntax error, no [Driver] section, a line too long for the
// parser, a key given twice); missing values are the driver's faults.
Driver ParseWdr(std::string_view text, const std::string& sourceName);

// The drivers of a database's text, in the file's order. Throws InputError for malformed XML
// (with the line) and for a document that is no <speakers> database; an unusable driver is
// returned with its faults.
std::vector<Driver> ParseDriverDatabase(std::string_view text, const std::string& sourceName);

// A database parsed once, whose drivers are made one at a time when asked for, so that a batch
// over 10^5 of them holds the document and not 10^5 drivers. At may be called from several
// threads at once: it only reads the document. Throws as ParseDriverDatabase.
class DriverDatabase {
 public:
  // The database holds `text` and parses it where it lies, without a copy.
  DriverDatabase(std::string text, const std::string& sourceName);
  ~DriverDatabase();
  DriverDatabase(const DriverDatabase&) = delete;
  DriverDatabase& operator=(const DriverDatabase&) = delete;

  std::size_t Size() const;
  // The i-th driver, as ParseDriverDatabase gives it, and the line of its element.
  Driver At(std::size_t i) const;
  // The same into `driver`, every field overwritten and its strings' room reused; without the
  // extra parameters (all left empty) when `extra` is false, for a batch, whose rows read none.
  void At(std::size_t i, Driver& driver, bool extra = true) const;
  std::size_t LineOf(std::size_t i) const;

 private:
  struct Document;
  std::unique_ptr<Document> m_document;
};

// A run's driver as a .wdr file: the seven parameters in SI units, each written so that it
// reads back as the same value, with the maker, model and extra parameters of `driver`
// (which may be null).
std::string FormatWdr(const RunInputs& inputs, const Driver* driver);

enum class DriverFileKind { kWdr, kDatabase, kDesign };

// A driver file's kind: by its name's extension (.wdr, .xml, .toml), else by its text.
DriverFileKind KindOfDriverFile(const std::string& path, std::string_view text);

// A file's whole text, at most `maxBytes`; throws InputError "OPTION: cannot read FILE: why".
std::string ReadWholeFile(const std::string& path, std::size_t maxBytes, std::string_view option);

// --driver FILE: a .wdr, a database holding exactly one driver, or a design file (whose
// values are its layer, units included). Throws InputError.
Driver ReadDriverFile(const std::string& path);

// Refuses a driver whose faults the command line does not cover: each fault's value given
// there is no fault. Throws InputError listing the rest.
void CheckDriverIsUsable(const Driver& driver, const InputLayer& commandLine);

}  // namespace orvanto::calc
