/*
 * Prints one table as text on `out` and turns the outcome into an exit status, keeping usage and
 * failure messages on `err`.
 */
#include <exception>

#include "engine/Dump.h"
#include "engine/Errors.h"
#include "engine/TableReader.h"
#include "platform/Storage.h"
#include "platform/Utf8Path.h"
#include "ui/cli/Commands.h"

namespace dorven::ui {

int runDump(platform::Storage& storage, std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  if (args.size() != 1) {
    err << "usage: dorvenconv-cli dump TABLE.db\n";
    return kExitUsage;
  }
  try {
    engine::TableReader table(storage, platform::pathFromUtf8(args[0]));
    engine::DumpSummary summary = engine::dumpTable(table, out);
    out.flush();
    return summary.unreadableValues == 0 ? kExitOk : kExitFailure;
  } catch (const std::exception& e) {
    // Part of the dump may already be in the stream when a later read throws; flushing puts it
    // ahead of the message.
    out.flush();
    err << "dorvenconv-cli: " << e.what() << "\n";
    return kExitFailure;
  }
}

}  // namespace dorven::ui
