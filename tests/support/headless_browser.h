#pragma once
// Chromium, headless, driven over the DevTools protocol on a pipe, for the tests that need a
// real browser: it opens a file:// page at a given viewport width, collects what the page logs
// as an error and every request it makes, evaluates JavaScript, takes a full-page screenshot
// and prints to PDF.
//
// The browser reads NUL-terminated JSON messages on its fd 3 and writes them on its fd 4
// (--remote-debugging-pipe). It runs in a process group of its own with a profile, HOME and
// XDG folders in a scratch folder, so that it never touches the machine's home, and the whole
// group is killed when the object goes. Every wait has a deadline: a hung browser fails the
// test instead of holding it up.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace orvanto::test {

// Whether Chromium starts here and answers over its pipe; `reason` says why not.
struct BrowserAvailability {
  bool available = false;
  std::string reason;
};

// Asks once per test program (a browser is started and closed); later calls repeat the answer.
const BrowserAvailability& BrowserAvailable();

enum class ColorScheme { kLight, kDark };

// Whether the page's scripts run, as a reader's browser with JavaScript on or off.
enum class Script { kOn, kOff };

// Paper sizes for printing; the page's own @page size is not preferred.
enum class Paper { kA4, kLetter };

// What a JavaScript expression gave: its value as JSON, or why there is none.
struct Evaluation {
  nlohmann::json value;
  std::string failure;  // "" when the expression gave a value
};

class HeadlessBrowser {
 public:
  // Starts the browser with its profile and home in `scratch` (a folder of the test's own,
  // which must exist). Each command after the start, and each page's load, fails when the
  // browser has not answered within `callTimeout`.
  explicit HeadlessBrowser(const std::filesystem::path& scratch,
                           std::chrono::milliseconds callTimeout = std::chrono::seconds(20));
  ~HeadlessBrowser();
  HeadlessBrowser(const HeadlessBrowser&) = delete;
  HeadlessBrowser& operator=(const HeadlessBrowser&) = delete;

  // "" once the browser answers; otherwise why it does not (the start-up failure).
  const std::string& Failure() const { return m_failure; }

  // Opens `page` (a local file) in a fresh tab whose viewport is `widthPx` CSS pixels wide,
  // the screen's colour scheme `scheme`, and waits for its load event. Returns "" or what went
  // wrong. The console errors and requests gathered so far start again. With Script::kOff the
  // page's own scripts do not run (Evaluate still does).
  std::string Open(const std::filesystem::path& page, int widthPx,
                   ColorScheme scheme = ColorScheme::kLight, Script script = Script::kOn);

  // Moves the mouse pointer to (x, y), in CSS pixels of the viewport, as a reader's mouse moves
  // it: the page gets the pointer and mouse events of a real move. Returns "" or what went
  // wrong.
  std::string MovePointer(double x, double y);

  // The page's console messages of level error, its uncaught exceptions and the log's errors
  // (a resource that failed to load, say), in the order they came.
  const std::vector<std::string>& Errors() const { return m_errors; }
  // Every URL the page requested that is not a file: or data: URL.
  const std::vector<std::string>& NetworkRequests() const { return m_networkRequests; }
  // The browser's process group (its own process id), -1 when it did not start.
  pid_t ProcessGroup() const { return m_pid; }
  // The viewport width of the open page, in CSS pixels.
  int WidthPx() const { return m_widthPx; }

  // Evaluates `expression` in the open page and returns its value (returnByValue).
  Evaluation Evaluate(const std::string& expression);

  // A PNG of the whole page (or of its top `maxHeightPx` CSS pixels when that is over 0),
  // written to `png`. Returns "" or what went wrong.
  std::string Screenshot(const std::filesystem::path& png, int maxHeightPx = 0);

  // Prints the open page to `pdf` on `paper` with its backgrounds, as a reader's print dialog
  // with "Background graphics" on. Returns "" or what went wrong.
  std::string PrintToPdf(const std::filesystem::path& pdf, Paper paper);

 private:
  struct Reply {
    nlohmann::json result;
    std::string failure;
  };
  // Sends a command (to the page's session, or to the browser when `toBrowser`) and waits for
  // its reply, handling the events that come in the meantime.
  Reply Call(const std::string& method, const nlohmann::json& params, bool toBrowser = false);
  // Reads one message from the browser before `deadline`; "" and the message, or the failure.
  std::string ReadMessage(std::chrono::steady_clock::time_point deadline, nlohmann::json& message);
  void HandleEvent(const nlohmann::json& event);
  std::string WriteMessage(const nlohmann::json& message);
  std::string Log() const;  // the browser's standard error so far, for messages
  void Stop();

  std::filesystem::path m_scratch;
  std::chrono::milliseconds m_callTimeout;
  pid_t m_pid = -1;
  int m_toBrowser = -1;
  int m_fromBrowser = -1;
  std::string m_buffer;  // bytes read that do not yet end a message
  int m_nextId = 1;
  std::string m_targetId;
  std::string m_sessionId;
  bool m_loaded = false;
  int m_widthPx = 0;
  std::string m_failure;
  std::vector<std::string> m_errors;
  std::vector<std::string> m_networkRequests;
};

}  // namespace orvanto::test
