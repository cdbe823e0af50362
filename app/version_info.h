#pragma once
// The program's version information: the fields a Windows build carries in its version
// resource, kept in one place. The version number becomes the Qt application version; the
// executable, the desktop entry (orvanto.desktop) and the installed icon carry the program's
// name. The other fields have no place on this desktop.

#include <string_view>

namespace orvanto::version_info {

// File and product version, 1.0.0.1, from the project's version in CMake.
inline constexpr std::string_view kVersion = ORVANTO_VERSION;
inline constexpr std::string_view kCompanyName = "";
inline constexpr std::string_view kFileDescription = "Orvanto MFC Application";
inline constexpr std::string_view kInternalName = "Orvanto";
inline constexpr std::string_view kOriginalFilename = "Orvanto.EXE";  // here: bin/Orvanto
inline constexpr std::string_view kProductName = "Orvanto Application";

}  // namespace orvanto::version_info
