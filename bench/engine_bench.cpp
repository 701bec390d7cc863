// Sequential scan (every field, two fields, the raw records) and append of a
// table of one million records (alpha 30, long, money, date, logical) beside
// a plain read() of the same file in 64 KiB chunks, the size the engine's
// scan reads ahead. Figures in records/s and bytes/s (rates over CPU time,
// steadier than wall time on a shared machine). The table is written once per
// run into a scratch folder.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/TableCreation.h"
#include "engine/TableReader.h"
#include "engine/TableWriter.h"
#include "platform/Storage.h"

namespace {

namespace fs = std::filesystem;
using namespace dorven::engine;
using dorven::platform::hostStorage;

constexpr int kRecords = 1'000'000;
constexpr std::uint8_t kBlockSizeKiB = 4;

const fs::path kScratch = fs::temp_directory_path() / ("dorven_engine_bench_" + std::to_string(::getpid()));

struct RemoveScratch {
  ~RemoveScratch() { fs::remove_all(kScratch); }
} removeScratch;

fs::path scratchFolder() {
  fs::create_directories(kScratch);
  return kScratch;
}

TableDefinition benchDefinition() {
  TableDefinition definition;
  definition.fields = {{"Name", FieldKind::Alpha, 30},
                 {"Count", FieldKind::Long, 4},
                 {"Price", FieldKind::Money, 8},
                 {"Day", FieldKind::Date, 4},
                 {"Paid", FieldKind::Logical, 1}};
  definition.blockSizeKiB = kBlockSizeKiB;
  return definition;
}

// Fills record `i` into `row`, reusing its text: the benchmark measures the
// engine's append, not the making of values.
void fillBenchRecord(int i, std::vector<Value>& row) {
  char name[32] = "Customer number ";
  const std::size_t prefix = std::strlen(name);
  char* end = std::to_chars(name + prefix, name + sizeof name, i).ptr;
  if (auto* text = std::get_if<std::string>(&row[0]))
    text->assign(name, end);
  else
    row[0] = std::string(name, end);
  row[1] = std::int64_t{i};
  row[2] = i * 0.01;
  row[3] = std::int64_t{730000 + i % 5000};
  row[4] = i % 2 == 0;
}

void writeTable(const fs::path& db) {
  createTable(hostStorage(), db, benchDefinition());
  TableWriter writer(hostStorage(), db);
  std::vector<Value> row(benchDefinition().fields.size());
  for (int i = 0; i < kRecords; ++i) {
    fillBenchRecord(i, row);
    writer.append(row);
  }
  writer.close();
}

const fs::path& sharedTable() {
  static const fs::path db = [] {
    fs::path p = scratchFolder() / "BENCH.DB";
    writeTable(p);
    return p;
  }();
  return db;
}

void setCounters(benchmark::State& state, std::uint64_t records, std::uint64_t bytes) {
  state.counters["records/s"] = benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void plainRead(benchmark::State& state, std::size_t chunk) {
  const fs::path& db = sharedTable();
  std::vector<char> buffer(chunk);
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    const int fd = ::open(db.c_str(), O_RDONLY);
    ssize_t n;
    while ((n = ::read(fd, buffer.data(), buffer.size())) > 0) bytes += static_cast<std::uint64_t>(n);
    ::close(fd);
    benchmark::DoNotOptimize(buffer.data());
  }
  setCounters(state, static_cast<std::uint64_t>(state.iterations()) * kRecords, bytes);
}

void BM_PlainRead(benchmark::State& state) { plainRead(state, 64 * 1024); }

// A read per block, as a reader without read-ahead would do.
void BM_PlainReadPerBlock(benchmark::State& state) { plainRead(state, kBlockSizeKiB * 1024); }

// For scale beside the append: the same bytes written with write() in
// 64 KiB chunks, as the engine writes appended blocks, without the engine.
void BM_PlainWrite(benchmark::State& state) {
  const fs::path& db = sharedTable();
  const auto size = fs::file_size(db);
  const fs::path target = scratchFolder() / "PLAIN.DB";
  std::vector<char> buffer(64 * 1024, 'x');
  for (auto _ : state) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (std::uintmax_t done = 0; done < size; done += buffer.size())
      if (::write(fd, buffer.data(), buffer.size()) < 0) state.SkipWithError("write failed");
    ::close(fd);
  }
  setCounters(state, static_cast<std::uint64_t>(state.iterations()) * kRecords, size * state.iterations());
}

// The records in table order, every field decoded into one reused row.
void BM_ScanValues(benchmark::State& state) {
  const fs::path& db = sharedTable();
  const auto size = fs::file_size(db);
  std::uint64_t records = 0;
  for (auto _ : state) {
    TableReader table(hostStorage(), db);
    const int fields = static_cast<int>(table.header().fields.size());
    std::vector<Value> row(fields);
    for (RecordCursor c = table.records(); c.next(); ++records) {
      table.readRecord(c.record(), row);
      benchmark::DoNotOptimize(row.data());
    }
  }
  setCounters(state, records, size * state.iterations());
}

// The records in table order, two of the five fields decoded (a long and a
// date), as a caller that reads only those.
void BM_ScanTwoFields(benchmark::State& state) {
  const fs::path& db = sharedTable();
  const auto size = fs::file_size(db);
  std::uint64_t records = 0;
  for (auto _ : state) {
    TableReader table(hostStorage(), db);
    const int count = *table.fieldIndex("Count"), day = *table.fieldIndex("Day");
    Value first, second;
    for (RecordCursor c = table.records(); c.next(); ++records) {
      table.readValue(c.record(), count, first);
      table.readValue(c.record(), day, second);
      benchmark::DoNotOptimize(first);
      benchmark::DoNotOptimize(second);
    }
  }
  setCounters(state, records, size * state.iterations());
}

// The records in table order, the raw record only.
void BM_ScanRecords(benchmark::State& state) {
  const fs::path& db = sharedTable();
  const auto size = fs::file_size(db);
  std::uint64_t records = 0;
  for (auto _ : state) {
    TableReader table(hostStorage(), db);
    for (RecordCursor c = table.records(); c.next(); ++records) benchmark::DoNotOptimize(c.record().data());
  }
  setCounters(state, records, size * state.iterations());
}

void BM_Append(benchmark::State& state) {
  const fs::path db = scratchFolder() / "APPEND.DB";
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    writeTable(db);
    bytes += fs::file_size(db);
  }
  setCounters(state, static_cast<std::uint64_t>(state.iterations()) * kRecords, bytes);
}

}  // namespace

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PlainReadPerBlock)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ScanRecords)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ScanValues)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ScanTwoFields)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Append)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
