// Message dispatch along the chain of message maps, without windows.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/icon.h"
#include "platform/message_map.h"

namespace orvanto {
namespace {

class CBase : public CCmdTarget {
 public:
  static const MessageMap* GetThisMessageMap() {
    static constexpr MessageMapEntry kEntries[] = {
        MapCommand<&CBase::OnShared>(10),
        MapCommand<&CBase::OnBaseOnly>(11),
        MapClose<&CBase::OnClose>(),
    };
    static constexpr MessageMap kMap{&CCmdTarget::GetThisMessageMap, kEntries};
    return &kMap;
  }
  const MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }
  void OnShared() { calls.push_back("base shared"); }
  void OnBaseOnly() { calls.push_back("base only"); }
  void OnClose() { calls.push_back("base close"); }
  std::vector<std::string> calls;
};

class CDerived : public CBase {
 public:
  static const MessageMap* GetThisMessageMap() {
    static constexpr MessageMapEntry kEntries[] = {
        MapCommand<&CDerived::OnShared>(10),      MapClicked<&CDerived::OnClicked>(12),
        MapSysCommand<&CDerived::OnSysCommand>(), MapQueryDragIcon<&CDerived::OnQueryDragIcon>(),
        MapCommand<&CDerived::OnSecond>(12),  // never reached: the first entry wins
    };
    static constexpr MessageMap kMap{&CBase::GetThisMessageMap, kEntries};
    return &kMap;
  }
  const MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }
  void OnShared() { calls.push_back("derived shared"); }
  void OnClicked() { calls.push_back("derived clicked"); }
  void OnSecond() { calls.push_back("second"); }
  void OnSysCommand(UINT id, LPARAM lParam) {
    calls.push_back("sys " + std::to_string(id) + " " + std::to_string(lParam));
  }
  HICON OnQueryDragIcon() { return icon; }
  HICON icon = reinterpret_cast<HICON>(std::intptr_t{0x1234});
};

TEST(MessageMap, TheFirstEntryAlongTheChainRuns) {
  struct Case {
    Message message;
    bool handled;
    const char* call;  // "" when nothing runs
  };
  // clang-format off
  const Case cases[] = {
      {{MessageKind::Command, 10},           true,  "derived shared"},
      {{MessageKind::Command, 11},           true,  "base only"},
      {{MessageKind::Command, 12},           true,  "derived clicked"},
      {{MessageKind::Command, 13},           false, ""},
      {{MessageKind::Close},                 true,  "base close"},
      {{MessageKind::SysCommand, 0xF060, 7}, true,  "sys 61536 7"},
      {{MessageKind::Paint},                 false, ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    CDerived target;
    EXPECT_EQ(target.Dispatch(c.message), c.handled) << c.call;
    const std::vector<std::string> expected =
        c.handled ? std::vector<std::string>{c.call} : std::vector<std::string>{};
    EXPECT_EQ(target.calls, expected);
  }
}

TEST(MessageMap, AHandlersResultComesBack) {
  CDerived target;
  std::intptr_t result = 0;
  EXPECT_TRUE(target.Dispatch({MessageKind::QueryDragIcon}, &result));
  EXPECT_EQ(result, 0x1234);
  CCmdTarget root;
  EXPECT_FALSE(root.Dispatch({MessageKind::Command, 10}, &result));
}

}  // namespace
}  // namespace orvanto
