#include "tests/support/page_checks.h"

#include <QImage>
#include <algorithm>
#include <cstring>
#include <regex>
#include <sstream>

#include "tests/support/child_process.h"

namespace orvanto::test {

namespace {

// The layout at the viewport: the document's scroll width against its client width, and each
// figure's, svg's and img's box against the client width (half a pixel allowed for rounding).
constexpr const char* kLayoutScript = R"js(((viewport) => {
  const root = document.documentElement;
  const width = root.clientWidth;
  const faults = [];
  if (width != viewport) {
    faults.push(`the page is laid out ${width} px wide, not at its viewport's ${viewport} px`);
  }
  if (root.scrollWidth > width) {
    faults.push(`the page scrolls sideways: its scroll width ${root.scrollWidth} px is over ` +
                `its width ${width} px`);
  }
  const name = (e) => e.tagName.toLowerCase() + (e.className && e.className.baseVal === undefined
      ? '.' + e.className : '') + (e.dataset.chart ? `[data-chart=${e.dataset.chart}]` : '');
  document.querySelectorAll('figure, svg, img').forEach((e, i) => {
    const box = e.getBoundingClientRect();
    if (box.left < -0.5 || box.right > width + 0.5) {
      faults.push(`${name(e)} #${i} spans ${box.left.toFixed(1)} to ${box.right.toFixed(1)} ` +
                  `px, outside 0 to ${width} px`);
    }
  });
  return faults;
}))js";

std::vector<std::string> Words(const std::string& text) {
  // Ligatures as the letters they join, for PDF text that keeps them as one character.
  static const std::pair<const char*, const char*> kLigatures[] = {{"\xEF\xAC\x80", "ff"},
                                                                   {"\xEF\xAC\x81", "fi"},
                                                                   {"\xEF\xAC\x82", "fl"},
                                                                   {"\xEF\xAC\x83", "ffi"},
                                                                   {"\xEF\xAC\x84", "ffl"}};
  std::string plain = text;
  for (const auto& [ligature, letters] : kLigatures) {
    for (std::size_t at = plain.find(ligature); at != std::string::npos;
         at = plain.find(ligature, at)) {
      plain.replace(at, std::strlen(ligature), letters);
    }
  }
  std::vector<std::string> words;
  std::istringstream in(plain);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

}  // namespace

std::vector<std::string> LayoutFaults(HeadlessBrowser& browser) {
  const Evaluation layout =
      browser.Evaluate(std::string(kLayoutScript) + "(" + std::to_string(browser.WidthPx()) + ")");
  if (!layout.failure.empty()) return {layout.failure};
  if (!layout.value.is_array()) return {"the layout script gave " + layout.value.dump()};
  return layout.value.get<std::vector<std::string>>();
}

std::vector<std::string> ElementTexts(HeadlessBrowser& browser, const std::string& selector) {
  const Evaluation texts =
      browser.Evaluate("Array.from(document.querySelectorAll(" + nlohmann::json(selector).dump() +
                       "), e => e.textContent.replace(/\\s+/g, ' ').trim())");
  if (!texts.failure.empty() || !texts.value.is_array()) return {};
  return texts.value.get<std::vector<std::string>>();
}

PdfInfo ReadPdfInfo(const std::filesystem::path& pdf) {
  PdfInfo info;
  const ProcessRun run = RunProgram({"/usr/bin/pdfinfo", pdf.string()});
  if (run.status != 0) {
    info.failure = "pdfinfo " + pdf.string() + ": " + run.err;
    return info;
  }
  std::smatch match;
  static const std::regex kPages(R"(\nPages:\s+(\d+))");
  static const std::regex kSize(R"(\nPage size:\s+([0-9.]+) x ([0-9.]+) pts)");
  const std::string text = "\n" + run.out;
  if (std::regex_search(text, match, kPages)) info.pages = std::stoi(match[1]);
  if (std::regex_search(text, match, kSize)) {
    info.widthPt = std::stod(match[1]);
    info.heightPt = std::stod(match[2]);
  }
  if (info.pages == 0) info.failure = "pdfinfo gave no pages: " + run.out;
  return info;
}

std::vector<std::vector<std::string>> PdfPageWords(const std::filesystem::path& pdf,
                                                   std::string& failure) {
  // -raw: the words in the order the page drew them, which for a browser's print is the
  // document's order; pages end in a form feed.
  const ProcessRun run =
      RunProgram({"/usr/bin/pdftotext", "-raw", "-enc", "UTF-8", pdf.string(), "-"});
  if (run.status != 0) {
    failure = "pdftotext " + pdf.string() + ": " + run.err;
    return {};
  }
  std::vector<std::vector<std::string>> pages;
  std::size_t start = 0;
  for (std::size_t end = run.out.find('\f'); end != std::string::npos;
       start = end + 1, end = run.out.find('\f', start)) {
    pages.push_back(Words(run.out.substr(start, end - start)));
  }
  return pages;
}

std::vector<std::string> ChartsAcrossPageBreaks(
    const std::vector<std::vector<std::string>>& pageWords,
    const std::vector<std::string>& headings, const std::string& lastText) {
  struct Word {
    std::string text;
    std::size_t page;
  };
  std::vector<Word> words;
  for (std::size_t page = 0; page < pageWords.size(); ++page) {
    for (const std::string& word : pageWords[page]) words.push_back({word, page + 1});
  }
  const auto occursAt = [&](const std::vector<std::string>& sequence, std::size_t at) {
    if (sequence.empty() || at + sequence.size() > words.size()) return false;
    for (std::size_t i = 0; i < sequence.size(); ++i) {
      if (words[at + i].text != sequence[i]) return false;
    }
    return true;
  };
  const std::vector<std::string> last = Words(lastText);
  std::vector<std::string> faults;
  std::size_t cursor = 0;
  for (const std::string& heading : headings) {
    const std::vector<std::string> title = Words(heading);
    // The first last text after the cursor that this heading precedes, and the heading's
    // occurrence nearest before it (a table may name a chart's heading earlier).
    bool found = false;
    for (std::size_t end = cursor; end < words.size() && !found; ++end) {
      if (!occursAt(last, end)) continue;
      for (std::size_t at = end; at-- > cursor;) {
        if (!occursAt(title, at)) continue;
        if (words[at].page != words[end].page) {
          faults.push_back("\"" + heading + "\" starts on page " + std::to_string(words[at].page) +
                           " and ends on page " + std::to_string(words[end].page));
        }
        cursor = end + last.size();
        found = true;
        break;
      }
    }
    if (!found) faults.push_back("\"" + heading + "\" and its \"" + lastText + "\" not found");
  }
  return faults;
}

std::vector<PageInk> RenderedPageInk(const std::filesystem::path& pdf,
                                     const std::filesystem::path& folder, std::string& failure) {
  std::filesystem::create_directories(folder);
  const ProcessRun run = RunProgram(
      {"/usr/bin/pdftoppm", "-r", "50", "-png", pdf.string(), (folder / "page").string()});
  if (run.status != 0) {
    failure = "pdftoppm " + pdf.string() + ": " + run.err;
    return {};
  }
  // pdftoppm pads the page numbers to one width, so that the names sort in page order.
  std::vector<std::filesystem::path> images;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("page") && name.ends_with(".png")) images.push_back(entry.path());
  }
  std::sort(images.begin(), images.end());
  std::vector<PageInk> pages;
  for (const std::filesystem::path& path : images) {
    const QImage image =
        QImage(QString::fromStdString(path.string())).convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) {
      failure = "cannot read " + path.string();
      return {};
    }
    long white = 0;
    for (int y = 0; y < image.height(); ++y) {
      const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      for (int x = 0; x < image.width(); ++x) {
        if (qRed(row[x]) >= 240 && qGreen(row[x]) >= 240 && qBlue(row[x]) >= 240) ++white;
      }
    }
    const long all = static_cast<long>(image.width()) * image.height();
    pages.push_back({static_cast<double>(white) / static_cast<double>(all), all - white});
  }
  if (pages.empty()) failure = "pdftoppm rendered no page of " + pdf.string();
  return pages;
}

}  // namespace orvanto::test
