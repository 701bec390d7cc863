/*
 * Turns schema text into two lists of table layouts, for data versions 2 and 4, and answers
 * lookups by name. parseSchema feeds the lines in order to a Parser, which gathers one table at a
 * time in current_ and adds it to the list of each version its heading names. Parser::finish must
 * follow the last line, since only then does an unclosed table show. The first mistake throws
 * SchemaError, so no partial Schema comes out. Table and field names match without regard to ASCII
 * case, but syntax words such as table, end and key must be lower case.
 */
#include "templates/Schema.h"

#include <algorithm>
#include <map>
#include <sstream>

#include "platform/AsciiCase.h"

namespace dorven::templates {

namespace {

using engine::FieldKind;

bool sameName(std::string_view a, std::string_view b) { return platform::equalIgnoringAsciiCase(a, b); }

std::vector<std::string> wordsOf(std::string_view line) {
  std::istringstream in{std::string(line)};
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

struct KindWord {
  FieldKind kind;
  bool sized;
};

const std::map<std::string, KindWord>& kindWords() {
  static const std::map<std::string, KindWord> words = {
      {"text", {FieldKind::Alpha, true}},     {"memo", {FieldKind::Memo, true}},
      {"date", {FieldKind::Date, false}},     {"money", {FieldKind::Money, false}},
      {"number", {FieldKind::Number, false}}, {"logical", {FieldKind::Logical, false}},
      {"short", {FieldKind::Short, false}},   {"long", {FieldKind::Long, false}},
      {"auto", {FieldKind::AutoIncrement, false}},
  };
  return words;
}

// The default covers dates, longs and auto-increment fields. Text and memo fields pass through it
// too, but field() then replaces the result using the written size.
int fixedSizeByte(FieldKind kind) {
  switch (kind) {
    case FieldKind::Short: return 2;
    case FieldKind::Logical: return 1;
    case FieldKind::Money: case FieldKind::Number: return 8;
    default: return 4;
  }
}

class Parser {
 public:
  explicit Parser(const std::string& source) : source_(source) {}

  void line(int number, std::string_view text) {
    number_ = number;
    std::vector<std::string> words = wordsOf(text.substr(0, text.find('#')));
    if (words.empty()) return;
    if (open_) {
      if (words[0] == "end" && words.size() == 1) return closeTable();
      if (words[0] == "table") fail("table \"" + current_.name + "\" has no end");
      return field(words);
    }
    if (words[0] != "table") fail("expected \"table NAME version ...\"");
    table(words);
  }

  // Checks that the last table is closed.
  void finish(int lastLine) {
    number_ = lastLine;
    if (open_) fail("table \"" + current_.name + "\" has no end");
  }

  std::vector<TableLayout> version2;
  std::vector<TableLayout> version4;

 private:
  [[noreturn]] void fail(const std::string& what) const { throw SchemaError(source_, number_, what); }

  void table(const std::vector<std::string>& words) {
    if (words.size() < 3 || words[2] != "version") fail("expected \"table NAME version 2|4 [2|4]\"");
    current_ = TableLayout{words[1], {}, 0};
    versions_.clear();
    std::size_t i = 3;
    // Reads versions up to "like" or the end of the line: "table Copy version 4 like items" stops
    // with i at 4, and the check below wants exactly one word after "like", 4 + 2 == 6.
    for (; i < words.size() && words[i] != "like"; ++i) {
      if (words[i] != "2" && words[i] != "4") fail("version \"" + words[i] + "\" is neither 2 nor 4");
      versions_.push_back(words[i] == "2" ? 2 : 4);
    }
    if (versions_.empty()) fail("table \"" + current_.name + "\" names no version");
    if (i == words.size()) {
      open_ = true;
      return;
    }
    if (i + 2 != words.size()) fail("expected \"like TABLE\"");
    // The model is looked up in the first version named, so "version 2 4 like X" copies the
    // version 2 layout of X into both lists.
    const TableLayout* model = find(versions_.front(), words[i + 1]);
    if (!model) fail("\"like " + words[i + 1] + "\": no such table listed before it");
    // The copy overwrites the name too, so the new one is kept aside. Copying has to come before
    // add(), whose push_back can move the table that model points to.
    const std::string name = current_.name;
    current_ = *model;
    current_.name = name;
    add();
  }

  void field(const std::vector<std::string>& words) {
    if (words.size() < 2) fail("expected \"NAME KIND [SIZE] [key]\"");
    auto kind = kindWords().find(words[1]);
    if (kind == kindWords().end()) fail("unknown kind \"" + words[1] + "\" of field \"" + words[0] + "\"");
    std::size_t next = 2;
    int sizeByte = fixedSizeByte(kind->second.kind);
    if (kind->second.sized) {
      if (words.size() < 3) fail("field \"" + words[0] + "\" needs a size");
      int size = 0;
      try {
        std::size_t used = 0;
        // stoi stops where the number ends: "5x" gives 5 with used at 1, not 2, and is refused as
        // size 0. Its exceptions for no number and for overflow both derive from logic_error and
        // end the same way.
        size = std::stoi(words[2], &used);
        if (used != words[2].size()) size = 0;
      } catch (const std::logic_error&) {
        size = 0;
      }
      const bool memo = kind->second.kind == FieldKind::Memo;
      if (size < 1 || size > (memo ? 240 : 255)) fail("field \"" + words[0] + "\" has an impossible size \"" + words[2] + "\"");
      sizeByte = memo ? size + engine::kBlobDescriptorSize : size;
      next = 3;
    }
    const bool key = next < words.size() && words[next] == "key";
    if (key) ++next;
    if (next != words.size()) fail("unexpected \"" + words[next] + "\" after field \"" + words[0] + "\"");
    if (current_.fieldIndex(words[0]) >= 0) fail("field \"" + words[0] + "\" appears twice");
    // Equal counts mean that each field so far is a key. After one plain field keyFields is 0 and
    // fields.size() is 1, so a key is refused; this lets a single count describe the primary key.
    if (key && current_.keyFields != static_cast<int>(current_.fields.size()))
      fail("key field \"" + words[0] + "\" does not follow the key fields before it");
    current_.fields.push_back(engine::FieldDefinition{words[0], kind->second.kind, sizeByte});
    if (key) ++current_.keyFields;
  }

  void closeTable() {
    open_ = false;
    if (current_.fields.empty()) fail("table \"" + current_.name + "\" has no fields");
    add();
  }

  void add() {
    // A version written twice in one heading, as in "version 4 4", also ends as listed twice,
    // because the first pass has already added the table.
    for (int version : versions_) {
      if (find(version, current_.name)) fail("table \"" + current_.name + "\" is listed twice");
      (version == 2 ? version2 : version4).push_back(current_);
    }
  }

  const TableLayout* find(int version, std::string_view name) const {
    const auto& tables = version == 2 ? version2 : version4;
    auto it = std::find_if(tables.begin(), tables.end(), [&](const TableLayout& t) { return sameName(t.name, name); });
    return it == tables.end() ? nullptr : &*it;
  }

  std::string source_;
  int number_ = 0;
  TableLayout current_;
  std::vector<int> versions_;
  bool open_ = false;
};

}  // namespace

SchemaError::SchemaError(const std::string& source, int line, const std::string& what)
    : std::runtime_error(source + ":" + std::to_string(line) + ": " + what) {}

int TableLayout::fieldIndex(std::string_view fieldName) const {
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (sameName(fields[i].name, fieldName)) return static_cast<int>(i);
  return -1;
}

const std::vector<TableLayout>& Schema::tables(int version) const { return version == 2 ? version2_ : version4_; }

const TableLayout& Schema::table(int version, std::string_view name) const {
  // The reference points into this Schema and is valid no longer than it.
  for (const TableLayout& t : tables(version))
    if (sameName(t.name, name)) return t;
  throw SchemaError("schema", 0, "no version " + std::to_string(version) + " table \"" + std::string(name) + "\"");
}

Schema parseSchema(std::string_view text, const std::string& source) {
  Parser parser(source);
  int number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    parser.line(++number, line);
    // Without a final newline the rest is the last line; with one, nothing is left and no extra
    // empty line is counted, so finish() names the last real line.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
  }
  parser.finish(number);
  return Schema(std::move(parser.version2), std::move(parser.version4));
}

}  // namespace dorven::templates
