/*
 * Checks and evaluates the expressions of the local SQL in two steps. bindExpression comes first:
 * it walks the tree, stores column indexes and parameter values in the Binding under each
 * expression's slot, and rejects kinds that do not fit. evaluate and holdsFor then work on one row
 * at a time from that Binding, without looking up names again. The Binding's lists must already
 * have room for every slot, as they are indexed here but not resized.
 */
#include "tables/sql/Evaluation.h"

#include "platform/AsciiCase.h"

namespace dorven::tables::sql {

namespace {

// Groups of kinds that can be ordered against each other. Integer and Float share Number; Null
// gets Any, which fits every group.
enum class Order { Text, Number, Date, Logical, Any };

Order orderOf(ValueKind kind) {
  switch (kind) {
    case ValueKind::Text: return Order::Text;
    case ValueKind::Integer:
    case ValueKind::Float: return Order::Number;
    case ValueKind::Date: return Order::Date;
    case ValueKind::Logical: return Order::Logical;
    case ValueKind::Null: return Order::Any;
  }
  return Order::Any;
}

// Besides equal groups, a logical may meet a text, on either side, because the text is then read
// as True or False. A date and a number are refused.
bool comparable(ValueKind a, ValueKind b) {
  Order x = orderOf(a);
  Order y = orderOf(b);
  return x == y || x == Order::Any || y == Order::Any ||
         (x == Order::Logical && y == Order::Text) || (x == Order::Text && y == Order::Logical);
}

// Ignores letter case, so "TRUE" is true. Other texts, such as "yes", give nullopt, which is not
// the same as false.
std::optional<bool> logicalText(const std::string& text) {
  std::string lowered = platform::lowerAscii(text);
  if (lowered == "true") return true;
  if (lowered == "false") return false;
  return std::nullopt;
}

bool logicalFromText(const Value& text, SourcePosition where) {
  std::optional<bool> truth = logicalText(text.asText());
  if (!truth)
    throw SqlError(where, "a logical compares only with \"True\" or \"False\", not \"" +
                              text.asText() + "\"");
  return *truth;
}

// Reports a bad literal while binding, so comparing a logical with "yes" fails even on a table
// without rows. A text from a column or parameter is not known to be good until a row is compared.
void checkLogicalLiteral(const Expression& maybeLiteral, ValueKind otherKind) {
  if (otherKind == ValueKind::Logical && maybeLiteral.type == Expression::Type::Literal &&
      maybeLiteral.literal.kind() == ValueKind::Text)
    logicalFromText(maybeLiteral.literal, maybeLiteral.position);
}

// Only the sign of the order counts: a negative one satisfies Less, LessOrEqual and NotEqual.
bool holds(CompareOp op, int order) {
  switch (op) {
    case CompareOp::Equal: return order == 0;
    case CompareOp::NotEqual: return order != 0;
    case CompareOp::Less: return order < 0;
    case CompareOp::LessOrEqual: return order <= 0;
    case CompareOp::Greater: return order > 0;
    case CompareOp::GreaterOrEqual: return order >= 0;
  }
  return false;
}

const char* functionName(const Expression& e) {
  return e.type == Expression::Type::Upper ? "UPPER" : "TRIM";
}

// Any side but Trailing trims the front, and any but Leading trims the back, so both loops run for
// a two-sided trim: "..a." without dots gives "a". The bounds stop "..." at begin = end = 3, which
// yields an empty text.
std::string trimmed(const std::string& text, char c, TrimSide side) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  if (side != TrimSide::Trailing)
    while (begin < end && text[begin] == c) ++begin;
  if (side != TrimSide::Leading)
    while (end > begin && text[end - 1] == c) --end;
  return text.substr(begin, end - begin);
}

}  // namespace

ValueKind bindExpression(const Expression& e, const std::vector<ColumnInfo>& columns,
                         const std::vector<std::optional<Value>>& parameters, Binding& binding) {
  switch (e.type) {
    case Expression::Type::Literal: return e.literal.kind();
    case Expression::Type::Parameter: {
      // A parameter that was never set is an error; one set to a null value passes and binds as
      // Null.
      if (!parameters[e.slot]) throw SqlError(e.position, "parameter :" + e.name + " has no value");
      binding.parameters[e.slot] = *parameters[e.slot];
      return parameters[e.slot]->kind();
    }
    case Expression::Type::Column: {
      for (std::size_t i = 0; i < columns.size(); ++i) {
        // Names match without regard to ASCII case, and the first match wins if two columns share
        // a name.
        if (platform::lowerAscii(columns[i].name) == platform::lowerAscii(e.name)) {
          binding.columnIndex[e.slot] = i;
          return valueKindOf(columns[i].kind);
        }
      }
      throw SqlError(e.position, "unknown column " + e.name);
    }
    case Expression::Type::Upper:
    case Expression::Type::Trim: {
      ValueKind operand = bindExpression(*e.operands[0], columns, parameters, binding);
      // Null is let through, since its row value simply stays null; the result still counts as
      // Text.
      if (operand != ValueKind::Text && operand != ValueKind::Null)
        throw SqlError(e.position, std::string(functionName(e)) + " needs a text, not a " +
                                       valueKindName(operand));
      return ValueKind::Text;
    }
    case Expression::Type::Comparison: {
      const Expression& left = *e.operands[0];
      const Expression& right = *e.operands[1];
      ValueKind a = bindExpression(left, columns, parameters, binding);
      ValueKind b = bindExpression(right, columns, parameters, binding);
      if (!comparable(a, b))
        throw SqlError(e.position, std::string("cannot compare a ") + valueKindName(a) +
                                       " with a " + valueKindName(b));
      // Each side is checked against the kind of the other, so the literal may stand left or
      // right.
      checkLogicalLiteral(left, b);
      checkLogicalLiteral(right, a);
      return ValueKind::Logical;
    }
    // Both operands are bound for their effect on the Binding and their checks; the kinds they
    // return are not used.
    case Expression::Type::And:
      bindExpression(*e.operands[0], columns, parameters, binding);
      bindExpression(*e.operands[1], columns, parameters, binding);
      return ValueKind::Logical;
  }
  return ValueKind::Null;
}

namespace {

// A column's or parameter's value where it is held; nullptr for any other
// expression, whose value has to be worked out.
const Value* heldValue(const Expression& e, const RowSource& row, const Binding& binding) {
  switch (e.type) {
    case Expression::Type::Parameter: return &binding.parameters[e.slot];
    case Expression::Type::Column: return &row.value(binding.columnIndex[e.slot]);
    case Expression::Type::Literal: return &e.literal;
    default: return nullptr;
  }
}

bool comparisonHolds(const Expression& e, const RowSource& row, const Binding& binding) {
  const Expression& left = *e.operands[0];
  const Expression& right = *e.operands[1];
  // These own any value computed here, so that a and b can point at it until the function returns.
  std::optional<Value> leftWorkedOut;
  std::optional<Value> rightWorkedOut;
  const Value* a = heldValue(left, row, binding);
  if (a == nullptr) a = &leftWorkedOut.emplace(evaluate(left, row, binding));
  const Value* b = heldValue(right, row, binding);
  if (b == nullptr) b = &rightWorkedOut.emplace(evaluate(right, row, binding));
  // Comes before the conversions, which need a text. Every comparison with a null is false,
  // NotEqual included.
  if (a->isNull() || b->isNull()) return false;
  // The text side becomes a logical before comparing. The conversion reads the old value before
  // emplace replaces it, which matters when the pointer already refers to that same optional.
  if (a->kind() == ValueKind::Logical && b->kind() == ValueKind::Text)
    b = &rightWorkedOut.emplace(Value::logical(logicalFromText(*b, right.position)));
  else if (a->kind() == ValueKind::Text && b->kind() == ValueKind::Logical)
    a = &leftWorkedOut.emplace(Value::logical(logicalFromText(*a, left.position)));
  return holds(e.op, compareValues(*a, *b));
}

}  // namespace

Value evaluate(const Expression& e, const RowSource& row, const Binding& binding) {
  switch (e.type) {
    case Expression::Type::Literal: return e.literal;
    case Expression::Type::Parameter: return binding.parameters[e.slot];
    case Expression::Type::Column: return row.value(binding.columnIndex[e.slot]);
    case Expression::Type::Upper: {
      Value operand = evaluate(*e.operands[0], row, binding);
      // Null stays null and does not turn into an empty text; DISTINCT relies on the difference.
      if (operand.isNull()) return operand;
      return Value::text(platform::upperAscii(operand.asText()));
    }
    case Expression::Type::Trim: {
      Value operand = evaluate(*e.operands[0], row, binding);
      if (operand.isNull()) return operand;
      return Value::text(trimmed(operand.asText(), e.trimChar, e.side));
    }
    case Expression::Type::Comparison: return Value::logical(comparisonHolds(e, row, binding));
    // Goes through holdsFor, so AND has one implementation.
    case Expression::Type::And: return Value::logical(holdsFor(e, row, binding));
  }
  return Value();
}

// Gives the truth of a condition directly, without wrapping each comparison or AND in a Value.
bool holdsFor(const Expression& e, const RowSource& row, const Binding& binding) {
  switch (e.type) {
    case Expression::Type::Comparison: return comparisonHolds(e, row, binding);
    case Expression::Type::And:
      // The right side is skipped when the left is false, so a text there that is neither True nor
      // False raises its error only on rows where the left side holds.
      return holdsFor(*e.operands[0], row, binding) && holdsFor(*e.operands[1], row, binding);
    default: return evaluate(e, row, binding).asLogical();
  }
}

}  // namespace dorven::tables::sql
