#pragma once
// Small free helpers that several steps need to behave identically: the normal
// form of a lookup text, the program's and the engine's folders, money rounded
// to pence and month boundaries. They hold no state. Texts are 8-bit strings;
// folders are Windows-style drive paths ("C:\Tools\").

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "common/DateTime.h"
#include "common/NetFileSource.h"

namespace dorven {

// The normal form of a lookup text: a text of up to 3 characters in upper case
// as it is; a longer one cut to 51 characters, its first character and each
// character after a blank in upper case, the rest in lower case, trimmed of
// characters up to code 32 and rid of trailing full stops (see the
// implementation for the exact rule and its odd cases). Only a-z and A-Z
// change case.
std::string CapitaliseWords(std::string_view text);

// Turns the host path of a file into its drive path ("C:\Tools\Tool.exe").
using HostToDrivePath = std::function<std::string(const std::filesystem::path&)>;

// The folder of the running program as a drive path, ending in its separator:
// the program's host path (platform::programPath) turned into a drive path by
// toDrivePath, then cut by ExeFolderOf. Passes on failures of either.
std::string ExeFolder(const HostToDrivePath& toDrivePath);

// programPath with its last characters removed until the last is "\" or ":";
// empty when it holds neither.
std::string ExeFolderOf(std::string_view programPath);

// The engine session's network control folder, ending in "\" ("" gives "\").
std::string NetFileFolder(const NetFileSource& session);

// value rounded to two decimals: the exact product with 100 rounded to a whole
// number, halves to the even neighbour, then divided by 100 and rounded once.
// Gives 0 when that whole number is outside the signed 64-bit range or value is
// not finite. Never throws; the same result on every compiler and machine.
double RoundToPence(double value);

// The first day of the month after date's month. Throws DateError for a date
// in December 9999 or a date outside the valid range.
DateTime FirstDayOfNextMonth(DateTime date);

// The last day of date's month: FirstDayOfNextMonth less one day; throws the same.
DateTime LastDayOfMonth(DateTime date);

}  // namespace dorven
