#pragma once
// Converting a stored value to another field kind, exactly or not at all, as a
// restructure needs: a value that would change (3.5 into an integer, 2^40 into
// a 32-bit integer, a text that is not a number into a number) is refused
// with the reason, never rounded or cut.

#include <optional>
#include <string>

#include "engine/Header.h"
#include "engine/Value.h"

namespace dorven::engine {

struct Conversion {
  std::optional<Value> value;  // the converted value; nothing when refused
  std::string whyNot;          // when refused, e.g. "3.5 is not a whole number"
};

// Converts `value`, read from a field of kind `from`, for the field `to`.
// A null stays null. Limits of the encoding itself (digits of a BCD, a text
// that is too long) are checked by the encoder afterwards.
Conversion convertValue(const Value& value, FieldKind from, const FieldDescriptor& to);

}  // namespace dorven::engine
