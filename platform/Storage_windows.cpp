#include "platform/Storage.h"

#include <cwctype>
#include <map>
#include <memory>
#include <mutex>

#include "platform/HeldOpen_windows.h"
#include "platform/PlainFile_windows.h"

namespace dorven::platform {

namespace {

[[noreturn]] void fail(const std::filesystem::path& path, const std::string& op, DWORD error) {
  if (isSharingError(error)) throw IoError(path, heldOpenText(op.c_str()), errorCodeOf(error));
  throw IoError(path, op + " failed: " + errorTextOf(error), errorCodeOf(error));
}

[[noreturn]] void failLast(const std::filesystem::path& path, const std::string& op) {
  fail(path, op, ::GetLastError());
}

// Refuses an entry at path that is there and is not a plain file of its own;
// a missing entry passes, for the operation itself to report.
void refuseExistingNotPlain(const std::filesystem::path& path) {
  if (const auto reason = notPlainReasonAt(path)) throw IoError(path, *reason);
}

// The read-only attribute keeps a table from changing, as on POSIX a file
// without write permission does.
void refuseReadOnly(const std::filesystem::path& path, const std::string& op) {
  if (hasReadOnlyAttribute(path)) throw IoError(path, op + " failed: the file is read-only");
}

// True when another open of the file at native keeps it from being deleted or
// replaced: one that does not share deletion.
bool isHeldOpen(const std::wstring& native) {
  const Handle handle(::CreateFileW(native.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  return !handle.valid() && isSharingError(::GetLastError());
}

Handle openPlain(const std::filesystem::path& path, DWORD access, DWORD share, DWORD disposition,
                 const char* op) {
  PlainOpen opened = openPlainFile(path, access, share, disposition);
  if (opened.refusal) throw IoError(path, *opened.refusal);
  if (!opened.handle.valid()) fail(path, op, opened.error);
  return std::move(opened.handle);
}

EntryInfo infoOf(const HandleInfo& handle, bool linksFollowed) {
  EntryInfo info;
  if (!linksFollowed && (handle.attributes & FILE_ATTRIBUTE_REPARSE_POINT)) info.kind = EntryKind::Link;
  else if (handle.attributes & FILE_ATTRIBUTE_DIRECTORY) info.kind = EntryKind::Folder;
  else if (handle.type != FILE_TYPE_DISK) info.kind = EntryKind::Other;
  else info.kind = EntryKind::File;
  info.size = info.kind == EntryKind::File ? handle.size : 0;
  info.readOnly = (handle.attributes & FILE_ATTRIBUTE_READONLY) != 0;
  info.links = handle.links;
  info.identity = {handle.volume, handle.fileId};
  return info;
}

// Reading shares everything so that this program's own writer of the file
// can open it meanwhile; writing lets others read and delete, not write.
constexpr DWORD kReadShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kWriteShare = FILE_SHARE_READ | FILE_SHARE_DELETE;

class WindowsFile final : public WritableFile {
 public:
  WindowsFile(std::shared_ptr<const Handle> handle, std::filesystem::path path)
      : handle_(std::move(handle)), path_(std::move(path)) {}

  std::uint64_t size() const override {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(handle_->get(), &size)) failLast(path_, "stat");
    return static_cast<std::uint64_t>(size.QuadPart);
  }

  std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> out) const override {
    std::size_t done = 0;
    while (done < out.size()) {
      OVERLAPPED at = overlappedAt(offset + done);
      DWORD got = 0;
      if (!::ReadFile(handle_->get(), out.data() + done, chunk(out.size() - done), &got, &at)) {
        if (::GetLastError() == ERROR_HANDLE_EOF) break;
        failLast(path_, "read");
      }
      if (got == 0) break;
      done += got;
    }
    return done;
  }

  void writeAt(std::uint64_t offset, std::span<const std::uint8_t> data) override {
    std::size_t done = 0;
    while (done < data.size()) {
      OVERLAPPED at = overlappedAt(offset + done);
      DWORD put = 0;
      if (!::WriteFile(handle_->get(), data.data() + done, chunk(data.size() - done), &put, &at))
        failLast(path_, "write");
      done += put;
    }
  }

  void truncate(std::uint64_t size) override {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    if (!::SetFileInformationByHandle(handle_->get(), FileEndOfFileInfo, &end, sizeof end))
      failLast(path_, "truncate");
  }

  void sync() override {
    if (!::FlushFileBuffers(handle_->get())) failLast(path_, "sync");
  }

 private:
  static OVERLAPPED overlappedAt(std::uint64_t offset) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
  }
  static DWORD chunk(std::size_t left) { return static_cast<DWORD>(std::min<std::size_t>(left, 1u << 30)); }

  std::shared_ptr<const Handle> handle_;
  std::filesystem::path path_;
};

// This program's writers of one file share one open of it. The open shares
// writing with nobody, so that no other program changes a table under us; a
// second open of our own would be refused in the same way.
class OpenWrites {
 public:
  // The open that a writer of this process holds of the file at native, if any.
  std::shared_ptr<const Handle> find(const std::wstring& native) {
    const auto it = opens_.find(keyOf(native));
    return it == opens_.end() ? nullptr : it->second.lock();
  }

  void add(const std::wstring& native, const std::shared_ptr<const Handle>& handle) {
    std::erase_if(opens_, [](const auto& entry) { return entry.second.expired(); });
    opens_[keyOf(native)] = handle;
  }

  // Held while a file is looked up and opened for writing.
  std::mutex& mutex() { return mutex_; }

 private:
  // Windows matches names without regard to case.
  static std::wstring keyOf(std::wstring native) {
    for (wchar_t& c : native) c = static_cast<wchar_t>(std::towupper(c));
    return native;
  }

  std::mutex mutex_;
  std::map<std::wstring, std::weak_ptr<const Handle>> opens_;
};

// A LockFileEx lock belongs to the handle: it conflicts with another handle
// of this process too, and Windows drops it when the process ends.
class WindowsFileLock final : public FileLock {
 public:
  WindowsFileLock(Handle handle, EntryIdentity identity) : handle_(std::move(handle)), identity_(identity) {}
  EntryIdentity identity() const override { return identity_; }

 private:
  Handle handle_;
  EntryIdentity identity_;
};

// Every byte a program can lock, exclusively, without waiting: false when
// another handle holds a lock on any of them.
bool lockWhole(HANDLE handle, const std::filesystem::path& path, const std::string& what) {
  OVERLAPPED whole{};
  if (::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole))
    return true;
  const DWORD error = ::GetLastError();
  if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return false;
  throw IoError(path, what + ": " + errorTextOf(error), errorCodeOf(error));
}

void unlockWhole(HANDLE handle) {
  OVERLAPPED whole{};
  ::UnlockFileEx(handle, 0, MAXDWORD, MAXDWORD, &whole);
}

class WindowsStorage final : public Storage {
 public:
  std::unique_ptr<ReadableFile> openRead(const std::filesystem::path& path) override {
    return std::make_unique<WindowsFile>(
        std::make_shared<const Handle>(openPlain(path, GENERIC_READ, kReadShare, OPEN_EXISTING, "open")), path);
  }

  std::unique_ptr<WritableFile> openWrite(const std::filesystem::path& path, OpenMode mode) override {
    DWORD disposition = OPEN_EXISTING;
    switch (mode) {
      case OpenMode::CreateNew: disposition = CREATE_NEW; break;
      case OpenMode::CreateOrTruncate: disposition = OPEN_ALWAYS; break;
      case OpenMode::Existing: break;
    }
    if (mode != OpenMode::CreateNew) refuseReadOnly(path, "open for writing");
    const std::wstring native = win32Path(path);
    const std::lock_guard lock(writes_.mutex());
    std::shared_ptr<const Handle> handle = mode == OpenMode::CreateNew ? nullptr : writes_.find(native);
    if (!handle) {
      handle = std::make_shared<const Handle>(
          openPlain(path, GENERIC_READ | GENERIC_WRITE, kWriteShare, disposition, "open for writing"));
      writes_.add(native, handle);
    }
    auto file = std::make_unique<WindowsFile>(std::move(handle), path);
    // Emptied only once known to be a plain file of its own.
    if (mode == OpenMode::CreateOrTruncate) file->truncate(0);
    return file;
  }

  // Never replaces a link nor moves one into a table's place. The caller has
  // closed every handle of both files: Windows refuses to replace an open one.
  void rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    refuseExistingNotPlain(from);
    refuseExistingNotPlain(to);
    const std::string op = "rename to " + to.string();
    refuseReadOnly(from, op);
    refuseReadOnly(to, "rename of " + from.string() + " onto");
    const std::wstring source = win32Path(from);
    const std::wstring target = win32Path(to);
    bool targetHeld = false;
    const DWORD error = retryWhileShared([&] {
      if (::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return DWORD{ERROR_SUCCESS};
      const DWORD moveError = ::GetLastError();
      // An open target makes the replace fail with "access denied", not with
      // a sharing violation: ask the target itself whether it is held.
      targetHeld = moveError == ERROR_ACCESS_DENIED && isHeldOpen(target);
      return targetHeld ? DWORD{ERROR_SHARING_VIOLATION} : moveError;
    });
    if (error == ERROR_SUCCESS) return;
    if (targetHeld) fail(to, "rename of " + from.string() + " onto it", error);
    fail(from, op, error);
  }

  void remove(const std::filesystem::path& path) override {
    refuseReadOnly(path, "delete");
    const std::wstring native = win32Path(path);
    const DWORD error = retryWhileShared(
        [&] { return ::DeleteFileW(native.c_str()) ? DWORD{ERROR_SUCCESS} : ::GetLastError(); });
    if (error != ERROR_SUCCESS && !isMissingError(error)) fail(path, "delete", error);
  }

  // Windows has no call that makes a folder's entries durable: renames are
  // written through (MOVEFILE_WRITE_THROUGH) and NTFS journals its folders.
  // This only checks that the folder is there, as the POSIX sync would fail.
  void syncFolder(const std::filesystem::path& folder) override {
    Handle handle(::CreateFileW(win32Path(folder).c_str(), FILE_READ_ATTRIBUTES, kReadShare, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle.valid()) failLast(folder, "open folder");
  }

  // A link counts as there, even to nothing, so that it is refused when opened.
  bool exists(const std::filesystem::path& path) override {
    return ::GetFileAttributesW(win32Path(path).c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  std::optional<EntryInfo> examine(const std::filesystem::path& path, Links links) override {
    const DWORD flags =
        FILE_FLAG_BACKUP_SEMANTICS | (links == Links::DoNotFollow ? FILE_FLAG_OPEN_REPARSE_POINT : DWORD{0});
    Handle handle(
        ::CreateFileW(win32Path(path).c_str(), FILE_READ_ATTRIBUTES, kReadShare, nullptr, OPEN_EXISTING, flags, nullptr));
    if (!handle.valid()) {
      const DWORD error = ::GetLastError();
      if (isMissingError(error) || error == ERROR_DIRECTORY) return std::nullopt;
      fail(path, "examine", error);
    }
    HandleInfo info;
    if (!examineHandle(handle.get(), info)) failLast(path, "examine");
    return infoOf(info, links == Links::Follow);
  }

  std::vector<FolderEntry> list(const std::filesystem::path& folder) override {
    WIN32_FIND_DATAW found{};
    const std::wstring pattern = win32Path(folder / "*");
    HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                       FIND_FIRST_EX_LARGE_FETCH);
    std::vector<FolderEntry> entries;
    if (search == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      // An empty drive root has not even "." to find.
      if (error == ERROR_FILE_NOT_FOUND && isFolder(*this, folder)) return entries;
      fail(folder, "list", error == ERROR_FILE_NOT_FOUND ? DWORD{ERROR_PATH_NOT_FOUND} : error);
    }
    struct SearchCloser {
      HANDLE search;
      ~SearchCloser() { ::FindClose(search); }
    } closer{search};
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      // Examined through a handle, as the POSIX listing is: the search's own
      // data lacks the links and the identity.
      std::optional<EntryInfo> info;
      try {
        info = examine(folder / name, Links::Follow);
      } catch (const IoError&) {
      }
      entries.push_back({std::filesystem::path(name).string(), info});
    } while (::FindNextFileW(search, &found));
    if (::GetLastError() != ERROR_NO_MORE_FILES) failLast(folder, "list");
    return entries;
  }

  void createFolder(const std::filesystem::path& folder) override {
    if (!::CreateDirectoryW(win32Path(folder).c_str(), nullptr)) failLast(folder, "create folder");
  }

  std::unique_ptr<FileLock> lockFile(const std::filesystem::path& file) override {
    // Others may open the file: only the lock keeps a second run out.
    PlainOpen opened = openPlainFile(file, GENERIC_READ | GENERIC_WRITE, kReadShare, OPEN_ALWAYS);
    if (opened.refusal) throw IoError(file, "the lock file is not a plain file");
    if (!opened.handle.valid())
      throw IoError(file, "cannot open the lock file: " + errorTextOf(opened.error), errorCodeOf(opened.error));
    HandleInfo info;
    if (!examineHandle(opened.handle.get(), info)) {
      const DWORD error = ::GetLastError();
      throw IoError(file, "cannot examine the lock file: " + errorTextOf(error), errorCodeOf(error));
    }
    if (!lockWhole(opened.handle.get(), file, "cannot lock the lock file")) return nullptr;
    return std::make_unique<WindowsFileLock>(std::move(opened.handle), EntryIdentity{info.volume, info.fileId});
  }

  bool recordLockedByAnother(const std::filesystem::path& file) override {
    PlainOpen opened = openPlainFile(file, GENERIC_READ, kReadShare, OPEN_EXISTING);
    if (opened.refusal) throw IoError(file, "not a plain file");
    if (!opened.handle.valid()) {
      // Gone since it was listed: its program has let go of it.
      if (isMissingError(opened.error)) return false;
      // Held open without sharing: its program is using it.
      if (isSharingError(opened.error)) return true;
      throw IoError(file, "cannot open to look for locks: " + errorTextOf(opened.error), errorCodeOf(opened.error));
    }
    // A lock taken is given back at once: it only shows that nobody else holds one.
    if (!lockWhole(opened.handle.get(), file, "cannot look for locks")) return true;
    unlockWhole(opened.handle.get());
    return false;
  }

  bool heldOpenByAnother(const std::filesystem::path& file) override { return hostHeldOpenByAnother(file); }

 private:
  OpenWrites writes_;
};

}  // namespace

Storage& hostStorage() {
  static WindowsStorage storage;
  return storage;
}

}  // namespace dorven::platform
