/*
 * Parses a statement once, keeps it shared and unchanged beside one optional value per parameter
 * name, and for each open() passes both to openSelect, while an ALTER TABLE is only handed out as
 * parsed.
 */
#include "tables/sql/Query.h"

#include "platform/AsciiCase.h"
#include "tables/sql/Parser.h"
#include "tables/sql/SelectCursor.h"
#include "tables/sql/SqlError.h"

namespace dorven::tables::sql {

Query::Query(std::string_view text)
    : statement_(std::make_shared<const Statement>(parseStatement(text))) {
  parameters_.resize(parameterNames().size());
}

bool Query::isSelect() const { return select() != nullptr; }

const SelectStatement* Query::select() const { return std::get_if<SelectStatement>(statement_.get()); }

const std::vector<std::string>& Query::parameterNames() const {
  // Static, so that the reference returned for an ALTER TABLE stays valid; being empty, it makes
  // setParameter throw for any name.
  static const std::vector<std::string> none;
  return select() ? select()->parameterNames : none;
}

void Query::setParameter(std::string_view name, Value value) {
  const std::vector<std::string>& names = parameterNames();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (platform::lowerAscii(names[i]) == platform::lowerAscii(name)) {
      parameters_[i] = std::move(value);
      return;
    }
  }
  throw QueryError("the query has no parameter " + std::string(name));
}

std::unique_ptr<RowSource> Query::open(SourceProvider& provider) const {
  const SelectStatement* statement = select();
  if (!statement) throw QueryError("an ALTER TABLE statement has no rows to open");
  // Shares ownership of the whole statement while pointing at the SELECT inside it, so a result
  // can outlive this Query.
  return openSelect(std::shared_ptr<const SelectStatement>(statement_, statement), provider,
                    parameters_);
}

const AlterTableStatement& Query::alterTable() const {
  if (select()) throw QueryError("the query is a SELECT, not an ALTER TABLE");
  return std::get<AlterTableStatement>(*statement_);
}

}  // namespace dorven::tables::sql
