#include "platform/HeldOpen_windows.h"

#include "platform/PlainFile_windows.h"
#include "platform/Storage.h"

namespace dorven::platform {

// An open that shares nothing fails while any other handle has the file, so
// it finds both a program that shares nothing itself and one that writes.
// The open retries for about a second first: a virus scanner lets go by then,
// a program that uses the data does not.
bool hostHeldOpenByAnother(const std::filesystem::path& file) {
  PlainOpen opened = openPlainFile(file, GENERIC_READ, 0, OPEN_EXISTING);
  if (opened.refusal) throw IoError(file, "not a plain file");
  if (opened.handle.valid()) return false;
  if (isMissingError(opened.error)) return false;
  if (isSharingError(opened.error)) return true;
  throw IoError(file, "cannot open to see whether another program uses it: " + errorTextOf(opened.error),
                errorCodeOf(opened.error));
}

}  // namespace dorven::platform
