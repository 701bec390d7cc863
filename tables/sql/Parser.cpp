/*
 * Turns the text of one SELECT or ALTER TABLE into a Statement by recursive descent over tokens
 * that the constructor makes in full. run() chooses by the first word; the parse methods then look
 * at current() and move on with take(). Expressions go from parseAnd() down through
 * parseComparison() to parsePrimary(), so a comparison binds tighter than AND. Column references
 * and parameters get their slots from the SelectStatement that statement_ points to. Whether a
 * column exists is not checked here, as that needs the table's columns. The first mismatch throws
 * SqlError with a position.
 */
#include "tables/sql/Parser.h"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>

#include "platform/AsciiCase.h"
#include "tables/sql/Lexer.h"
#include "tables/sql/TableName.h"

namespace dorven::tables::sql {

namespace {

// Words that cannot stand as a bare table or column name; a name that is one
// of them goes between double quotes ("date").
constexpr std::array kReservedWords = {
    "add",     "all",      "alter",   "and",      "as",     "between",  "both",   "by",
    "create",  "date",     "delete",  "distinct", "drop",   "from",     "full",   "group",
    "having",  "in",       "inner",   "insert",   "into",   "is",       "join",   "leading",
    "left",    "like",     "not",     "null",     "on",     "or",       "order",  "outer",
    "right",   "select",   "set",     "table",    "time",   "timestamp", "trailing", "trim",
    "union",   "update",   "upper",   "values",   "where"};

// The list is in lower case, so the word is lowered first and DATE is as reserved as date.
bool isReserved(const std::string& word) {
  std::string lowered = platform::lowerAscii(word);
  return std::find(kReservedWords.begin(), kReservedWords.end(), lowered) != kReservedWords.end();
}

// Calling a reserved word a keyword tells the user why a name was refused: "select date from t"
// gives "expected a value, found keyword 'date'".
std::string describe(const Token& token) {
  switch (token.kind) {
    case TokenKind::End: return "end of statement";
    case TokenKind::QuotedText: return "\"" + token.text + "\"";
    case TokenKind::Parameter: return ":" + token.text;
    case TokenKind::Word:
      return (isReserved(token.text) ? "keyword '" : "'") + token.text + "'";
    default: return "'" + token.text + "'";
  }
}

// sizing says what parseType() accepts after the word: NoSize refuses parentheses, SizeRequired
// demands one number, PrecisionOptional takes nothing, (p) or (p, s), and BlobSize demands both a
// size and a type number.
struct TypeWord {
  const char* word;
  ColumnKind kind;
  enum { NoSize, SizeRequired, PrecisionOptional, BlobSize } sizing;
};

// The words must be in lower case, because parseType() lowers the token before searching here.
constexpr std::array kTypeWords = {
    TypeWord{"char", ColumnKind::Text, TypeWord::SizeRequired},
    TypeWord{"character", ColumnKind::Text, TypeWord::SizeRequired},
    TypeWord{"varchar", ColumnKind::Text, TypeWord::SizeRequired},
    TypeWord{"smallint", ColumnKind::SmallInt, TypeWord::NoSize},
    TypeWord{"integer", ColumnKind::Integer, TypeWord::NoSize},
    TypeWord{"int", ColumnKind::Integer, TypeWord::NoSize},
    TypeWord{"autoinc", ColumnKind::AutoInc, TypeWord::NoSize},
    TypeWord{"money", ColumnKind::Money, TypeWord::NoSize},
    TypeWord{"float", ColumnKind::Number, TypeWord::PrecisionOptional},
    TypeWord{"numeric", ColumnKind::Number, TypeWord::PrecisionOptional},
    TypeWord{"decimal", ColumnKind::Bcd, TypeWord::PrecisionOptional},
    TypeWord{"date", ColumnKind::Date, TypeWord::NoSize},
    TypeWord{"time", ColumnKind::Time, TypeWord::NoSize},
    TypeWord{"timestamp", ColumnKind::Timestamp, TypeWord::NoSize},
    TypeWord{"boolean", ColumnKind::Logical, TypeWord::NoSize},
    TypeWord{"logical", ColumnKind::Logical, TypeWord::NoSize},
    TypeWord{"blob", ColumnKind::Memo, TypeWord::BlobSize},
    TypeWord{"bytes", ColumnKind::Bytes, TypeWord::SizeRequired},
};

// BLOB(n, t): the blob kind by its type number t.
constexpr std::array kBlobKinds = {ColumnKind::Memo, ColumnKind::Binary, ColumnKind::FormattedMemo,
                                   ColumnKind::Ole, ColumnKind::Graphic};

class Parser {
 public:
  explicit Parser(std::string_view text) : tokens_(tokenize(text)) {}

  Statement run() {
    if (isWord("select")) return parseSelect();
    if (isWord("alter")) return parseAlter();
    fail("expected SELECT or ALTER");
  }

 private:
  // ---- tokens

  const Token& current() const { return tokens_[at_]; }
  // Stays on the End token when nothing follows, so callers need no range check. tokenize() ends
  // every list with End, hence size() - 1 cannot wrap.
  const Token& lookahead() const { return tokens_[std::min(at_ + 1, tokens_.size() - 1)]; }
  // End is not consumed, so current() stays valid however often take() is called at the end of the
  // statement.
  Token take() {
    Token token = tokens_[at_];
    if (token.kind != TokenKind::End) ++at_;
    return token;
  }

  // The keyword must be given in lower case. Only bare words match: a quoted "from" is a name or a
  // text, not the keyword.
  bool isWord(const char* keyword) const {
    return current().kind == TokenKind::Word && platform::lowerAscii(current().text) == keyword;
  }
  bool isSymbol(const char* symbol) const {
    return current().kind == TokenKind::Symbol && current().text == symbol;
  }

  // Reports the current token, so it has to be called before the offending token is taken.
  [[noreturn]] void fail(const std::string& expected) const {
    throw SqlError(current().position, expected + ", found " + describe(current()));
  }

  void expectWord(const char* keyword) {
    if (!isWord(keyword)) fail("expected " + platform::upperAscii(keyword));
    take();
  }
  void expectSymbol(const char* symbol) {
    if (!isSymbol(symbol)) fail(std::string("expected '") + symbol + "'");
    take();
  }

  // A table or column name: a word that is not reserved, or double-quoted.
  std::optional<Token> takeName() {
    if (current().kind == TokenKind::QuotedText ||
        (current().kind == TokenKind::Word && !isReserved(current().text)))
      return take();
    return std::nullopt;
  }

  Token expectName(const char* what) {
    std::optional<Token> name = takeName();
    if (!name) fail(std::string("expected ") + what);
    return *name;
  }

  // ---- SELECT

  Statement parseSelect() {
    take();
    SelectStatement select;
    // parseParameter() and parseColumn() number their slots through this pointer, so it must be
    // set before the first expression is parsed. It refers to a local and is good only until this
    // method returns.
    statement_ = &select;
    if (isWord("distinct")) {
      take();
      select.distinct = true;
    }
    if (isSymbol("*")) {
      take();
      select.allColumns = true;
    } else {
      // The loop condition takes the comma and goes round again, so another item must follow:
      // "select a, from t" fails with "expected a value" at FROM.
      do {
        SelectItem item;
        item.expression = parseValue();
        if (isWord("as")) {
          take();
          item.alias = expectName("a column name after AS").text;
        }
        select.items.push_back(std::move(item));
      } while (isSymbol(",") && (take(), true));
    }
    if (!isWord("from")) fail(select.allColumns ? "expected FROM" : "expected ',', AS or FROM");
    take();
    Token table = expectName("a table name");
    select.tableName = table.text;
    select.tablePosition = table.position;
    if (isWord("where")) {
      take();
      select.where = parseAnd();
      requireCondition(*select.where);
      // parseAnd() stops at the first token it cannot use, so leftovers are refused here: in
      // "where a = 1 or b = 2" the error points at OR.
      if (current().kind != TokenKind::End) fail("expected AND or end of statement");
    } else if (current().kind != TokenKind::End) {
      fail("expected WHERE or end of statement");
    }
    // Has to wait until now, because the column list is parsed before FROM names the table.
    checkQualifiers(select);
    return select;
  }

  void checkQualifiers(const SelectStatement& select) const {
    // A std::function, so that the lambda can call itself for the operands at any depth. Both
    // names pass through tableNameKey(), so spellings with the same key count as one table.
    std::function<void(const Expression&)> visit = [&](const Expression& e) {
      if (e.type == Expression::Type::Column && !e.qualifier.empty() &&
          tableNameKey(e.qualifier) != tableNameKey(select.tableName))
        throw SqlError(e.position, "table \"" + e.qualifier + "\" is not the table of FROM");
      for (const auto& operand : e.operands) visit(*operand);
    };
    for (const SelectItem& item : select.items) visit(*item.expression);
    if (select.where) visit(*select.where);
  }

  // This and requireValue() keep conditions and values apart: AND joins conditions only, and
  // comparisons take values only, so "(a = b) = c" is refused.
  static void requireCondition(const Expression& e) {
    if (!e.isCondition()) throw SqlError(e.position, "expected a comparison");
  }
  static void requireValue(const Expression& e) {
    if (e.isCondition()) throw SqlError(e.position, "expected a value, found a comparison");
  }

  // Parses as far as AND although a condition is refused, so that "a = 1" in a column list is
  // reported as a comparison, at its operator, and not as a stray '='.
  std::unique_ptr<Expression> parseValue() {
    std::unique_ptr<Expression> e = parseAnd();
    requireValue(*e);
    return e;
  }

  // Groups from the left: a AND b AND c becomes And(And(a, b), c). The operands are checked only
  // once an AND is seen, because a lone value must pass through to parseValue().
  std::unique_ptr<Expression> parseAnd() {
    std::unique_ptr<Expression> left = parseComparison();
    while (isWord("and")) {
      SourcePosition where = take().position;
      requireCondition(*left);
      std::unique_ptr<Expression> right = parseComparison();
      requireCondition(*right);
      left = binary(Expression::Type::And, where, std::move(left), std::move(right));
    }
    return left;
  }

  // Takes one operator at most. In "where a < b < c" the second < is left over, and parseSelect()
  // refuses it.
  std::unique_ptr<Expression> parseComparison() {
    std::unique_ptr<Expression> left = parsePrimary();
    std::optional<CompareOp> op = compareOp();
    if (!op) return left;
    SourcePosition where = take().position;
    requireValue(*left);
    std::unique_ptr<Expression> right = parsePrimary();
    requireValue(*right);
    auto e = binary(Expression::Type::Comparison, where, std::move(left), std::move(right));
    e->op = *op;
    return e;
  }

  std::optional<CompareOp> compareOp() const {
    if (current().kind != TokenKind::Symbol) return std::nullopt;
    const std::string& s = current().text;
    if (s == "=") return CompareOp::Equal;
    if (s == "<>") return CompareOp::NotEqual;
    if (s == "<") return CompareOp::Less;
    if (s == "<=") return CompareOp::LessOrEqual;
    if (s == ">") return CompareOp::Greater;
    if (s == ">=") return CompareOp::GreaterOrEqual;
    return std::nullopt;
  }

  static std::unique_ptr<Expression> binary(Expression::Type type, SourcePosition where,
                                            std::unique_ptr<Expression> left,
                                            std::unique_ptr<Expression> right) {
    auto e = node(type, where);
    e->operands.push_back(std::move(left));
    e->operands.push_back(std::move(right));
    return e;
  }

  static std::unique_ptr<Expression> node(Expression::Type type, SourcePosition where) {
    auto e = std::make_unique<Expression>();
    e->type = type;
    e->position = where;
    return e;
  }

  std::unique_ptr<Expression> parsePrimary() {
    // Refers into tokens_, which does not change after construction, so it still names this token
    // after a take().
    const Token& token = current();
    // Parentheses and functions nest by recursion: a bound keeps a hostile
    // statement from exhausting the stack.
    if (nesting_ == kMaxNesting) throw SqlError(token.position, "expression nested too deeply");
    ++nesting_;
    // Lowers the count on every way out, exceptions included, so only open levels count: "(a = 1)
    // and (b = 2)" gets to 2, not 4.
    struct Unnest {
      int& nesting;
      ~Unnest() { --nesting; }
    } unnest{nesting_};
    // Parentheses leave no node of their own; the grouping shows only in the shape of the tree.
    if (isSymbol("(")) {
      take();
      std::unique_ptr<Expression> inner = parseAnd();
      expectSymbol(")");
      return inner;
    }
    if (token.kind == TokenKind::Number) return parseNumber();
    if (token.kind == TokenKind::Parameter) return parseParameter();
    // Quoted text is a table name when a dot follows and a literal otherwise. A column whose name
    // is reserved therefore needs its table in front, as in appacc."Date".
    if (token.kind == TokenKind::QuotedText) {
      if (lookahead().kind == TokenKind::Symbol && lookahead().text == ".") return parseColumn();
      auto e = node(Expression::Type::Literal, token.position);
      e->literal = Value::text(take().text);
      return e;
    }
    if (isWord("upper")) return parseUpper();
    if (isWord("trim")) return parseTrim();
    if (token.kind == TokenKind::Word && !isReserved(token.text)) {
      // UPPER and TRIM are handled above, so any other unreserved word before '(' is reported as
      // an unsupported function rather than read as a column.
      if (lookahead().kind == TokenKind::Symbol && lookahead().text == "(")
        throw SqlError(token.position, "function " + token.text + " is not supported");
      return parseColumn();
    }
    fail("expected a value");
  }

  std::unique_ptr<Expression> parseNumber() {
    Token token = take();
    auto e = node(Expression::Type::Literal, token.position);
    try {
      // The dot decides the type: 7 becomes an integer and 7.0 a floating value. Both conversions
      // throw std::out_of_range for a number too large, which is turned into an SqlError with the
      // position.
      if (token.text.find('.') == std::string::npos)
        e->literal = Value::integer(std::stoll(token.text));
      else
        e->literal = Value::floating(std::stod(token.text));
    } catch (const std::out_of_range&) {
      throw SqlError(token.position, "number " + token.text + " is out of range");
    }
    return e;
  }

  // Uses of one name share a slot, whatever their letter case: :a, :b, :A get slots 0, 1, 0, and
  // the names kept are a and b.
  std::unique_ptr<Expression> parseParameter() {
    Token token = take();
    auto e = node(Expression::Type::Parameter, token.position);
    e->name = token.text;
    auto& names = statement_->parameterNames;
    auto found = std::find_if(names.begin(), names.end(), [&](const std::string& n) {
      return platform::lowerAscii(n) == platform::lowerAscii(token.text);
    });
    // Computed before push_back, which may invalidate found. For a new name it equals the old
    // size, the very index the name is about to take.
    e->slot = static_cast<std::size_t>(found - names.begin());
    if (found == names.end()) names.push_back(token.text);
    return e;
  }

  std::unique_ptr<Expression> parseColumn() {
    Token first = take();
    auto e = node(Expression::Type::Column, first.position);
    e->name = first.text;
    if (isSymbol(".")) {
      take();
      e->qualifier = first.text;
      e->name = expectName("a column name after '.'").text;
    }
    // Each reference gets its own slot, even to a column named before: "KeyNo, KeyNo" uses 0 and
    // 1.
    e->slot = statement_->columnReferences++;
    return e;
  }

  std::unique_ptr<Expression> parseUpper() {
    auto e = node(Expression::Type::Upper, take().position);
    expectSymbol("(");
    e->operands.push_back(parseValue());
    expectSymbol(")");
    return e;
  }

  // TRIM([BOTH|LEADING|TRAILING] ["c"] FROM x) or TRIM(x).
  std::unique_ptr<Expression> parseTrim() {
    auto e = node(Expression::Type::Trim, take().position);
    expectSymbol("(");
    bool sideGiven = true;
    if (isWord("both")) e->side = TrimSide::Both;
    else if (isWord("leading")) e->side = TrimSide::Leading;
    else if (isWord("trailing")) e->side = TrimSide::Trailing;
    else sideGiven = false;
    if (sideGiven) take();

    // TRIM(LEADING FROM x) meets FROM at once and keeps the default character. TRIM(LEADING "."
    // FROM x) and TRIM("." FROM x) read the character first. TRIM(x) takes neither branch and
    // keeps both defaults.
    if (isWord("from")) {
      take();
    } else if (sideGiven || (current().kind == TokenKind::QuotedText && isFromAfterText())) {
      e->trimChar = parseTrimChar();
      expectWord("from");
    }
    e->operands.push_back(parseValue());
    expectSymbol(")");
    return e;
  }

  // Tells the character in TRIM("." FROM x) from the operand in TRIM("abc"), since both start with
  // quoted text.
  bool isFromAfterText() const {
    return lookahead().kind == TokenKind::Word && platform::lowerAscii(lookahead().text) == "from";
  }

  char parseTrimChar() {
    // Counts bytes, so a letter that takes several, as in UTF-8, is refused like an empty text.
    if (current().kind != TokenKind::QuotedText || current().text.size() != 1)
      fail("expected the one character to trim, in double quotes");
    return take().text[0];
  }

  // ---- ALTER TABLE

  Statement parseAlter() {
    take();
    expectWord("table");
    AlterTableStatement alter;
    alter.tableName = expectName("a table name").text;
    // Every action needs its own ADD or DROP: in "add a int, b int" the parse fails at b. Actions
    // are kept in the order written.
    do {
      if (isWord("add")) {
        take();
        AddColumn add;
        add.name = expectName("a column name").text;
        add.type = parseType();
        alter.actions.push_back(std::move(add));
      } else if (isWord("drop")) {
        take();
        alter.actions.push_back(DropColumn{expectName("a column name").text});
      } else {
        fail("expected ADD or DROP");
      }
    } while (isSymbol(",") && (take(), true));
    if (current().kind != TokenKind::End) fail("expected ',' or end of statement");
    return alter;
  }

  ColumnType parseType() {
    if (current().kind != TokenKind::Word) fail("expected a column type");
    std::string word = platform::lowerAscii(current().text);
    auto found = std::find_if(kTypeWords.begin(), kTypeWords.end(),
                              [&](const TypeWord& t) { return word == t.word; });
    // Fails before the word is taken, so the error points at the word itself.
    if (found == kTypeWords.end()) fail("expected a column type");
    take();
    const std::string typeName = platform::upperAscii(found->word);
    // Size and scale stay 0 unless the statement gives them, as for INTEGER or a plain FLOAT.
    ColumnType type{found->kind, 0, 0};

    if (!isSymbol("(")) {
      if (found->sizing == TypeWord::SizeRequired || found->sizing == TypeWord::BlobSize)
        fail("expected '(' and the size of " + typeName);
      return type;
    }
    if (found->sizing == TypeWord::NoSize) fail(typeName + " takes no size: expected ',' or end of statement");
    take();
    if (found->sizing == TypeWord::PrecisionOptional)
      type.size = parseSize(typeName + " precision", 1, 32);
    else if (found->sizing == TypeWord::BlobSize)
      type.size = parseSize(typeName + " size", 0, 240);
    else
      type.size = parseSize(typeName + " size", 1, 255);
    if (found->sizing == TypeWord::PrecisionOptional && isSymbol(",")) {
      take();
      // The scale may not exceed the precision just read: NUMERIC(8, 2) passes, NUMERIC(2, 3) does
      // not.
      type.scale = parseSize(typeName + " scale", 0, type.size);
    } else if (found->sizing == TypeWord::BlobSize) {
      expectSymbol(",");
      int blobType = parseSize("BLOB type", 1, static_cast<int>(kBlobKinds.size()));
      // Replaces the Memo kind of the BLOB entry: in BLOB(10, 2) type number 2 picks index 1,
      // Binary. parseSize() has held the number to 1 up to the array's size, so the index stays in
      // range.
      type.kind = kBlobKinds[static_cast<std::size_t>(blobType - 1)];
    }
    expectSymbol(")");
    return type;
  }

  // A whole number from low to high, for the size `what`.
  int parseSize(const std::string& what, int low, int high) {
    if (current().kind != TokenKind::Number || current().text.find('.') != std::string::npos)
      fail("expected a whole number for " + what);
    const Token& token = current();
    // The length is tested first, so std::stoi sees four digits at most and cannot overflow. Zeros
    // count as digits: 00005 is refused.
    if (token.text.size() > 4 || std::stoi(token.text) < low || std::stoi(token.text) > high)
      throw SqlError(token.position, what + " must be " + std::to_string(low) + " to " +
                                         std::to_string(high) + ", not " + token.text);
    return std::stoi(take().text);
  }

  std::vector<Token> tokens_;
  std::size_t at_ = 0;
  // The check comes before the count goes up, and the innermost value takes a level too: 199
  // parentheses around a column still parse, 200 do not.
  static constexpr int kMaxNesting = 200;
  int nesting_ = 0;
  SelectStatement* statement_ = nullptr;
};

}  // namespace

Statement parseStatement(std::string_view text) { return Parser(text).run(); }

}  // namespace dorven::tables::sql
