// --batch: reading the file of drivers, or standard input, for the batch run.

#include "calc/batch_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "calc/core/printable_text.h"
#include "calc/core/unique_fd.h"
#include "calc/progress_line.h"

namespace orvanto::calc {

std::string BatchFileName(const Options& options) {
  return options.batch == kStandardInput ? "standard input" : options.batch;
}

BatchCounts RunBatchFile(const Options& options, unsigned threads, const RunInputs& base,
                         const std::optional<BoxRequest>& box) {
  const bool standardInput = options.batch == kStandardInput;
  const std::string name = BatchFileName(options);
  const std::string shownName = ShownText(name);
  const UniqueFd file(standardInput ? -1 : open(options.batch.c_str(), O_RDONLY | O_CLOEXEC));
  const int fd = standardInput ? STDIN_FILENO : file.Get();
  if (fd < 0) throw InputError("--batch: cannot read " + shownName + ": " + std::strerror(errno));

  std::optional<std::uint64_t> size;
  struct stat status = {};
  const bool regularFile = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  if (regularFile) {
    const off_t at = lseek(fd, 0, SEEK_CUR);
    size = static_cast<std::uint64_t>(status.st_size - std::max<off_t>(at, 0));
  }
  std::optional<ProgressLine> progress;
  // ShowsProgress is true only for a known size.
  if (ShowsProgress(isatty(STDERR_FILENO) == 1, size)) {
    progress.emplace(*size);  // NOLINT(bugprone-unchecked-optional-access)
  }

  const auto read = [&](char* buffer, std::size_t capacity) -> std::size_t {
    while (true) {
      const ssize_t got = ::read(fd, buffer, capacity);
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) {
        throw InputError("--batch: cannot read " + shownName + ": " + std::strerror(errno));
      }
    }
  };
  // Anything but a regular file is a stream (a pipe, a terminal, a socket), whose rows may come
  // one at a time as someone writes them: each result is passed on at once.
  const bool stream = !regularFile;
  const auto write = [stream](std::string_view text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
        (stream && std::fflush(stdout) != 0)) {
      throw InputError(std::string("standard output: ") + std::strerror(errno));
    }
  };
  BatchSettings settings;
  settings.json = options.json;
  settings.box = box;
  settings.threads = threads != 0 ? threads : AvailableProcessors();
  if (options.json) settings.chunkRows = kBatchJsonChunkRows;
  if (stream) {
    settings.inputWaiting = [fd] {
      pollfd ready{fd, POLLIN, 0};
      return poll(&ready, 1, 0) > 0;
    };
  }
  return RunBatch(read, name, base, settings, write, [&](std::uint64_t bytesRead) {
    if (progress) progress->Show(bytesRead);
  });
}

BatchInput InputOfBatchFile(const Options& options) {
  if (options.batch == kStandardInput) return BatchInput::kCsv;
  struct stat status = {};
  if (stat(options.batch.c_str(), &status) != 0) return BatchInput::kCsv;  // its read says why
  if (S_ISDIR(status.st_mode)) return BatchInput::kFolder;
  // A pipe's bytes would be gone once read, and a device is no database.
  if (!S_ISREG(status.st_mode)) return BatchInput::kCsv;
  const UniqueFd file(open(options.batch.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.Get() < 0) return BatchInput::kCsv;
  char head[4096];
  ssize_t got = 0;
  do {
    got = ::read(file.Get(), head, sizeof head);
  } while (got < 0 && errno == EINTR);
  return BatchInputOf(options.batch,
                      std::string_view(head, got > 0 ? static_cast<std::size_t>(got) : 0), false);
}

BatchCounts RunDriverBatchFile(const Options& options, BatchInput input, unsigned threads,
                               const InputLayer& commandLine,
                               const std::optional<BoxRequest>& box) {
  const auto write = [](std::string_view text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) {
      throw InputError(std::string("standard output: ") + std::strerror(errno));
    }
  };
  BatchSettings settings;
  settings.json = options.json;
  settings.box = box;
  settings.threads = threads != 0 ? threads : AvailableProcessors();
  return RunDriverBatch(input, options.batch, commandLine, settings, write);
}

}  // namespace orvanto::calc
