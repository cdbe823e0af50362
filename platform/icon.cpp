// Icons by resource id from the Qt resource files, loaded once and kept for the whole run.

#include "platform/icon.h"

#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QString>
#include <map>

namespace orvanto {

HICON LoadIcon(int id) {
  // Never destroyed: an icon handle stays valid until the process ends, after the Qt
  // application is gone, and icons must not be destroyed then.
  static auto* const cache = new std::map<int, QIcon>;
  if (const auto found = cache->find(id); found != cache->end()) return &found->second;
  // Pixmaps need the GUI application; without it there is no icon (and nothing is cached).
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return nullptr;

  const QString large = QStringLiteral(":/icons/%1.png").arg(id);
  const QString small = QStringLiteral(":/icons/%1-16.png").arg(id);
  const bool hasLarge = QFile::exists(large);
  const bool hasSmall = QFile::exists(small);
  if (!hasLarge && !hasSmall) return nullptr;
  QIcon icon;
  if (hasLarge) icon.addFile(large);
  if (hasSmall) icon.addFile(small);
  return &cache->emplace(id, std::move(icon)).first->second;
}

}  // namespace orvanto
