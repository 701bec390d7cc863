#include "platform/HostFiles.h"

#include <optional>
#include <string>
#include <system_error>

#include "platform/PlainFile_windows.h"

namespace dorven::platform {

namespace {

// The path Windows reaches through the entry at path, junctions and links
// followed, in its on-disk spelling; nothing when there is no such entry.
std::optional<std::filesystem::path> finalPathOf(const std::filesystem::path& path) {
  const Handle handle(::CreateFileW(win32Path(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!handle.valid()) return std::nullopt;
  std::wstring text(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetFinalPathNameByHandleW(handle.get(), text.data(), static_cast<DWORD>(text.size()),
                                                     FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return std::nullopt;
    if (length < text.size()) {
      text.resize(length);
      break;
    }
    text.resize(length);
  }
  // Given back with the long-path prefix, which the rest of the program does
  // not spell.
  if (text.starts_with(LR"(\\?\UNC\)")) return std::filesystem::path(LR"(\\)" + text.substr(8));
  if (text.starts_with(LR"(\\?\)")) return std::filesystem::path(text.substr(4));
  return std::filesystem::path(text);
}

}  // namespace

std::filesystem::path resolvedHostPath(const std::filesystem::path& path) {
  const std::filesystem::path absolute = absoluteHostPath(path);
  std::filesystem::path existing = absolute;
  std::filesystem::path rest;
  for (;;) {
    if (const auto final = finalPathOf(existing)) return rest.empty() ? *final : (*final / rest).lexically_normal();
    if (!existing.has_relative_path()) return absolute;
    rest = rest.empty() ? existing.filename() : existing.filename() / rest;
    existing = existing.parent_path();
  }
}

}  // namespace dorven::platform
