// Writes the seed corpora of the table fuzz targets from folders of tables:
// every .DB alone (table/), with its .MB (table_blob/) and with its .PX
// (table_index/), joined as TableInput.h says. Usage:
//   fuzz_seeds CORPUS_DIR SCRATCH_DIR [TABLE_FOLDER...]
// SCRATCH_DIR receives made-up data folders of each form our engine writes
// (keyed, unkeyed, oldest), which are read as table folders too.

#include <cctype>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/TableInput.h"
#include "sample/SampleFolder.h"

namespace fs = std::filesystem;
using dorven::fuzz::Bytes;

namespace {

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

Bytes readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& file, const Bytes& bytes) {
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::optional<fs::path> companion(const fs::path& db, const std::string& extension) {
  for (const auto& entry : fs::directory_iterator(db.parent_path()))
    if (lower(entry.path().stem().string()) == lower(db.stem().string()) &&
        lower(entry.path().extension().string()) == extension)
      return entry.path();
  return std::nullopt;
}

int writeSeeds(const fs::path& folder, const fs::path& corpus) {
  int written = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (lower(entry.path().extension().string()) != ".db") continue;
    const std::string name = folder.filename().string() + "-" + entry.path().stem().string();
    Bytes db = readFile(entry.path());
    writeFile(corpus / "table" / name, db);
    if (auto mb = companion(entry.path(), ".mb")) writeFile(corpus / "table_blob" / name, dorven::fuzz::joinTwoFiles(db, readFile(*mb)));
    if (auto px = companion(entry.path(), ".px")) writeFile(corpus / "table_index" / name, dorven::fuzz::joinTwoFiles(db, readFile(*px)));
    ++written;
  }
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: fuzz_seeds CORPUS_DIR SCRATCH_DIR [TABLE_FOLDER...]\n";
    return 2;
  }
  const fs::path corpus = argv[1];
  const fs::path scratch = argv[2];
  for (const char* target : {"table", "table_blob", "table_index"}) fs::create_directories(corpus / target);
  std::vector<fs::path> folders(argv + 3, argv + argc);
  // Seeds 0, 2 and 4 give the keyed, unkeyed and oldest forms; 1 adds an archive table.
  for (std::uint64_t seed : {0, 1, 2, 4}) {
    fs::path folder = scratch / ("sample" + std::to_string(seed));
    fs::remove_all(folder);
    dorven::sample::writeSampleFolder(folder, {.residents = 3, .seed = seed});
    folders.push_back(folder);
  }
  int tables = 0;
  for (const fs::path& folder : folders) tables += writeSeeds(folder, corpus);
  std::cout << "seeds from " << tables << " tables\n";
  return 0;
}
