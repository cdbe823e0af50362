// libFuzzer target for the driver-file readers: arbitrary bytes go through the .wdr reader and
// the XML database reader. Each either refuses them with a message that names the file (and
// holds no control character) or gives drivers whose faults name the file too; every driver's
// values are then written as a .wdr file, which must read back as the same values, bit for
// bit, NaN for NaN. Each database driver made again into one driver reused for them all (as the
// batch makes them), with and without the extra parameters, must be the driver made afresh. A
// database's drivers are listed as --find's table, which holds no control
// character but its line ends; and the input's first line is read as a --where expression,
// which is read or refused with a message that holds no control character either.
//
// A disagreement prints the input and aborts, which libFuzzer reports as a crash with the
// reproducing input saved.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "calc/core/driver_files.h"
#include "calc/core/driver_search.h"

namespace {

using namespace orvanto;
using namespace orvanto::calc;

const std::string kName = "fuzz.driver";

[[noreturn]] void Disagree(std::string_view input, const std::string& what) {
  std::fprintf(stderr, "driver_files_fuzzer: %s\ninput (%zu bytes): %.*s\n", what.c_str(),
               input.size(), static_cast<int>(input.size()), input.data());
  std::abort();
}

bool Same(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

// A message that names the file and cannot drive a terminal.
void CheckPrintable(std::string_view input, std::string_view text) {
  for (const char c : text) {
    if ((static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7F) {
      Disagree(input, "a control character in: " + std::string(text));
    }
  }
}

void CheckMessage(std::string_view input, std::string_view message) {
  if (!message.starts_with(kName)) {
    Disagree(input, "a message that names no file: " + std::string(message));
  }
  CheckPrintable(input, message);
}

void CheckDriver(std::string_view input, const Driver& driver) {
  for (const Driver::Fault& fault : driver.faults) CheckMessage(input, fault.message);
  const RunInputs inputs = ResolveInputs(driver.layer, {}, false);
  const std::string written = FormatWdr(inputs, &driver);
  Driver again;
  try {
    again = ParseWdr(written, kName);
  } catch (const InputError& error) {
    Disagree(input, "the written file is refused: " + std::string(error.what()) + "\n" + written);
  }
  const RunInputs back = ResolveInputs(again.layer, {}, false);
  for (const ParameterInfo& parameter : kParameters) {
    const double value = inputs.record.*parameter.member;
    // 0 is written as 0, which reads as not given: the default then.
    if (value != 0 && !Same(back.record.*parameter.member, value)) {
      Disagree(input, std::string(parameter.key) + " differs\n" + written);
    }
  }
}

// `reused` as made into a driver that held others is `fresh`, its extra parameters empty when
// not asked for.
void CheckReused(std::string_view input, const Driver& reused, const Driver& fresh, bool extra) {
  bool same = reused.maker == fresh.maker && reused.model == fresh.model &&
              reused.origin == fresh.origin && reused.layer.units == fresh.layer.units &&
              reused.faults.size() == fresh.faults.size();
  for (std::size_t i = 0; same && i < fresh.faults.size(); ++i) {
    same = reused.faults[i].parameter == fresh.faults[i].parameter &&
           reused.faults[i].message == fresh.faults[i].message;
  }
  for (std::size_t p = 0; same && p < kParameterCount; ++p) {
    const auto& a = reused.layer.parameters[p];
    const auto& b = fresh.layer.parameters[p];
    same = a.has_value() == b.has_value() &&
           (!a || (Same(a->value, b->value) && a->origin == b->origin));
  }
  for (std::size_t i = 0; same && i < kExtraParameterCount; ++i) {
    const auto& a = reused.extra[i];
    const auto& b = fresh.extra[i];
    same = extra ? a.has_value() == b.has_value() && (!a || Same(*a, *b)) : !a;
  }
  if (!same) Disagree(input, "a reused driver differs from a fresh one: " + fresh.origin);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  try {
    CheckDriver(input, ParseWdr(input, kName));
  } catch (const InputError& error) {
    CheckMessage(input, error.what());
  }
  try {
    const std::vector<Driver> drivers = ParseDriverDatabase(input, kName);
    for (const Driver& driver : drivers) CheckDriver(input, driver);
    const DriverDatabase database{std::string(input), kName};
    Driver reused;
    for (std::size_t i = 0; i < database.Size(); ++i) {
      const bool extra = i % 2 == 1;
      database.At(i, reused, extra);
      CheckReused(input, reused, drivers[i], extra);
    }
    CheckPrintable(input, DriverTable(FindDrivers(drivers, "", {}, UnitSystem::kEnglish),
                                      UnitSystem::kEnglish));
  } catch (const InputError& error) {
    CheckMessage(input, error.what());
  }
  try {
    ParseDriverFilter(input.substr(0, input.find('\n')));
  } catch (const InputError& error) {
    CheckPrintable(input, error.what());
  }
  return 0;
}
