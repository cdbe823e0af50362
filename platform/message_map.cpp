// Message dispatch along a class's chain of message maps.

#include "platform/message_map.h"

namespace orvanto {

namespace {

bool Matches(const MessageMapEntry& entry, const Message& message) {
  if (entry.kind != message.kind) return false;
  // A command entry is for one id; the others take every message of their kind.
  return message.kind != MessageKind::Command || entry.id == message.id;
}

}  // namespace

const MessageMap* CCmdTarget::GetThisMessageMap() {
  static constexpr MessageMap kMap{nullptr, {}};
  return &kMap;
}

const MessageMap* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

bool CCmdTarget::Dispatch(const Message& message, std::intptr_t* result) {
  for (const MessageMap* map = GetMessageMap(); map != nullptr;
       map = map->base != nullptr ? map->base() : nullptr) {
    for (const MessageMapEntry& entry : map->entries) {
      if (!Matches(entry, message)) continue;
      const std::intptr_t handled = entry.thunk(*this, message);
      if (result != nullptr) *result = handled;
      return true;
    }
  }
  return false;
}

}  // namespace orvanto
