#pragma once
// dorvenconv-cli sample --out DIR [--residents N] [--seed N]: writes a made-up
// version 2 data folder (sample/SampleFolder.h) into DIR, which is created
// with its parents and must be empty. Exit status: 0 done, 1 the folder holds
// files already or the writing failed, 2 wrong usage.

#include <ostream>
#include <span>
#include <string>

namespace dorven::ui {

int runSample(std::span<const std::string> args, std::ostream& out, std::ostream& err);

}  // namespace dorven::ui
