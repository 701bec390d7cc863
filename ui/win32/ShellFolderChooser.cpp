/*
 * Runs the shell's item dialog in folder mode and translates between drive paths and host paths on
 * the way in and out. The start folder goes through DriveMap::hostPath, the answer comes back
 * through DriveMap::drivePath. COM failures become exceptions through check, apart from a failure
 * to set the start folder, which is ignored, and a cancel, which is an empty answer.
 */
#include "ui/win32/ShellFolderChooser.h"

#include <shobjidl.h>

#include <stdexcept>

namespace dorven::ui {

namespace {

// Releases a COM object at the end of its scope.
template <typename Interface>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ~ComPtr() {
    if (object_ != nullptr) object_->Release();
  }
  Interface* operator->() const { return object_; }
  Interface* get() const { return object_; }
  // For calls that hand back an interface through a pointer. Use it on an empty ComPtr: a pointer
  // already held would be overwritten without a Release.
  Interface** out() { return &object_; }

 private:
  Interface* object_ = nullptr;
};

void check(HRESULT result, const char* what) {
  if (FAILED(result)) throw std::runtime_error(std::string("The folder chooser failed: ") + what);
}

// COM for this thread while the chooser is up; a thread that has it already keeps it.
class ComScope {
 public:
  // S_FALSE, for a thread already initialised the same way, counts as success and needs its own
  // CoUninitialize. A thread in another COM mode gives a failure, which must not be balanced.
  ComScope() : initialised_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
  ~ComScope() {
    if (initialised_) CoUninitialize();
  }

 private:
  bool initialised_;
};

}  // namespace

std::optional<std::string> chooseShellFolder(HWND owner, const platform::DriveMap& drives,
                                             const std::string& startFolder) {
  // Declared before the COM pointers so that it is destroyed after them: they must be released
  // while COM is still up.
  const ComScope com;
  ComPtr<IFileOpenDialog> dialog;
  check(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                         reinterpret_cast<void**>(dialog.out())),
        "cannot be created");
  FILEOPENDIALOGOPTIONS options = 0;
  check(dialog->GetOptions(&options), "options");
  // The new flags are added to the dialog's defaults instead of replacing them.
  // FOS_FORCEFILESYSTEM is what lets the choice be asked for a file system path below.
  check(dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST), "options");

  // A start folder that no longer exists leaves the chooser where the system puts it.
  try {
    ComPtr<IShellItem> start;
    if (SUCCEEDED(SHCreateItemFromParsingName(drives.hostPath(startFolder).c_str(), nullptr, IID_IShellItem,
                                              reinterpret_cast<void**>(start.out()))))
      dialog->SetFolder(start.get());
  } catch (const std::exception&) {
  }

  const HRESULT shown = dialog->Show(owner);
  // Cancelling arrives as a failure code, so it has to be sorted out before check would throw on
  // it.
  if (shown == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return std::nullopt;
  check(shown, "cannot be shown");
  ComPtr<IShellItem> chosen;
  check(dialog->GetResult(chosen.out()), "no folder");
  wchar_t* path = nullptr;
  check(chosen->GetDisplayName(SIGDN_FILESYSPATH, &path), "the folder has no path");
  const std::filesystem::path folder(path);
  // The shell allocates the string with COM's task allocator; it is freed once folder has its own
  // copy.
  CoTaskMemFree(path);
  return drives.drivePath(folder);
}

}  // namespace dorven::ui
