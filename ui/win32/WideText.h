#pragma once
// The program speaks UTF-8 inside; Windows' wide functions speak UTF-16.

#include <string>
#include <string_view>

namespace dorven::ui {

std::wstring wide(std::string_view utf8);
std::string utf8(std::wstring_view text);

}  // namespace dorven::ui
