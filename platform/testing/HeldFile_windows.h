#pragma once
// For tests: a file held open without sharing by another process (the
// hold_file helper program) for as long as the object lives. The constructor
// returns once the other process has the file open.

#include <windows.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace dorven::platform::testing {

class HeldFile {
 public:
  explicit HeldFile(const std::filesystem::path& file) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE childIn = nullptr;
    HANDLE childOut = nullptr;
    if (!::CreatePipe(&childIn, &toChild_, &inherit, 0) || !::CreatePipe(&fromChild_, &childOut, &inherit, 0))
      throw std::runtime_error("cannot create the pipes to the holding process");
    ::SetHandleInformation(toChild_, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(fromChild_, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childIn;
    startup.hStdOutput = childOut;
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    std::wstring command = L"\"" + std::filesystem::absolute(DORVEN_HOLD_FILE).wstring() + L"\" \"" +
                           std::filesystem::absolute(file).wstring() + L"\"";
    const BOOL started =
        ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process_);
    ::CloseHandle(childIn);
    ::CloseHandle(childOut);
    if (!started) throw std::runtime_error("cannot start the holding process");
    // Its first line says that it holds the file (in text mode, so ending in
    // "\r\n"); an end of output that it could not.
    std::string line;
    char byte = 0;
    DWORD got = 0;
    while (byte != '\n' && ::ReadFile(fromChild_, &byte, 1, &got, nullptr) && got == 1) line += byte;
    if (line.rfind("held", 0) != 0) {
      release();
      throw std::runtime_error("the holding process could not open " + file.string());
    }
  }
  ~HeldFile() { release(); }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

 private:
  void release() {
    ::CloseHandle(toChild_);
    ::WaitForSingleObject(process_.hProcess, INFINITE);
    ::CloseHandle(fromChild_);
    ::CloseHandle(process_.hProcess);
    ::CloseHandle(process_.hThread);
  }

  HANDLE toChild_ = nullptr;
  HANDLE fromChild_ = nullptr;
  PROCESS_INFORMATION process_{};
};

}  // namespace dorven::platform::testing
