#pragma once
// The entries of a popup menu: plain texts, no check marks, no submenus.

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
