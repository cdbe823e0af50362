#pragma once
// Icons as shared resources: loaded once by resource id and never released.
//
// A program builds its icons in as pixel maps (IconTable), which need no image decoding and so
// none of Qt's image plugins; icon files in Qt's resources are the fallback.

#include <cstdint>
#include <span>
#include <string_view>

class QIcon;

namespace orvanto {

using HICON = const QIcon*;
using HCURSOR = HICON;

// One image of an icon as a map of characters: one string a row, from the top, each character
// a pixel in the colour the image's legend gives it. A character the legend does not name is a
// transparent pixel, and so is every pixel that a row shorter than the first leaves out.
struct IconColour {
  char key;
  std::uint32_t argb;  // 0xAARRGGBB
};
struct IconImage {
  std::span<const std::string_view> rows;  // as wide as the first row, as tall as there are rows
  std::span<const IconColour> legend;
};
struct IconResource {
  int id;
  std::span<const IconImage> images;  // the sizes of one icon, the largest first
};

// Makes a table of icons known to LoadIcon. Declare one as a constant beside its table, as the
// resource script does, so that it registers during static initialisation; the table is
// constant data that lives as long as the program.
class IconTable {
 public:
  explicit IconTable(std::span<const IconResource> icons);
};

// The icon of resource `id`: from a registered table, else from the Qt resource files
// ":/icons/<id>.png" (the large image) and ":/icons/<id>-16.png" (the small one, when present).
// nullptr when there is none, or before the Qt GUI application exists.
HICON LoadIcon(int id);

}  // namespace orvanto
