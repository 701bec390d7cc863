#include "platform/HostFiles.h"

#include <array>

#include "platform/FileError.h"
#include "platform/PlainFile_windows.h"

namespace dorven::platform {

namespace {

[[noreturn]] void fail(const std::string& shown, const std::filesystem::path& host, const std::string& what) {
  throw FileError(shown, what + " (" + host.string() + ")");
}

[[noreturn]] void failError(const std::string& shown, const std::filesystem::path& host, const std::string& what,
                            DWORD error) {
  if (isSharingError(error)) fail(shown, host, what + ": another program has the file open");
  fail(shown, host, what + ": " + errorTextOf(error));
}

bool folderExists(const std::filesystem::path& folder) {
  const DWORD attributes = ::GetFileAttributesW(win32Path(folder).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Why a path could not be found: its folder or the entry itself is missing.
std::string missingWhat(const std::filesystem::path& host) {
  return folderExists(host.parent_path()) ? "does not exist" : "folder does not exist";
}

void copyData(HANDLE from, const std::string& shownSource, const std::filesystem::path& source, HANDLE to,
              const std::string& shownTarget, const std::filesystem::path& target) {
  std::array<char, 1 << 16> buffer;
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(from, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr))
      failError(shownSource, source, "cannot read", ::GetLastError());
    if (got == 0) return;
    for (DWORD done = 0; done < got;) {
      DWORD put = 0;
      if (!::WriteFile(to, buffer.data() + done, got - done, &put, nullptr))
        failError(shownTarget, target, "cannot write", ::GetLastError());
      done += put;
    }
  }
}

}  // namespace

bool visitHostNames(const std::filesystem::path& folder, const std::string& shown,
                    const std::function<void(std::string_view)>& visit) {
  WIN32_FIND_DATAW found{};
  HANDLE search = ::FindFirstFileExW(win32Path(folder / "*").c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return folderExists(folder);  // an empty drive root
    if (isMissingError(error) || error == ERROR_DIRECTORY) return false;
    failError(shown, folder, "cannot read folder", error);
  }
  struct SearchCloser {
    HANDLE search;
    ~SearchCloser() { ::FindClose(search); }
  } closer{search};
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") visit(std::filesystem::path(name).string());
  } while (::FindNextFileW(search, &found));
  if (::GetLastError() != ERROR_NO_MORE_FILES) failError(shown, folder, "cannot read folder", ::GetLastError());
  return true;
}

void copyHostFile(const std::filesystem::path& source, const std::string& shownSource,
                  const std::filesystem::path& target, const std::string& shownTarget) {
  // Never through a link.
  const PlainOpen from =
      openPlainFile(source, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING);
  if (from.refusal) fail(shownSource, source, "cannot copy: " + *from.refusal);
  if (!from.handle.valid()) {
    if (isMissingError(from.error)) fail(shownSource, source, "cannot copy: " + missingWhat(source));
    failError(shownSource, source, "cannot copy", from.error);
  }

  // CREATE_NEW makes "fail when the target exists" one atomic step.
  Handle to(::CreateFileW(win32Path(target).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                          CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!to.valid()) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
      fail(shownTarget, target, "cannot copy onto it: the target exists");
    if (isMissingError(error)) fail(shownTarget, target, "cannot copy: folder does not exist");
    failError(shownTarget, target, "cannot create", error);
  }
  try {
    copyData(from.handle.get(), shownSource, source, to.get(), shownTarget, target);
    to.close();
  } catch (const FileError&) {
    to.close();
    ::DeleteFileW(win32Path(target).c_str());
    throw;
  }
}

}  // namespace dorven::platform
