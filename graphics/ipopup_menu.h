#pragma once
// The entries of a popup menu: plain texts, no check marks, no submenus.
// Threads (tags: framework/thread_contract.h): a value, [any-thread] for
// each object a thread owns; AddItem and the constructors allocate.

#include <string>
#include <string_view>
#include <vector>

namespace olvenna {

class IPopupMenu {
 public:
  IPopupMenu() = default;
  explicit IPopupMenu(std::vector<std::string> items) : mItems(std::move(items)) {}
  void AddItem(std::string_view text) { mItems.emplace_back(text); }
  int NItems() const { return static_cast<int>(mItems.size()); }
  const std::string& Item(int i) const { return mItems.at(static_cast<std::size_t>(i)); }

 private:
  std::vector<std::string> mItems;
};

}  // namespace olvenna
