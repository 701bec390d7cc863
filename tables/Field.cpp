/*
 * Converts a field's current value to the type asked for, and hands writes to the dataset, which
 * holds the record.
 */
#include "tables/Field.h"

#include "tables/Dataset.h"

namespace dorven::tables {

Field::Field(Dataset& dataset, FieldDef def, bool calculated, std::size_t slot)
    : dataset_(dataset), def_(std::move(def)), calculated_(calculated), slot_(slot) {}

// Formatting goes by the field's data type; the readers below take its name instead.
std::string Field::asString() const { return readText(value(), def_.type); }
std::int64_t Field::asInteger() const { return readInteger(value(), def_.name); }
double Field::asFloat() const { return readFloat(value(), def_.name); }
DateTime Field::asDateTime() const { return readDateTime(value(), def_.name); }
bool Field::asBoolean() const { return readBoolean(value(), def_.name); }

void Field::setValue(const Variant& value) { dataset_.setFieldValue(*this, value); }

}  // namespace dorven::tables
