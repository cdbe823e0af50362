#pragma once
// Icons as shared resources: loaded once by resource id and never released.

class QIcon;

namespace orvanto {

using HICON = const QIcon*;
using HCURSOR = HICON;

// The icon of resource `id`, from the Qt resource files ":/icons/<id>.png" (the large image)
// and ":/icons/<id>-16.png" (the small one, when present). nullptr when there is none.
HICON LoadIcon(int id);

}  // namespace orvanto
