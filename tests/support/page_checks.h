#pragma once
// Checks of a page as a browser shows and prints it: its layout at the open viewport (no
// sideways scrolling, every figure inside the width), and its PDF as poppler-utils read it
// (pages and their size, the page of each chart's first and last text, the ink of each page
// rendered at 50 dpi).

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/headless_browser.h"

namespace orvanto::test {

// What is wrong with the open page's layout at its viewport width: the document scrolls
// sideways, or a figure, svg or img reaches outside the width. Empty when nothing is.
std::vector<std::string> LayoutFaults(HeadlessBrowser& browser);

// The texts of `selector`'s elements in the open page, in document order, whitespace joined
// to single spaces (e.g. every chart's figcaption).
std::vector<std::string> ElementTexts(HeadlessBrowser& browser, const std::string& selector);

struct PdfInfo {
  int pages = 0;
  double widthPt = 0;  // the first page's size in points
  double heightPt = 0;
  std::string failure;  // "" when pdfinfo read the file
};

PdfInfo ReadPdfInfo(const std::filesystem::path& pdf);

// Each page's words as pdftotext reads them, in the order they were drawn; `failure` is set
// when pdftotext could not read the file.
std::vector<std::vector<std::string>> PdfPageWords(const std::filesystem::path& pdf,
                                                   std::string& failure);

// The charts that do not lie on one page: for each heading in turn (in page order), the page
// of the heading and that of the first `lastText` after it (a chart's last text, its x-axis
// title) must be the same. Names each chart that crosses a page break, or whose heading or
// last text is missing.
std::vector<std::string> ChartsAcrossPageBreaks(
    const std::vector<std::vector<std::string>>& pageWords,
    const std::vector<std::string>& headings, const std::string& lastText);

// How a printed page looks at 50 dpi: the share of its pixels that are near white, and how
// many are not.
struct PageInk {
  double whiteShare = 0;
  long inkedPixels = 0;
};

// Renders every page with pdftoppm into `folder` and measures it; `failure` is set when the
// pages could not be rendered or read.
std::vector<PageInk> RenderedPageInk(const std::filesystem::path& pdf,
                                     const std::filesystem::path& folder, std::string& failure);

}  // namespace orvanto::test
