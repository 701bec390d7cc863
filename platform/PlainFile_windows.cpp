/*
 * Brings paths into the form the wide Win32 calls take, opens files while refusing what is not
 * plain, and words Win32 errors. Each call here that takes a path gets it from win32Path, which
 * builds on absoluteHostPath. openPlainFile opens under retryWhileShared, then examineHandle and
 * notPlainReason judge the open handle, so the verdict is about the very file that was opened.
 * errorCodeOf and errorTextOf both consult posixCodeOf first, so code and text agree. No state is
 * kept between calls.
 */
#include "platform/PlainFile_windows.h"

#include <algorithm>
#include <cerrno>

namespace dorven::platform {

namespace {

// The C library's code for the Win32 errors the program tells apart; 0 for
// any other.
int posixCodeOf(DWORD error) {
  // Several Win32 codes may share one errno value. 0 can stand for "not in the table" because no
  // errno error is 0, and both callers test for it that way.
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    default:
      return 0;
  }
}

std::string utf8Of(const std::wstring& text) { return std::filesystem::path(text).string(); }

std::uint64_t foldedId(const FILE_ID_128& id) {
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  std::copy_n(id.Identifier, 8, reinterpret_cast<BYTE*>(&low));
  std::copy_n(id.Identifier + 8, 8, reinterpret_cast<BYTE*>(&high));
  // NTFS identities fit the low half, so they stay as they are.
  return low ^ (high * 0x9E3779B97F4A7C15ULL);
}

}  // namespace

std::filesystem::path absoluteHostPath(const std::filesystem::path& path) {
  std::wstring given = path.native();
  // Slashes are turned first so that the prefix tests below see one spelling: `//srv/share/a/../b`
  // becomes `\\srv\share\a\..\b` and leaves as `\\srv\share\b`.
  std::replace(given.begin(), given.end(), L'/', L'\\');
  if (given.starts_with(LR"(\\?\)")) return given;
  // A network path is absolute already; the library would take its server
  // for a folder of the current drive.
  if (given.starts_with(LR"(\\)")) return LR"(\\)" + std::filesystem::path(given.substr(2)).lexically_normal().native();
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  // If the current folder cannot be had, the path is used as given, so the result may then still
  // be relative.
  if (error) absolute = path;
  std::wstring text = absolute.lexically_normal().native();
  std::replace(text.begin(), text.end(), L'/', L'\\');
  return text;
}

std::wstring win32Path(const std::filesystem::path& path) {
  // Normalising must come before the prefix, because Windows takes prefixed text literally and
  // resolves no `.`, `..` or forward slash in it. `C:\a\..\b` gives `\\?\C:\b`, and
  // `\\srv\share\f` gives `\\?\UNC\srv\share\f`.
  const std::wstring text = absoluteHostPath(path).native();
  if (text.starts_with(LR"(\\?\)")) return text;
  if (text.starts_with(LR"(\\)")) return LR"(\\?\UNC\)" + text.substr(2);
  return LR"(\\?\)" + text;
}

std::error_code errorCodeOf(DWORD error) {
  if (const int code = posixCodeOf(error)) return {code, std::generic_category()};
  // An untranslated error keeps its Win32 number, which has a meaning only together with the
  // system category.
  return {static_cast<int>(error), std::system_category()};
}

std::string errorTextOf(DWORD error) {
  if (const int code = posixCodeOf(error)) return std::generic_category().message(code);
  wchar_t* buffer = nullptr;
  // With ALLOCATE_BUFFER the call stores a pointer of its own making in buffer, hence the cast of
  // its address; LocalFree must release it. On failure length is 0 and buffer stays null, which
  // LocalFree accepts.
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
      0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = length != 0 ? std::wstring(buffer, length) : std::wstring();
  ::LocalFree(buffer);
  // System messages end in a full stop and a line break, which would split the text from the code
  // put after it.
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' || text.back() == L'.'))
    text.pop_back();
  const std::string code = "Windows error " + std::to_string(error);
  return text.empty() ? code : utf8Of(text) + " (" + code + ")";
}

bool isMissingError(DWORD error) {
  // Wider than the ENOENT group of posixCodeOf: a name Windows cannot even accept has no entry
  // either, though errorCodeOf leaves that error in the system category.
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME ||
         error == ERROR_BAD_NETPATH || error == ERROR_BAD_NET_NAME || error == ERROR_INVALID_DRIVE;
}

bool isSharingError(DWORD error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION; }

std::string heldOpenText(const char* op) { return std::string(op) + " failed: another program has the file open"; }

bool examineHandle(HANDLE handle, HandleInfo& info) {
  BY_HANDLE_FILE_INFORMATION basic{};
  // Returns before info is touched and with no call in between, so GetLastError still tells the
  // caller why.
  if (!::GetFileInformationByHandle(handle, &basic)) return false;
  info.attributes = basic.dwFileAttributes;
  // Windows hands out the size in two 32-bit halves; a high half of 1 and a low half of 0 make
  // 4294967296 bytes. Widening before the shift keeps the high half from being lost.
  info.size = (std::uint64_t{basic.nFileSizeHigh} << 32) | basic.nFileSizeLow;
  info.links = basic.nNumberOfLinks;
  info.volume = basic.dwVolumeSerialNumber;
  info.fileId = (std::uint64_t{basic.nFileIndexHigh} << 32) | basic.nFileIndexLow;
  // The 128-bit identity where the file system gives one (ReFS needs it).
  FILE_ID_INFO id{};
  // Volume and identity are replaced together, so the pair comes from one source. If this call
  // fails, the values set above stand and the examination still succeeds.
  if (::GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id)) {
    info.volume = id.VolumeSerialNumber;
    info.fileId = foldedId(id.FileId);
  }
  // Cleared first, so a tag that cannot be read leaves 0 and notPlainReason still refuses the
  // entry, as "a reparse point".
  info.reparseTag = 0;
  if (info.attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag)) info.reparseTag = tag.ReparseTag;
  }
  info.type = ::GetFileType(handle);
  return true;
}

std::optional<std::string> notPlainReason(const HandleInfo& info) {
  std::optional<std::string> kind;
  // The reparse test comes before the folder test because a junction or a link to a folder carries
  // both attributes and would otherwise be called a folder.
  if (info.attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    if (info.reparseTag == IO_REPARSE_TAG_SYMLINK) kind = "a symbolic link";
    else if (info.reparseTag == IO_REPARSE_TAG_MOUNT_POINT) kind = "a junction";
    else kind = "a reparse point";
  } else if (info.attributes & FILE_ATTRIBUTE_DIRECTORY) {
    kind = "a folder";
  } else if (info.type != FILE_TYPE_DISK) {
    kind = "a device";
  } else if (info.links > 1) {
    kind = "a file with " + std::to_string(info.links) + " hard links";
  }
  if (!kind) return std::nullopt;
  return "not a plain file (" + *kind + ")";
}

std::optional<std::string> notPlainReasonAt(const std::filesystem::path& path) {
  // BACKUP_SEMANTICS is what lets CreateFileW open a folder, and OPEN_REPARSE_POINT opens a link
  // itself. Asking for attributes only, with full sharing, keeps clashes with other programs'
  // opens rare.
  Handle handle(::CreateFileW(win32Path(path).c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  HandleInfo info;
  if (!handle.valid() || !examineHandle(handle.get(), info)) return std::nullopt;
  return notPlainReason(info);
}

PlainOpen openPlainFile(const std::filesystem::path& path, DWORD access, DWORD share, DWORD disposition) {
  PlainOpen result;
  const std::wstring native = win32Path(path);
  HANDLE handle = INVALID_HANDLE_VALUE;
  // The lambda reads GetLastError right after the open, before another call can change it, and
  // leaves the handle of the last attempt in the outer variable. Errors other than sharing errors
  // end the retries at once.
  result.error = retryWhileShared([&] {
    handle = ::CreateFileW(native.c_str(), access, share, nullptr, disposition,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    return handle == INVALID_HANDLE_VALUE ? ::GetLastError() : DWORD{ERROR_SUCCESS};
  });
  if (result.error != ERROR_SUCCESS) {
    // A folder fails with "access denied": say what the entry is.
    if (result.error == ERROR_ACCESS_DENIED) result.refusal = notPlainReasonAt(path);
    return result;
  }
  // Owned from here on, so a refused or unexaminable file is closed on return.
  Handle opened(handle);
  HandleInfo info;
  if (!examineHandle(opened.get(), info))
    result.error = ::GetLastError();
  else
    result.refusal = notPlainReason(info);
  // The handle is handed over only when both checks passed; callers may therefore take a valid
  // handle as proof of a plain file. error can be ERROR_SUCCESS while refusal is set, so error
  // alone does not tell success.
  if (result.error == ERROR_SUCCESS && !result.refusal) result.handle = std::move(opened);
  return result;
}

bool hasReadOnlyAttribute(const std::filesystem::path& path) {
  const DWORD attributes = ::GetFileAttributesW(win32Path(path).c_str());
  // INVALID_FILE_ATTRIBUTES has all bits set and would pass the read-only test, so it is ruled out
  // first. Folders are left out because Windows does not treat the attribute on them as write
  // protection.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
         !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace dorven::platform
