#pragma once
// The program keeps its texts as UTF-8 in standard strings; Qt's widgets take QString.

#include <QString>
#include <string_view>

namespace orvanto {

inline QString ToQString(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace orvanto
