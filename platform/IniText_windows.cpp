#include "platform/IniText.h"

#include <windows.h>

namespace dorven::platform {

namespace {

std::wstring wideOf(UINT codePage, DWORD flags, std::string_view bytes, bool& ok) {
  ok = true;
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  const int length = ::MultiByteToWideChar(codePage, flags, bytes.data(), size, nullptr, 0);
  if (length <= 0) {
    ok = false;
    return {};
  }
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(codePage, flags, bytes.data(), size, wide.data(), length);
  return wide;
}

// UTF-8 knows no "default character", so only an ANSI target can report one.
std::string bytesOf(UINT codePage, const std::wstring& wide, BOOL* usedDefault) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const DWORD flags = codePage == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const int length = ::WideCharToMultiByte(codePage, flags, wide.data(), size, nullptr, 0, nullptr, usedDefault);
  std::string bytes(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
  if (length > 0)
    ::WideCharToMultiByte(codePage, flags, wide.data(), size, bytes.data(), length, nullptr, usedDefault);
  return bytes;
}

}  // namespace

std::string iniTextToUtf8(std::string_view bytes) {
  bool ok = false;
  const std::wstring wide = wideOf(CP_ACP, 0, bytes, ok);
  return ok ? bytesOf(CP_UTF8, wide, nullptr) : std::string(bytes);
}

// No letter is written as a look-alike ("best fit") or as "?": a folder
// spelt so in the settings would be another folder.
std::optional<std::string> utf8ToIniText(std::string_view text) {
  bool ok = false;
  const std::wstring wide = wideOf(CP_UTF8, MB_ERR_INVALID_CHARS, text, ok);
  if (!ok) return std::nullopt;
  BOOL usedDefault = FALSE;
  std::string bytes = bytesOf(::GetACP(), wide, &usedDefault);
  if (usedDefault || (bytes.empty() && !text.empty())) return std::nullopt;
  return bytes;
}

}  // namespace dorven::platform
