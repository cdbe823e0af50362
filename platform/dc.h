#pragma once
// The drawing surface the charts paint on, with the semantics of a Win32 device context:
// pens and brushes are created, selected (SelectObject gives back the one selected before) and
// deleted; MoveTo sets the current position; LineTo draws up to but not including its end point
// in every direction; TextOut places text by SetTextAlign on an opaque background of the
// SetBkColor colour; Ellipse reaches up to but not including its right and bottom coordinates.
// One-pixel lines are rasterised here, pixel by pixel, rather than by QPainter, whose caps and
// sampling of sloped lines differ. The same surface paints on a window and on a QImage.

#include <memory>
#include <string_view>

#include "platform/icon.h"
#include "platform/win_types.h"

class QPaintDevice;
class QPainter;
class QFont;

namespace orvanto {

class CWnd;

// Counts live pens and brushes, so tests can tell that a paint deleted what it created.
class CGdiObject {
 public:
  CGdiObject();
  virtual ~CGdiObject();
  CGdiObject(const CGdiObject&) = delete;
  CGdiObject& operator=(const CGdiObject&) = delete;
  BOOL DeleteObject();  // releases the object; it may be created again
  bool IsCreated() const { return m_created; }
  static int LiveObjects();  // created and not yet deleted, over the whole program

 protected:
  void MarkCreated();

 private:
  bool m_created = false;
};

class CPen : public CGdiObject {
 public:
  BOOL CreatePen(int style, int width, COLORREF color);
  int Width() const { return m_width; }
  COLORREF Color() const { return m_color; }

 private:
  int m_width = 1;
  COLORREF m_color = RGB(0, 0, 0);
};

class CBrush : public CGdiObject {
 public:
  BOOL CreateSolidBrush(COLORREF color);
  COLORREF Color() const { return m_color; }

 private:
  COLORREF m_color = RGB(255, 255, 255);
};

class CDC {
 public:
  // Paints on `device` (a QImage or a widget during its paint event) in `font`, or in the
  // application's default font when none is given. A fresh context selects a black 1-pixel pen
  // and a white brush, has a white background colour and TA_LEFT | TA_TOP alignment.
  explicit CDC(QPaintDevice* device, const QFont* font = nullptr);
  virtual ~CDC();
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  CPen* SelectObject(CPen* pen);        // returns the pen selected before
  CBrush* SelectObject(CBrush* brush);  // returns the brush selected before
  CPen* GetCurrentPen() const { return m_pen; }
  CBrush* GetCurrentBrush() const { return m_brush; }

  void MoveTo(int x, int y);
  BOOL LineTo(int x, int y);
  struct Point {
    int x, y;
  };
  Point GetCurrentPosition() const { return m_position; }

  COLORREF SetBkColor(COLORREF color);  // returns the previous colour
  UINT SetTextAlign(UINT align);        // returns the previous alignment
  BOOL TextOut(int x, int y, std::string_view text);

  BOOL Ellipse(int left, int top, int right, int bottom);
  BOOL DrawIcon(int x, int y, HICON icon);  // at its large size, SM_CXICON x SM_CYICON

 protected:
  QPainter& Painter();

 private:
  std::unique_ptr<QPainter> m_painter;
  CPen m_stockPen;
  CBrush m_stockBrush;
  CPen* m_pen;
  CBrush* m_brush;
  Point m_position{0, 0};
  COLORREF m_bkColor = RGB(255, 255, 255);
  UINT m_textAlign = TA_LEFT | TA_TOP;
};

// Paints on a window's client area; construct it only inside the window's paint handler.
class CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* window);
};

int GetSystemMetrics(int index);  // SM_CXICON and SM_CYICON: 32

}  // namespace orvanto
