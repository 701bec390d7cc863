#pragma once
// The data types of fields as the classic component library names them, which
// of them a persistent definition binds to, and how the engine's field kinds
// and the local SQL's column kinds map onto them.

#include "engine/FieldKind.h"
#include "tables/sql/ColumnKind.h"

namespace dorven::tables {

enum class FieldType {
  String,
  SmallInt,
  Integer,
  Boolean,
  Float,
  Currency,
  BCD,
  Date,
  Time,
  DateTime,
  Bytes,
  AutoInc,
  Blob,
  Memo,
  Graphic,
  FmtMemo,
  ParadoxOle
};

// "String", "SmallInt", "Integer", ... as the binding messages spell them.
const char* fieldTypeName(FieldType type);

FieldType fieldTypeOf(engine::FieldKind kind);
FieldType fieldTypeOf(sql::ColumnKind kind);
sql::ColumnKind columnKindOf(engine::FieldKind kind);
engine::FieldKind fieldKindOf(sql::ColumnKind kind);

// The engine's size byte for a field of `kind` whose local SQL size is
// `size` (a text's length, a blob's leader size): the length, the leader
// plus the descriptor, the fixed size of the kind, 2 decimals for a BCD.
int sizeByteFor(engine::FieldKind kind, int size);

// Whether a definition of type `defined` binds to a table field of type
// `actual`: the same type, or Float with Currency, Integer with AutoInc, or
// two large-object types (Blob, Memo, Graphic, FmtMemo, ParadoxOle).
bool bindsTo(FieldType defined, FieldType actual);

// Whether a definition of this type must match the field's size too (texts).
bool hasSize(FieldType type);

}  // namespace dorven::tables
