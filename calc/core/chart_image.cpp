// The chart image through the chart module: found in a fixed place beside the running
// executable, loaded with dlopen on the first chart and kept loaded, then called through its
// one entry point. The module is never unloaded: it brings the Qt libraries with it, and they
// cannot be unloaded from a running process.
//
// The module is looked for only relative to the executable's own real path, never on the
// library search path or in the working directory, and dlopen is always given that absolute
// path. Call from the thread that runs main: the module starts its Qt application there.

#include "calc/core/chart_image.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <array>
#include <filesystem>
#include <system_error>

#include "calc/core/chart_module.h"
#include "calc/core/unique_fd.h"

namespace orvanto::calc {
namespace {

struct LoadedModule {
  std::string path;
  ChartModuleEntry entry = nullptr;
};

// The executable's folder, or an empty string when /proc/self/exe cannot be read.
std::filesystem::path ExecutableFolder() {
  std::array<char, 4096> buffer{};
  const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) return {};
  return std::filesystem::path(std::string(buffer.data(), static_cast<std::size_t>(length)))
      .parent_path();
}

enum class ModulePresence { kAbsent, kReadable, kUnreadable };

// Whether the module is at `path` for this process: a folder on the way that it may not search
// hides the file as well, and says so.
ModulePresence Presence(const std::string& path) {
  std::error_code error;
  const bool there = std::filesystem::exists(path, error);
  if (error == std::errc::permission_denied) return ModulePresence::kUnreadable;
  if (!there) return ModulePresence::kAbsent;
  return access(path.c_str(), R_OK) == 0 ? ModulePresence::kReadable : ModulePresence::kUnreadable;
}

}  // namespace

std::vector<std::string> ChartModulePaths() {
  const std::filesystem::path folder = ExecutableFolder();
  if (folder.empty()) return {};
  std::vector<std::string> paths;
  for (const char* relative : {ORVANTO_CHART_MODULE_INSTALLED, ORVANTO_CHART_MODULE_BUILT}) {
    paths.push_back((folder / relative).lexically_normal().string());
  }
  return paths;
}

std::string WriteChartImageWith(const std::string& modulePath, const DesignRecord& record,
                                const std::string& path) {
  // The file name goes on as a C string, which would end at a zero byte.
  if (path.find('\0') != std::string::npos) return "the file name holds a zero byte";

  static LoadedModule loaded;
  if (loaded.entry == nullptr || loaded.path != modulePath) {
    void* handle = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* reason = dlerror();
      return "cannot load the chart module: " +
             std::string(reason != nullptr ? reason : modulePath.c_str());
    }
    void* symbol = dlsym(handle, kChartModuleEntry);
    if (symbol == nullptr) {
      return "the chart module " + modulePath + " has no entry point " + kChartModuleEntry;
    }
    loaded = {modulePath, reinterpret_cast<ChartModuleEntry>(symbol)};
  }

  std::array<char, kChartMessageCapacity> message{};
  const int failed = loaded.entry(kChartModuleInterface, &record, sizeof(DesignRecord),
                                  path.c_str(), message.data(), message.size());
  if (failed == 0) return {};
  message.back() = '\0';
  return message[0] != '\0' ? std::string(message.data()) : "the chart module failed";
}

std::string WriteChartImage(const DesignRecord& record, const std::string& path) {
  const std::vector<std::string> candidates = ChartModulePaths();
  if (candidates.empty()) return "cannot find the chart module: the program's own path is unknown";
  std::string unreadable;  // the first module there that this user may not read
  for (const std::string& candidate : candidates) {
    switch (Presence(candidate)) {
      case ModulePresence::kReadable:
        return WriteChartImageWith(candidate, record, path);
      case ModulePresence::kUnreadable:
        if (unreadable.empty()) unreadable = candidate;
        break;
      case ModulePresence::kAbsent:
        break;
    }
  }
  // A module that its folder's or its own mode bars (a package built under a strict umask,
  // say) is there all the same.
  if (!unreadable.empty()) {
    return "the chart module cannot be read: " + unreadable + " (permission denied)";
  }
  std::string message = "the chart module is not installed: no ";
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    message += (i == 0 ? "" : " nor ") + candidates[i];
  }
  return message;
}

std::string ChartImageBytes(const DesignRecord& record, std::string& png) {
  // The module writes to a file in memory, named through the process's own descriptors as the
  // outputs written straight through are: nothing is left on a disk, whatever happens.
  const UniqueFd file(memfd_create("orvanto-chart", MFD_CLOEXEC));
  if (file.Get() < 0) return std::string("cannot make a file in memory: ") + std::strerror(errno);
  std::string failure = WriteChartImage(record, "/proc/self/fd/" + std::to_string(file.Get()));
  if (!failure.empty()) return failure;
  struct stat status;  // filled by fstat
  if (fstat(file.Get(), &status) != 0)
    return std::string("cannot read the chart: ") + std::strerror(errno);
  constexpr off_t kMostBytes = off_t{64} << 20;
  if (status.st_size <= 0 || status.st_size > kMostBytes) return "the chart module wrote no image";
  png.assign(static_cast<std::size_t>(status.st_size), '\0');
  std::size_t done = 0;
  while (done < png.size()) {
    const ssize_t got =
        pread(file.Get(), png.data() + done, png.size() - done, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      png.clear();
      return std::string("cannot read the chart: ") + std::strerror(got < 0 ? errno : EIO);
    }
    done += static_cast<std::size_t>(got);
  }
  return {};
}

}  // namespace orvanto::calc
