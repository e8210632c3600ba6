// A firmware tool of the board that shows the post manager's boxes and menus
// when the first boot loader starts, as a platform module calls them
// (boardsim --box-tool KIND,...). Scripted keys answer them; each answer is an
// event line "box KIND STATUS DETAILS".
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "interfaces/driver/post_manager.h"

namespace boardsim {

// The kinds, in the order the tool knows them.
const std::vector<std::string> &BoxToolKinds();
// Checks a comma-separated list; throws std::invalid_argument naming a kind
// that does not exist.
std::vector<std::string> ParseBoxTools(const std::string &list);
// Shows each box in turn; Emit receives the event kind and details.
void RunBoxTools(POST_MANAGER_PROTOCOL &pm, const std::vector<std::string> &kinds,
                 const std::function<void(const std::string &, const std::string &)> &emit);

}  // namespace boardsim
