#include "tests/support/headless_browser.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <thread>

#include "tests/support/scratch_folder.h"

extern char** environ;

namespace orvanto::test {

namespace {

using Clock = std::chrono::steady_clock;

// How long the browser may take to start: a cold start on a loaded machine takes a few seconds.
constexpr auto kStartTimeout = std::chrono::seconds(30);

// Debian's chromium package: the browser itself, without the launcher script, whose settings
// from /etc/chromium.d would change from machine to machine.
std::string BrowserProgram() {
  for (const char* candidate : {"/usr/lib/chromium/chromium", "/usr/bin/chromium"}) {
    if (access(candidate, X_OK) == 0) return candidate;
  }
  return "";
}

// A file: URL of an absolute path, its bytes outside the unreserved set percent-encoded.
std::string FileUrl(const std::filesystem::path& page) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string url = "file://";
  for (const unsigned char c : std::filesystem::absolute(page).string()) {
    if (std::isalnum(c) != 0 || std::strchr("/-._~", c) != nullptr) {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 15];
    }
  }
  return url;
}

bool IsLocalUrl(const std::string& url) {
  return url.starts_with("file:") || url.starts_with("data:");
}

// A console message's arguments as one text: strings as they stand, other values by their
// description.
std::string ConsoleText(const nlohmann::json& args) {
  std::string text;
  for (const nlohmann::json& arg : args) {
    if (!text.empty()) text += ' ';
    if (arg.contains("value") && arg["value"].is_string()) {
      text += arg["value"].get<std::string>();
    } else if (arg.contains("description")) {
      text += arg["description"].get<std::string>();
    } else if (arg.contains("value")) {
      text += arg["value"].dump();
    } else {
      text += arg.value("type", "?");
    }
  }
  return text;
}

std::string WriteBase64File(const std::string& base64, const std::filesystem::path& target) {
  const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
      QByteArray::fromStdString(base64), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return "the browser's data is no base64";
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out.write(decoded.decoded.constData(), decoded.decoded.size());
  out.close();
  if (!out) return "cannot write " + target.string();
  return "";
}

}  // namespace

HeadlessBrowser::HeadlessBrowser(const std::filesystem::path& scratch,
                                 std::chrono::milliseconds callTimeout)
    : m_scratch(scratch), m_callTimeout(callTimeout) {
  const std::string program = BrowserProgram();
  if (program.empty()) {
    m_failure = "Chromium is not installed (Debian's chromium package)";
    return;
  }
  namespace fs = std::filesystem;
  const fs::path home = scratch / "browser-home";
  const fs::path runtime = scratch / "browser-runtime";
  const fs::path temp = scratch / "browser-tmp";
  for (const fs::path& folder : {home / ".config", home / ".cache", home / ".local/share", runtime,
                                 temp, scratch / "browser-profile"}) {
    fs::create_directories(folder);
  }
  fs::permissions(runtime, fs::perms::owner_all);

  std::vector<std::string> args = {
      program,
      "--headless",
      "--remote-debugging-pipe",
      "--user-data-dir=" + (scratch / "browser-profile").string(),
      "--disable-dev-shm-usage",  // shared memory in TMPDIR: a container's /dev/shm is small
      "--no-first-run",
      "--no-default-browser-check",
      "--disable-extensions",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--disable-default-apps",
      "--disable-breakpad",
      "--disable-crash-reporter",
      "--disable-gpu",  // software drawing: the same pixels with or without a GPU
      "--disable-features=Translate,MediaRouter,OptimizationHints,AutofillServerCommunication",
      "--force-color-profile=srgb",
      "--force-device-scale-factor=1",
      "--hide-scrollbars",
      "--mute-audio",
      "--password-store=basic",
      "--use-mock-keychain",
      "--noerrdialogs",
      // No name resolves: whatever a page requests is seen in its requests and fails at once,
      // and nothing leaves the machine.
      "--host-resolver-rules=MAP * ~NOTFOUND",
      "about:blank",
  };
  if (geteuid() == 0) args.insert(args.begin() + 1, "--no-sandbox");  // it refuses root else

  // The test's environment without its display, session bus and home, which the browser must
  // not reach; the fonts (FONTCONFIG_FILE) stay the tests' own.
  std::vector<std::string> environment = {
      "HOME=" + home.string(),
      "XDG_CONFIG_HOME=" + (home / ".config").string(),
      "XDG_CACHE_HOME=" + (home / ".cache").string(),
      "XDG_DATA_HOME=" + (home / ".local/share").string(),
      "XDG_RUNTIME_DIR=" + runtime.string(),
      "TMPDIR=" + temp.string(),
      "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (runtime / "no-bus").string(),
  };
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string variable(*entry);
    const std::string name = variable.substr(0, variable.find('='));
    if (name == "HOME" || name == "TMPDIR" || name == "DISPLAY" || name == "WAYLAND_DISPLAY" ||
        name == "DBUS_SESSION_BUS_ADDRESS" || name.starts_with("XDG_")) {
      continue;
    }
    environment.push_back(variable);
  }

  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    m_failure = std::string("socketpair: ") + std::strerror(errno);
    return;
  }
  // The browser's end above fd 4, so that its copies onto 3 and 4 are true copies (a dup2 onto
  // itself would keep close-on-exec).
  const int browserEnd = fcntl(pair[1], F_DUPFD_CLOEXEC, 10);
  close(pair[1]);
  m_toBrowser = pair[0];
  m_fromBrowser = pair[0];
  if (browserEnd < 0) {
    m_failure = std::string("fcntl: ") + std::strerror(errno);
    return;
  }

  const std::string log = (scratch / "browser.log").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_adddup2(&actions, browserEnd, 3);
  posix_spawn_file_actions_adddup2(&actions, browserEnd, 4);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A process group of its own, so that the browser's helpers go with it.
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawnattr_setpgroup(&attributes, 0);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGINT);
  posix_spawnattr_setsigdefault(&attributes, &defaults);

  std::vector<char*> argp;
  for (std::string& arg : args) argp.push_back(arg.data());
  argp.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  const int spawned = posix_spawn(&m_pid, argp[0], &actions, &attributes, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(browserEnd);
  if (spawned != 0) {
    m_pid = -1;
    m_failure = "cannot start " + program + ": " + std::strerror(spawned);
    return;
  }

  // The first answer shows that the browser is up; it may take longer than a command.
  const nlohmann::json request = {
      {"id", m_nextId++}, {"method", "Browser.getVersion"}, {"params", nlohmann::json::object()}};
  if (const std::string failed = WriteMessage(request); !failed.empty()) {
    m_failure = failed;
    return;
  }
  const Clock::time_point deadline = Clock::now() + kStartTimeout;
  for (;;) {
    nlohmann::json message;
    if (const std::string failed = ReadMessage(deadline, message); !failed.empty()) {
      m_failure = "Chromium did not start: " + failed + Log();
      return;
    }
    if (message.value("id", 0) == request["id"]) break;
  }
}

HeadlessBrowser::~HeadlessBrowser() { Stop(); }

void HeadlessBrowser::Stop() {
  if (m_pid > 0) {
    // Asked to close first, so that it ends its helpers itself; then the whole group is killed
    // while the browser's own process is not yet reaped, so that its group id is still ours.
    if (m_failure.empty()) {
      WriteMessage({{"id", m_nextId++}, {"method", "Browser.close"}});
    }
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(3);
    siginfo_t info{};
    while (Clock::now() < deadline) {
      info.si_pid = 0;
      if (waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
          info.si_pid != 0) {
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(-m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
  }
  if (m_toBrowser >= 0) close(m_toBrowser);
  m_toBrowser = m_fromBrowser = -1;
}

std::string HeadlessBrowser::Log() const {
  std::string log = ReadWholeFile(m_scratch / "browser.log");
  if (log.size() > 2000) log = "..." + log.substr(log.size() - 2000);
  return log.empty() ? "" : "; its output: " + log;
}

std::string HeadlessBrowser::WriteMessage(const nlohmann::json& message) {
  const std::string text = message.dump() + '\0';
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = send(m_toBrowser, text.data() + written, text.size() - written, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::string("the browser's pipe: ") + std::strerror(errno);
    written += static_cast<std::size_t>(n);
  }
  return "";
}

std::string HeadlessBrowser::ReadMessage(Clock::time_point deadline, nlohmann::json& message) {
  for (;;) {
    if (const std::size_t end = m_buffer.find('\0'); end != std::string::npos) {
      message = nlohmann::json::parse(m_buffer.substr(0, end), nullptr, false);
      m_buffer.erase(0, end + 1);
      if (message.is_discarded()) return "the browser sent a message that is no JSON";
      return "";
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return "no answer within the time allowed";
    pollfd ready = {m_fromBrowser, POLLIN, 0};
    const int polled = poll(&ready, 1, static_cast<int>(left));
    if (polled < 0 && errno == EINTR) continue;
    if (polled < 0) return std::string("poll: ") + std::strerror(errno);
    if (polled == 0) continue;
    char chunk[65536];
    const ssize_t n = read(m_fromBrowser, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::string("the browser's pipe: ") + std::strerror(errno);
    if (n == 0) return "the browser closed its pipe (it ended)";
    m_buffer.append(chunk, static_cast<std::size_t>(n));
  }
}

HeadlessBrowser::Reply HeadlessBrowser::Call(const std::string& method,
                                             const nlohmann::json& params, bool toBrowser) {
  Reply reply;
  if (!m_failure.empty()) {
    reply.failure = "the browser did not start: " + m_failure;
    return reply;
  }
  const int id = m_nextId++;
  nlohmann::json request = {{"id", id}, {"method", method}, {"params", params}};
  if (!toBrowser) {
    if (m_sessionId.empty()) {
      reply.failure = method + ": no page is open";
      return reply;
    }
    request["sessionId"] = m_sessionId;
  }
  if (const std::string failed = WriteMessage(request); !failed.empty()) {
    reply.failure = method + ": " + failed;
    return reply;
  }
  const Clock::time_point deadline = Clock::now() + m_callTimeout;
  for (;;) {
    nlohmann::json message;
    if (const std::string failed = ReadMessage(deadline, message); !failed.empty()) {
      reply.failure = method + ": " + failed + Log();
      return reply;
    }
    if (!message.contains("id")) {
      HandleEvent(message);
      continue;
    }
    if (message["id"] != id) continue;
    if (message.contains("error")) {
      reply.failure = method + ": " + message["error"].dump();
    } else {
      reply.result = message.value("result", nlohmann::json::object());
    }
    return reply;
  }
}

void HeadlessBrowser::HandleEvent(const nlohmann::json& event) {
  if (event.value("sessionId", "") != m_sessionId) return;
  const std::string method = event.value("method", "");
  const nlohmann::json params = event.value("params", nlohmann::json::object());
  if (method == "Page.loadEventFired") {
    m_loaded = true;
  } else if (method == "Runtime.consoleAPICalled") {
    const std::string type = params.value("type", "");
    if (type == "error" || type == "assert") {
      m_errors.push_back("console." + type + ": " +
                         ConsoleText(params.value("args", nlohmann::json::array())));
    }
  } else if (method == "Runtime.exceptionThrown") {
    const nlohmann::json details = params.value("exceptionDetails", nlohmann::json::object());
    std::string text = details.value("text", "exception");
    if (details.contains("exception") && details["exception"].contains("description")) {
      text += " " + details["exception"]["description"].get<std::string>();
    }
    m_errors.push_back("uncaught: " + text);
  } else if (method == "Log.entryAdded") {
    const nlohmann::json entry = params.value("entry", nlohmann::json::object());
    if (entry.value("level", "") == "error") {
      m_errors.push_back("log: " + entry.value("text", "") + " " + entry.value("url", ""));
    }
  } else if (method == "Network.requestWillBeSent") {
    const std::string url = params.value("request", nlohmann::json::object()).value("url", "");
    if (!IsLocalUrl(url)) m_networkRequests.push_back(url);
  }
}

std::string HeadlessBrowser::Open(const std::filesystem::path& page, int widthPx,
                                  ColorScheme scheme, Script script) {
  if (!m_failure.empty()) return "the browser did not start: " + m_failure;
  if (!m_targetId.empty()) {
    Call("Target.closeTarget", {{"targetId", m_targetId}}, true);
    m_targetId.clear();
    m_sessionId.clear();
  }
  m_errors.clear();
  m_networkRequests.clear();
  m_widthPx = widthPx;
  const Reply created = Call("Target.createTarget", {{"url", "about:blank"}}, true);
  if (!created.failure.empty()) return created.failure;
  m_targetId = created.result.value("targetId", "");
  const Reply attached =
      Call("Target.attachToTarget", {{"targetId", m_targetId}, {"flatten", true}}, true);
  if (!attached.failure.empty()) return attached.failure;
  m_sessionId = attached.result.value("sessionId", "");

  // A phone's width is emulated as a phone (mobile: the page's viewport meta sets its layout
  // width, as on a phone); every width at one device pixel per CSS pixel.
  const bool phone = widthPx < 600;
  const nlohmann::json steps[][2] = {
      {"Page.enable", nlohmann::json::object()},
      {"Runtime.enable", nlohmann::json::object()},
      {"Log.enable", nlohmann::json::object()},
      {"Network.enable", nlohmann::json::object()},
      {"Emulation.setDeviceMetricsOverride",
       {{"width", widthPx},
        {"height", phone ? 844 : 900},
        {"deviceScaleFactor", 1},
        {"mobile", phone}}},
      {"Emulation.setEmulatedMedia",
       {{"features",
         {{{"name", "prefers-color-scheme"},
           {"value", scheme == ColorScheme::kDark ? "dark" : "light"}}}}}},
      {"Emulation.setScriptExecutionDisabled", {{"value", script == Script::kOff}}},
  };
  for (const auto& step : steps) {
    const Reply done = Call(step[0].get<std::string>(), step[1]);
    if (!done.failure.empty()) return done.failure;
  }
  m_loaded = false;
  const Reply navigated = Call("Page.navigate", {{"url", FileUrl(page)}});
  if (!navigated.failure.empty()) return navigated.failure;
  if (navigated.result.contains("errorText")) {
    return "cannot open " + page.string() + ": " + navigated.result["errorText"].dump();
  }
  const Clock::time_point deadline = Clock::now() + m_callTimeout;
  while (!m_loaded) {
    nlohmann::json message;
    if (const std::string failed = ReadMessage(deadline, message); !failed.empty()) {
      return page.string() + " did not load: " + failed;
    }
    if (!message.contains("id")) HandleEvent(message);
  }
  return "";
}

Evaluation HeadlessBrowser::Evaluate(const std::string& expression) {
  Evaluation evaluation;
  const Reply reply =
      Call("Runtime.evaluate",
           {{"expression", expression}, {"returnByValue", true}, {"awaitPromise", true}});
  if (!reply.failure.empty()) {
    evaluation.failure = reply.failure;
  } else if (reply.result.contains("exceptionDetails")) {
    evaluation.failure = "the expression threw: " + reply.result["exceptionDetails"].dump();
  } else {
    evaluation.value =
        reply.result.value("result", nlohmann::json::object()).value("value", nlohmann::json());
  }
  return evaluation;
}

std::string HeadlessBrowser::MovePointer(double x, double y) {
  const Reply moved =
      Call("Input.dispatchMouseEvent", {{"type", "mouseMoved"}, {"x", x}, {"y", y}});
  return moved.failure;
}

std::string HeadlessBrowser::Screenshot(const std::filesystem::path& png, int maxHeightPx) {
  const Reply metrics = Call("Page.getLayoutMetrics", nlohmann::json::object());
  if (!metrics.failure.empty()) return metrics.failure;
  const nlohmann::json content = metrics.result.value("cssContentSize", nlohmann::json::object());
  const nlohmann::json viewport =
      metrics.result.value("cssLayoutViewport", nlohmann::json::object());
  const double width = viewport.value("clientWidth", 0.0);
  double height = content.value("height", 0.0);
  if (maxHeightPx > 0 && height > maxHeightPx) height = maxHeightPx;
  if (!(width > 0) || !(height > 0)) return "the page has no size to capture";
  const Reply shot =
      Call("Page.captureScreenshot",
           {{"format", "png"},
            {"captureBeyondViewport", true},
            {"clip", {{"x", 0}, {"y", 0}, {"width", width}, {"height", height}, {"scale", 1}}}});
  if (!shot.failure.empty()) return shot.failure;
  return WriteBase64File(shot.result.value("data", ""), png);
}

std::string HeadlessBrowser::PrintToPdf(const std::filesystem::path& pdf, Paper paper) {
  // Inches, as the protocol takes them: A4 is 210 x 297 mm.
  const double width = paper == Paper::kA4 ? 210 / 25.4 : 8.5;
  const double height = paper == Paper::kA4 ? 297 / 25.4 : 11.0;
  const Reply printed = Call("Page.printToPDF", {{"paperWidth", width},
                                                 {"paperHeight", height},
                                                 {"preferCSSPageSize", false},
                                                 {"printBackground", true}});
  if (!printed.failure.empty()) return printed.failure;
  return WriteBase64File(printed.result.value("data", ""), pdf);
}

const BrowserAvailability& BrowserAvailable() {
  static const BrowserAvailability availability = [] {
    ScratchFolder scratch;
    HeadlessBrowser browser(scratch.Path());
    BrowserAvailability answer;
    answer.available = browser.Failure().empty();
    answer.reason = browser.Failure();
    return answer;
  }();
  return availability;
}

}  // namespace orvanto::test
