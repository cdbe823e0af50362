// Names of the unit systems.

#include "calc/core/parameters.h"

namespace orvanto::calc {

std::string_view UnitSystemName(UnitSystem units) {
  return units == UnitSystem::kEnglish ? "english" : "metric";
}

}  // namespace orvanto::calc
