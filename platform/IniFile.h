#pragma once
// A settings file with the rules of Windows private-profile (INI) files:
// "[Section]" lines, "key=value" lines, section and key names compared without
// regard to case, blanks around names and values ignored when reading. Every
// call reads the file afresh. A write changes or adds the one line it needs and
// keeps every other byte; new lines end in CRLF. The file is replaced whole
// (written beside, synced, renamed over), so a crash never leaves half of it.
// Texts are UTF-8 in the program and spelt in the file as the host's
// programs spell them (IniText.h): on Windows in the system's ANSI code page.

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/Storage.h"

namespace dorven::platform {

class IniFile {
 public:
  // path is a host path; storage is the file system to use (the host's by default).
  explicit IniFile(std::filesystem::path path, Storage& storage = hostStorage());

  const std::filesystem::path& path() const { return path_; }

  // The value of key in section, or defaultValue when the file, the section or
  // the key is missing. Throws IoError when an existing file cannot be read.
  std::string readString(std::string_view section, std::string_view key,
                         std::string_view defaultValue) const;

  // Sets key in section to value, creating the file and the section when they
  // are missing. Throws IoError naming this file and the cause when it cannot
  // be written ("…/DORVENP.INI: write failed: No space left on device"), or
  // when the system's code page cannot spell a text; the file then keeps its
  // earlier content.
  void writeString(std::string_view section, std::string_view key, std::string_view value);

 private:
  std::string load() const;
  // text as the file spells it; throws IoError when it cannot.
  std::string spelt(std::string_view text) const;
  void save(const std::string& content);

  std::filesystem::path path_;
  Storage& storage_;
};

}  // namespace dorven::platform
