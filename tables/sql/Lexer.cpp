/*
 * Walks the statement once, left to right, and cuts it into tokens that hold their own copy of the
 * text. tokenize() builds a Lexer and calls run(), which skips blanks, notes the position and
 * picks a branch by the next character. Characters are consumed through advance() alone, so the
 * offset and the line and column given in errors stay in step.
 */
#include "tables/sql/Lexer.h"

namespace dorven::tables::sql {

namespace {

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isWordChar(char c) { return isLetter(c) || isDigit(c); }

// Printable ASCII is shown in quotes and any other byte in hex, 0xE9 for instance. The cast to
// unsigned char keeps bytes above 0x7F from giving a negative index into kHex.
std::string shown(char c) {
  static const char* const kHex = "0123456789ABCDEF";
  auto byte = static_cast<unsigned char>(c);
  if (byte >= 0x20 && byte < 0x7F) return std::string("'") + c + "'";
  return std::string("0x") + kHex[byte >> 4] + kHex[byte & 0xF];
}

class Lexer {
 public:
  explicit Lexer(std::string_view text) : text_(text) {}

  std::vector<Token> run() {
    std::vector<Token> tokens;
    for (;;) {
      skipBlanks();
      Token token;
      token.position = position_;
      if (at_ >= text_.size()) {
        tokens.push_back(token);
        return tokens;
      }
      char c = text_[at_];
      if (isLetter(c)) {
        token.kind = TokenKind::Word;
        token.text = takeWhile(isWordChar);
      } else if (isDigit(c)) {
        token.kind = TokenKind::Number;
        token.text = takeWhile(isDigit);
        // A dot joins the number only when a digit follows it: 12.5 is one token, while "12."
        // gives the number 12 and then the symbol '.'.
        if (peek(0) == '.' && isDigit(peek(1))) {
          advance();
          token.text += '.' + takeWhile(isDigit);
        }
      } else if (c == '"') {
        token.kind = TokenKind::QuotedText;
        token.text = takeQuoted(token.position);
      } else if (c == ':') {
        advance();
        if (!isLetter(peek(0))) throw SqlError(position_, "expected a parameter name after ':'");
        token.kind = TokenKind::Parameter;
        token.text = takeWhile(isWordChar);
      } else {
        token.kind = TokenKind::Symbol;
        token.text = takeSymbol(token.position);
      }
      tokens.push_back(std::move(token));
    }
  }

 private:
  char peek(std::size_t ahead) const {
    return at_ + ahead < text_.size() ? text_[at_ + ahead] : '\0';
  }

  void advance() {
    char c = text_[at_++];
    // The CR of a CRLF changes nothing and its LF starts the new line, so the pair counts once; a
    // CR alone counts too.
    if (c == '\n' || (c == '\r' && peek(0) != '\n')) {
      ++position_.line;
      position_.column = 1;
    } else if (c != '\r') {
      ++position_.column;
    }
  }

  void skipBlanks() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' ||
                                  text_[at_] == '\n' || text_[at_] == '\r'))
      advance();
  }

  std::string takeWhile(bool (*accept)(char)) {
    std::string taken;
    while (at_ < text_.size() && accept(text_[at_])) {
      taken += text_[at_];
      advance();
    }
    return taken;
  }

  std::string takeQuoted(SourcePosition opening) {
    advance();
    std::string taken;
    // There is no escape: the next double quote ends the text, and line breaks before it are kept.
    while (at_ < text_.size() && text_[at_] != '"') {
      taken += text_[at_];
      advance();
    }
    if (at_ >= text_.size()) throw SqlError(opening, "double quote is never closed");
    advance();
    return taken;
  }

  std::string takeSymbol(SourcePosition where) {
    char c = text_[at_];
    std::string symbol(1, c);
    // The two-character operators come first, or <= would split into < and =.
    if ((c == '<' && (peek(1) == '>' || peek(1) == '=')) || (c == '>' && peek(1) == '='))
      symbol += peek(1);
    else if (std::string_view("(),.*=<>").find(c) == std::string_view::npos)
      throw SqlError(where, "unexpected character " + shown(c));
    for (std::size_t i = 0; i < symbol.size(); ++i) advance();
    return symbol;
  }

  std::string_view text_;
  std::size_t at_ = 0;
  SourcePosition position_;
};

}  // namespace

std::vector<Token> tokenize(std::string_view statement) { return Lexer(statement).run(); }

}  // namespace dorven::tables::sql
