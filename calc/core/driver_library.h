#pragma once
// The user's driver library: a folder of .wdr and design files ($XDG_DATA_HOME/orvanto/drivers
// by default, or a folder or database named by --library), drivers chosen from it by name, and
// drivers added to it under a safe file name. As the user meets it: orvanto-calc(1), under
// "DRIVER LIBRARY".

#include <string>
#include <string_view>
#include <vector>

#include "calc/core/driver_files.h"

namespace orvanto::calc {

// The default library folder from the environment's XDG_DATA_HOME (when absolute) or HOME;
// "" when neither gives one.
std::string DefaultLibraryFolder(const char* xdgDataHome, const char* home);

struct Library {
  std::vector<Driver> drivers;      // in file-name order; a database's in its own order
  std::vector<std::string> faults;  // files that could not be read, with why
};

// The drivers of a library folder (its .wdr and .toml files, not its subfolders) or of a
// database file. A folder that does not exist is an empty library. Throws InputError when the
// path cannot be listed or the database not read.
Library ReadLibrary(const std::string& path);

// The driver files of a library folder, its .wdr and .toml files (not its subfolders), in
// file-name order. Throws InputError when the folder cannot be listed.
std::vector<std::string> LibraryFiles(const std::string& folder);

// A driver file of a library: the driver, named after the file when it gives no name. Throws
// InputError when it cannot be read.
Driver ReadLibraryFile(const std::string& path);

// The one driver whose name ("maker model", a design file's by its file name) is `name`, in
// any letter case; else the one whose name contains it. Throws InputError naming the library
// when none matches, and listing the matches when several do.
const Driver& FindDriver(const Library& library, std::string_view name, const std::string& where);

// A file name for a driver named `name`: letters, digits, '.', '-' and '_' kept, any other run
// of bytes one '_', no leading '.', at most 100 bytes; then ".wdr". "" when nothing is left.
std::string SafeFileName(std::string_view name);

}  // namespace orvanto::calc
