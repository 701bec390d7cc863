#include "platform/IniFile.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/AsciiCase.h"
#include "platform/IniText.h"

namespace dorven::platform {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool sameName(std::string_view a, std::string_view b) { return equalIgnoringAsciiCase(a, b); }

// One line of the file: its bytes as found (terminator included, if any) and
// its text without the terminator.
struct Line {
  std::string_view raw;
  std::string_view text;
};

std::vector<Line> splitLines(std::string_view content) {
  std::vector<Line> lines;
  while (!content.empty()) {
    std::size_t end = content.find('\n');
    std::size_t length = end == std::string_view::npos ? content.size() : end + 1;
    std::string_view raw = content.substr(0, length);
    std::string_view text = raw;
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    lines.push_back({raw, text});
    content.remove_prefix(length);
  }
  return lines;
}

// The name of a "[name]" line, or nothing for any other line.
std::optional<std::string_view> sectionName(std::string_view text) {
  text = trim(text);
  if (text.empty() || text.front() != '[') return std::nullopt;
  std::size_t close = text.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return trim(text.substr(1, close - 1));
}

struct Entry {
  std::string_view key;
  std::string_view value;
};

// The key and value of a "key=value" line; comments and other lines give nothing.
std::optional<Entry> entryOf(std::string_view text) {
  std::string_view trimmed = trim(text);
  if (trimmed.empty() || trimmed.front() == ';') return std::nullopt;
  std::size_t equals = trimmed.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return Entry{trim(trimmed.substr(0, equals)), trim(trimmed.substr(equals + 1))};
}

// Where a section lies: the index of its header line and one past its last line.
struct SectionSpan {
  std::size_t header;
  std::size_t end;
};

std::optional<SectionSpan> findSection(const std::vector<Line>& lines, std::string_view section) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    auto name = sectionName(lines[i].text);
    if (!name || !sameName(*name, section)) continue;
    std::size_t end = i + 1;
    while (end < lines.size() && !sectionName(lines[end].text)) ++end;
    return SectionSpan{i, end};
  }
  return std::nullopt;
}

std::optional<std::size_t> findKey(const std::vector<Line>& lines, SectionSpan span,
                                   std::string_view key) {
  for (std::size_t i = span.header + 1; i < span.end; ++i) {
    auto entry = entryOf(lines[i].text);
    if (entry && sameName(entry->key, key)) return i;
  }
  return std::nullopt;
}

// The file's text with newLines put in before line `at`; the line before them
// gets a line end if it had none.
std::string insertLines(const std::vector<Line>& lines, std::size_t at, std::string_view newLines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i == at) out += newLines;
    out += lines[i].raw;
    if (i + 1 == at && lines[i].raw.back() != '\n') out += kLineEnd;
  }
  if (at == lines.size()) out += newLines;
  return out;
}

std::string replaceLine(const std::vector<Line>& lines, std::size_t at, std::string_view newLine) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) out += i == at ? newLine : lines[i].raw;
  return out;
}

}  // namespace

IniFile::IniFile(std::filesystem::path path, Storage& storage)
    : path_(std::move(path)), storage_(storage) {}

std::string IniFile::readString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const {
  // A name the file cannot spell is in no section of it.
  const std::optional<std::string> sectionBytes = utf8ToIniText(section);
  const std::optional<std::string> keyBytes = utf8ToIniText(key);
  if (!sectionBytes || !keyBytes) return std::string(defaultValue);
  const std::string content = load();
  const std::vector<Line> lines = splitLines(content);
  auto span = findSection(lines, *sectionBytes);
  if (!span) return std::string(defaultValue);
  auto at = findKey(lines, *span, *keyBytes);
  if (!at) return std::string(defaultValue);
  return iniTextToUtf8(entryOf(lines[*at].text)->value);
}

std::string IniFile::spelt(std::string_view text) const {
  if (auto bytes = utf8ToIniText(text)) return *bytes;
  throw IoError(path_, "write failed: \"" + std::string(text) + "\" has a letter that the system's code page lacks");
}

void IniFile::writeString(std::string_view sectionText, std::string_view keyText, std::string_view valueText) {
  const std::string section = spelt(sectionText);
  const std::string key = spelt(keyText);
  const std::string entryLine = key + "=" + spelt(valueText) + std::string(kLineEnd);
  const std::string content = load();
  const std::vector<Line> lines = splitLines(content);

  auto span = findSection(lines, section);
  if (!span) {
    std::string header = "[";
    header.append(section).append("]").append(kLineEnd);
    save(insertLines(lines, lines.size(), header + entryLine));
    return;
  }
  if (auto at = findKey(lines, *span, key)) {
    save(replaceLine(lines, *at, entryLine));
    return;
  }
  // A new key goes after the section's last non-blank line, so that blank
  // lines separating it from the next section stay where they are.
  std::size_t at = span->end;
  while (at > span->header + 1 && trim(lines[at - 1].text).empty()) --at;
  save(insertLines(lines, at, entryLine));
}

std::string IniFile::load() const {
  if (!storage_.exists(path_)) return {};
  auto file = storage_.openRead(path_);
  std::string content(static_cast<std::size_t>(file->size()), '\0');
  std::span<std::uint8_t> bytes(reinterpret_cast<std::uint8_t*>(content.data()), content.size());
  content.resize(file->readAt(0, bytes));
  return content;
}

void IniFile::save(const std::string& content) {
  std::filesystem::path temporary = path_;
  temporary += ".tmp";
  try {
    auto file = storage_.openWrite(temporary, OpenMode::CreateOrTruncate);
    file->writeAt(0, std::span(reinterpret_cast<const std::uint8_t*>(content.data()), content.size()));
    file->sync();
    file.reset();
    storage_.rename(temporary, path_);
    const std::filesystem::path folder = path_.parent_path();
    storage_.syncFolder(folder.empty() ? std::filesystem::path(".") : folder);
  } catch (const IoError& failure) {
    try {
      storage_.remove(temporary);
    } catch (const IoError&) {
      // The first failure is the one worth reporting.
    }
    // Named as the settings file: the file written beside it is ours alone.
    throw IoError(path_, failure.reason());
  }
}

}  // namespace dorven::platform
