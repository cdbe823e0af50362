// Icons by resource id, from the registered tables or from the Qt resource files, loaded once
// and kept for the whole run.

#include "platform/icon.h"

#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <map>
#include <vector>

namespace orvanto {
namespace {

// Filled during static initialisation, before any icon is loaded; never destroyed, like the
// icons themselves.
std::vector<std::span<const IconResource>>& Tables() {
  static auto* const tables = new std::vector<std::span<const IconResource>>;
  return *tables;
}

const IconResource* FindInTables(int id) {
  for (const std::span<const IconResource> table : Tables()) {
    for (const IconResource& icon : table) {
      if (icon.id == id) return &icon;
    }
  }
  return nullptr;
}

QImage ImageOf(const IconImage& map) {
  const int height = static_cast<int>(map.rows.size());
  const int width = height > 0 ? static_cast<int>(map.rows.front().size()) : 0;
  QImage image(width, height, QImage::Format_ARGB32);
  if (image.isNull()) return image;
  image.fill(Qt::transparent);
  for (int y = 0; y < height; ++y) {
    const std::string_view row = map.rows[static_cast<std::size_t>(y)];
    auto* pixels = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width && x < static_cast<int>(row.size()); ++x) {
      for (const IconColour& colour : map.legend) {
        if (colour.key == row[static_cast<std::size_t>(x)]) {
          pixels[x] = colour.argb;
          break;
        }
      }
    }
  }
  return image;
}

QIcon IconFromFiles(int id) {
  const QString large = QStringLiteral(":/icons/%1.png").arg(id);
  const QString small = QStringLiteral(":/icons/%1-16.png").arg(id);
  QIcon icon;
  if (QFile::exists(large)) icon.addFile(large);
  if (QFile::exists(small)) icon.addFile(small);
  return icon;
}

}  // namespace

IconTable::IconTable(std::span<const IconResource> icons) { Tables().push_back(icons); }

HICON LoadIcon(int id) {
  // Never destroyed: an icon handle stays valid until the process ends, after the Qt
  // application is gone, and icons must not be destroyed then.
  static auto* const cache = new std::map<int, QIcon>;
  if (const auto found = cache->find(id); found != cache->end()) return &found->second;
  // Pixmaps need the GUI application; without it there is no icon (and nothing is cached).
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return nullptr;

  QIcon icon;
  if (const IconResource* resource = FindInTables(id)) {
    for (const IconImage& map : resource->images) {
      const QImage image = ImageOf(map);
      if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
    }
  } else {
    icon = IconFromFiles(id);
  }
  if (icon.isNull()) return nullptr;
  return &cache->emplace(id, std::move(icon)).first->second;
}

}  // namespace orvanto
