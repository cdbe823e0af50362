#pragma once
// Message maps: a static table per class from a message (a command, a button's click, paint,
// close, a system command ...) to the member that handles it, each table chained to its base's.
//
//   const MessageMap* CDesignDlg::GetThisMessageMap() {
//     static constexpr MessageMapEntry kEntries[] = {
//         MapPaint<&CDesignDlg::OnPaint>(),
//         MapClicked<&CDesignDlg::OnCalculate>(IDC_CALCULATE),
//         MapCommand<&CDesignDlg::OnExit>(ID_FILE_EXIT),
//     };
//     static constexpr MessageMap kMap{&CDialog::GetThisMessageMap, kEntries};
//     return &kMap;
//   }
//   const MessageMap* CDesignDlg::GetMessageMap() const { return GetThisMessageMap(); }

#include <cstdint>
#include <span>

#include "platform/win_types.h"

namespace orvanto {

class CCmdTarget;
class CWnd;

enum class MessageKind {
  Command,        // a menu command or a push button's click (WM_COMMAND / BN_CLICKED); id set
  SysCommand,     // WM_SYSCOMMAND; id is the command, lParam the second parameter
  Paint,          // WM_PAINT
  Close,          // WM_CLOSE
  QueryDragIcon,  // WM_QUERYDRAGICON; the handler's icon is the result
};

struct Message {
  MessageKind kind;
  UINT id = 0;
  LPARAM lParam = 0;
};

struct MessageMapEntry {
  MessageKind kind;
  UINT id;  // for Command only
  std::intptr_t (*thunk)(CCmdTarget& target, const Message& message);
};

struct MessageMap {
  const MessageMap* (*base)();  // the base class's map, or nullptr
  std::span<const MessageMapEntry> entries;
};

namespace detail {
template <typename>
struct MemberOf;
template <typename C, typename R, typename... A>
struct MemberOf<R (C::*)(A...)> {
  using Class = C;
};
template <auto Handler>
using HandlerClass = typename MemberOf<decltype(Handler)>::Class;
}  // namespace detail

// A menu command or a button's click; both arrive as the control's or item's id.
template <auto Handler>
constexpr MessageMapEntry MapCommand(UINT id) {
  return {MessageKind::Command, id, [](CCmdTarget& t, const Message&) -> std::intptr_t {
            (static_cast<detail::HandlerClass<Handler>&>(t).*Handler)();
            return 0;
          }};
}
template <auto Handler>
constexpr MessageMapEntry MapClicked(UINT id) {
  return MapCommand<Handler>(id);
}

template <auto Handler>
constexpr MessageMapEntry MapPaint() {
  return {MessageKind::Paint, 0, [](CCmdTarget& t, const Message&) -> std::intptr_t {
            (static_cast<detail::HandlerClass<Handler>&>(t).*Handler)();
            return 0;
          }};
}

template <auto Handler>
constexpr MessageMapEntry MapClose() {
  return {MessageKind::Close, 0, [](CCmdTarget& t, const Message&) -> std::intptr_t {
            (static_cast<detail::HandlerClass<Handler>&>(t).*Handler)();
            return 0;
          }};
}

// Handler: void OnSysCommand(UINT id, LPARAM lParam).
template <auto Handler>
constexpr MessageMapEntry MapSysCommand() {
  return {MessageKind::SysCommand, 0, [](CCmdTarget& t, const Message& m) -> std::intptr_t {
            (static_cast<detail::HandlerClass<Handler>&>(t).*Handler)(m.id, m.lParam);
            return 0;
          }};
}

// Handler: HCURSOR OnQueryDragIcon(); the result travels as the message's result.
template <auto Handler>
constexpr MessageMapEntry MapQueryDragIcon() {
  return {MessageKind::QueryDragIcon, 0, [](CCmdTarget& t, const Message&) -> std::intptr_t {
            return reinterpret_cast<std::intptr_t>(
                (static_cast<detail::HandlerClass<Handler>&>(t).*Handler)());
          }};
}

// Anything that has a message map: windows and the application.
class CCmdTarget {
 public:
  virtual ~CCmdTarget() = default;
  static const MessageMap* GetThisMessageMap();  // the root: no entries
  virtual const MessageMap* GetMessageMap() const;

  // Finds the first entry for the message along the chain of maps and runs it. Returns false
  // when no map names the message; *result receives the handler's result.
  bool Dispatch(const Message& message, std::intptr_t* result = nullptr);
};

}  // namespace orvanto
