#pragma once
// Splits a local SQL statement into tokens. Blanks, tabs and line breaks
// (LF, CR or CRLF) separate tokens anywhere.

#include <string>
#include <string_view>
#include <vector>

#include "tables/sql/SqlError.h"

namespace dorven::tables::sql {

enum class TokenKind {
  Word,          // a name or keyword: letter or '_', then letters, digits, '_'
  Number,        // digits, optionally '.' and digits
  QuotedText,    // "..." (text holds what is between the quotes)
  Parameter,     // :name (text holds the name)
  Symbol,        // ( ) , . * = <> < <= > >=
  End
};

struct Token {
  TokenKind kind = TokenKind::End;
  std::string text;
  SourcePosition position;
};

// The tokens of `statement`, ending with one End token.
// Throws SqlError at an unexpected character or an unclosed double quote.
std::vector<Token> tokenize(std::string_view statement);

}  // namespace dorven::tables::sql
