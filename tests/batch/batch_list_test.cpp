/*
 * Tests the batch list runner from start to end: finding columns from a header, one message per
 * bad row, rows the CSV reader could not take whole, CSV and JSON Lines output, failed reads and
 * writes, and a custom consumer on the date list runner. Each run reads a string, writes into
 * run.output and calibrates with the window method on the default curve. Each good row is checked
 * against SingleCalculation, which calibrates the same age and error directly. Output must not
 * change with the number of jobs or with the weight-table budget.
 */
#include "batch/batch_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "batch/list_fixtures.h"
#include "core/calibration.h"
#include "data/curves.h"

namespace kal::batch {
namespace {

using testing::KeptIn;
using testing::Lines;
using testing::SourceOf;

// Loaded once and shared by every test, so the curve is not read again for each run.
const LoadedCurve& Curve() {
  static const LoadedCurve curve = DefaultCurve();
  return curve;
}

struct ListRun {
  ListOutcome outcome;
  std::string output;
};

// The default budget is 64 << 20 = 67108864 bytes and goes to WindowMethod. A budget of 1 forces
// it to keep one table at a time.
ListRun RunList(const std::string& input, BatchOptions options = {},
                std::size_t budget = std::size_t{64} << 20) {
  ListRun run;
  // The curve's name here is what the messages below quote as IntCal20.
  RowCurves curves(Curve(), "intcal20", CurveUse::kWindowMethod);
  const auto method = WindowMethod(curves, budget);
  run.outcome = RunBatchList(SourceOf(input), KeptIn(run.output), *method, options);
  return run;
}

// The output row a single calculation gives, as the batch writes it.
std::string SingleCalculation(int32_t age, int32_t error) {
  // The batch calibrates a row's error plus 5 as the sigma, so the expected row must do the same:
  // error 50 is calculated with 55, as in the JSON test.
  CalibrationState state = CalibrationStateFor(Curve().table(), age, error + 5);
  const CalibrationResult result = Calibrate(state);
  // The fields are age, error, both range ends, lower, upper and text, followed by an empty
  // error_message field. The caller adds the id in front when the list has an id column.
  return std::to_string(age) + "," + std::to_string(error) + "," +
         std::to_string(state.RangeFirst) + "," + std::to_string(state.RangeLast) + "," +
         std::to_string(result.lower) + "," + std::to_string(result.upper) + "," + result.text +
         ",";
}

// A list of the kind laboratories keep: mostly small errors, some large.
std::string RandomList(int rows, unsigned seed) {
  // A fixed seed makes each list the same on every run, so failures can be repeated.
  std::mt19937 random(seed);
  std::uniform_int_distribution<int32_t> ages(100, 44000);  // all within the curve
  std::uniform_int_distribution<int32_t> small(10, 120);
  std::uniform_int_distribution<int32_t> large(121, 2000);
  std::string list = "age,error\n";
  for (int i = 0; i < rows; ++i) {
    // About one row in ten gets an error from 121 to 2000; the others get one from 10 to 120.
    const int32_t error = random() % 10 == 0 ? large(random) : small(random);
    list += std::to_string(ages(random)) + "," + std::to_string(error) + "\n";
  }
  return list;
}

TEST(FindColumns, ByTheUsualNamesOrTheGivenOnes) {
  const struct {
    const char* header;
    std::optional<std::string> age, error, id;
    std::size_t age_at, error_at;
    std::optional<std::size_t> id_at;
    // In the failure cases the index fields are not read; only the message fragment is checked.
    const char* problem;  // a part of the message, or nullptr
  } cases[] = {
      {"id,age,error", {}, {}, {}, 1, 2, 0, nullptr},
      {"LabNr;CRA;Sigma", {}, {}, {}, 1, 2, 0, nullptr},
      {"Sample\t14C Age\tSD\tnotes", {}, {}, {}, 1, 2, 0, nullptr},
      {"c14_age,lab_id,c14_sd", {}, {}, {}, 0, 2, 1, nullptr},
      {"bp,err", {}, {}, {}, 0, 1, std::nullopt, nullptr},
      {"name,age,foo", {}, {}, {}, 0, 0, {}, "no error column"},
      {"x,error", {}, {}, {}, 0, 0, {}, "no age column"},
      {"x,y,z", "Y", "x", "z", 1, 0, 2, nullptr},
      {"age,error", "wiek", {}, {}, 0, 0, {}, "no column named \"wiek\""},
      {"age,error", {}, {}, "code", 0, 0, {}, "no column named \"code\""},
  };
  // Each case reads only its header record, through a fresh reader.
  for (const auto& c : cases) {
    CsvReader reader(SourceOf(c.header));
    CsvRecord header;
    ASSERT_TRUE(reader.Next(header));
    BatchOptions options;
    options.age_column = c.age;
    options.error_column = c.error;
    options.id_column = c.id;
    // Given names win over the usual ones. In the "x,y,z" case, the given "Y" finds column 1, so
    // names match regardless of case.
    const auto columns = FindColumns(header, options);
    if (c.problem != nullptr) {
      ASSERT_FALSE(columns) << c.header;
      EXPECT_NE(columns.error().find(c.problem), std::string::npos) << columns.error();
      continue;
    }
    ASSERT_TRUE(columns) << c.header << ": " << columns.error();
    EXPECT_EQ((*columns)[ColumnRole::kAge], c.age_at) << c.header;
    EXPECT_EQ((*columns)[ColumnRole::kError], c.error_at) << c.header;
    EXPECT_EQ((*columns)[ColumnRole::kId], c.id_at) << c.header;
  }
}

// Twelve data rows with ';' as the delimiter. Only A-1 and the last row calibrate, which gives 10
// failed rows.
TEST(RunBatchList, EachBadRowGetsItsOwnMessage) {
  const ListRun run = RunList(
      "LabNr;Age;Error\n"
      "A-1;2500;50\n"
      "A-2;abc;50\n"
      "A-3;2500;5x\n"
      "A-4;0;50\n"
      "A-5;-20;50\n"
      "A-6;2500;-5\n"
      "A-7;2500;10001\n"
      "A-8;2147483647;50\n"
      "A-9;60000;10\n"
      "A-10;10;10\n"
      "A-11;2500\n"
      "\"A;12\";\" 0x9C4\";$32\n");
  EXPECT_EQ(run.outcome.end, ListEnd::kSomeRowsFailed);
  EXPECT_EQ(run.outcome.rows, 12u);
  EXPECT_EQ(run.outcome.failed_rows, 10u);
  const std::vector<std::string> lines = Lines(run.output);
  // One header line plus one line per row. A failed row keeps its input fields, leaves the five
  // result fields and text empty, and ends with the message.
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[0], "id,age,error,range_first,range_last,lower,upper,text,error_message");
  EXPECT_EQ(lines[1], "A-1," + SingleCalculation(2500, 50));
  // Messages that quote the row's text are quoted themselves.
  EXPECT_EQ(lines[2], "A-2,abc,50,,,,,,\"the age \"\"abc\"\" is not an integer\"");
  EXPECT_EQ(lines[3], "A-3,2500,5x,,,,,,\"the error \"\"5x\"\" is not an integer\"");
  EXPECT_EQ(lines[4], "A-4,0,50,,,,,,the age must be above 0");
  EXPECT_EQ(lines[5], "A-5,-20,50,,,,,,the age must be above 0");
  EXPECT_EQ(lines[6], "A-6,2500,-5,,,,,,the error must be above -5");
  EXPECT_EQ(lines[7], "A-7,2500,10001,,,,,,errors above 10000 years are not supported");
  EXPECT_NE(lines[8].find("the age is too large for the error"), std::string::npos);
  EXPECT_NE(lines[9].find(
                "60000,10,,,,,,the age 60000 BP is older than IntCal20 reaches (about 50190 BP)"),
            std::string::npos);
  EXPECT_NE(
      lines[10].find("10,10,,,,,,the age 10 BP is younger than IntCal20 reaches (about 100 BP)"),
      std::string::npos);
  EXPECT_EQ(lines[11], "A-11,2500,,,,,,,the row has no error field");
  // Quoted id with the delimiter, hexadecimal and blanks read as the window reads them.
  EXPECT_EQ(lines[12], "A;12," + SingleCalculation(2500, 50));
}

TEST(RunBatchList, RowsTheReaderCouldNotTakeWhole) {
  // Exactly kMaxRecordBytes digits, so with ",50" the record is over the limit that the message
  // gives as 1048576 bytes.
  const std::string huge(CsvReader::kMaxRecordBytes, '7');
  const ListRun run = RunList("age,error\n" + huge + ",50\n2500,50\n2500,50,x\n\"2500,50\n");
  const std::vector<std::string> lines = Lines(run.output);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_NE(lines[1].find("the row is longer than 1048576 bytes"), std::string::npos);
  EXPECT_EQ(lines[2], SingleCalculation(2500, 50));
  EXPECT_EQ(lines[3],
            "2500,50,,,,,,the row has more fields than the header names (3 instead of 2): is a "
            "delimiter unquoted in a field?");
  EXPECT_EQ(lines[4], "\"2500,50\",,,,,,,line 5: a quoted field that opens here never closes");
  EXPECT_EQ(run.outcome.failed_rows, 3u);
}

// One stray quote costs its own row: the rows after it are read again from
// the line after the quote's, and calibrate.
TEST(RunBatchList, AStrayQuoteCostsOneRow) {
  std::string list = "id,age,error\nA,2500,40\n\"B,3000,40\n";
  for (int i = 0; i < 50; ++i) list += "C" + std::to_string(i) + ",3000,40\n";
  const ListRun run = RunList(list);
  const std::vector<std::string> lines = Lines(run.output);
  ASSERT_EQ(lines.size(), 53u);
  EXPECT_EQ(lines[2], "\"B,3000,40\",,,,,,,,line 3: a quoted field that opens here never closes");
  EXPECT_EQ(lines[52], "C49," + SingleCalculation(3000, 40));
  EXPECT_EQ(run.outcome.rows, 52u);
  EXPECT_EQ(run.outcome.failed_rows, 1u);
}

TEST(RunBatchList, JsonLines) {
  BatchOptions options;
  options.format = BatchFormat::kJsonLines;
  // The quote in S"1 is not at the start of a field, so it is kept as text and written in JSON as
  // \". The non-integer age is written as the string "x", and the missing results as null.
  const ListRun run = RunList("sample,bp,sd\nS\"1,2500,50\nS2,x,50\n", options);
  const std::vector<std::string> lines = Lines(run.output);
  ASSERT_EQ(lines.size(), 2u);
  CalibrationState state = CalibrationStateFor(Curve().table(), 2500, 55);
  const CalibrationResult result = Calibrate(state);
  EXPECT_EQ(lines[0], "{\"id\":\"S\\\"1\",\"age\":2500,\"error\":50,\"range_first\":" +
                          std::to_string(state.RangeFirst) +
                          ",\"range_last\":" + std::to_string(state.RangeLast) +
                          ",\"lower\":" + std::to_string(result.lower) +
                          ",\"upper\":" + std::to_string(result.upper) + ",\"text\":\"" +
                          result.text + "\",\"error_message\":\"\"}");
  EXPECT_EQ(lines[1],
            "{\"id\":\"S2\",\"age\":\"x\",\"error\":50,\"range_first\":null,\"range_last\":null,"
            "\"lower\":null,\"upper\":null,\"text\":null,"
            "\"error_message\":\"the age \\\"x\\\" is not an integer\"}");
}

TEST(RunBatchList, CsvOutputQuotesWhatNeedsIt) {
  const ListRun run = RunList("id,age,error\n\"a \"\"b\"\", c\",2500,50\n\"x\ny\",1,\n");
  const std::vector<std::string> lines = Lines(run.output);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], "\"a \"\"b\"\", c\"," + SingleCalculation(2500, 50));
  EXPECT_EQ(lines[2], "\"x");
  EXPECT_EQ(lines[3], "y\",1,,,,,,,the error field is empty");
}

// Every row equals a single calculation, whatever the number of workers and
// however few weight tables the calculator may keep.
TEST(RunBatchList, RowsEqualSingleCalculationsInInputOrder) {
  // 9000 rows are more than two blocks of 4096, so the ordering across blocks is tested.
  const std::string list = RandomList(9000, 7);  // more than two blocks
  const ListRun one = RunList(list);
  ASSERT_EQ(one.outcome.end, ListEnd::kEveryRow) << one.outcome.message;
  const std::vector<std::string> in = Lines(list);
  const std::vector<std::string> out = Lines(one.output);
  ASSERT_EQ(out.size(), in.size());
  // Every 37th row is compared with a direct calculation. The runs with more jobs and with a
  // budget of 1 are then compared with this output as a whole.
  for (std::size_t i = 1; i < in.size(); i += 37) {
    const std::size_t comma = in[i].find(',');
    const int32_t age = std::stoi(in[i].substr(0, comma));
    const int32_t error = std::stoi(in[i].substr(comma + 1));
    ASSERT_EQ(out[i], SingleCalculation(age, error)) << "row " << i;
  }
  for (int jobs : {2, 3}) {
    BatchOptions options;
    options.jobs = jobs;
    const ListRun many = RunList(list, options);
    EXPECT_EQ(many.outcome.end, ListEnd::kEveryRow);
    EXPECT_EQ(many.outcome.rows, 9000u);
    EXPECT_TRUE(many.output == one.output) << "jobs " << jobs;
  }
  const ListRun evicting = RunList(list, {}, 1);  // one table at a time
  EXPECT_TRUE(evicting.output == one.output);
}

TEST(RunBatchList, StatusOfWholeLists) {
  // Input that is empty or holds only blank lines has no header.
  EXPECT_EQ(RunList("").outcome.end, ListEnd::kNoHeader);
  EXPECT_EQ(RunList("\n\n").outcome.end, ListEnd::kNoHeader);
  const ListRun no_age = RunList("id,error\n1,50\n");
  EXPECT_EQ(no_age.outcome.end, ListEnd::kNoColumn);
  // When a column is missing, nothing is written, not even the header line.
  EXPECT_EQ(no_age.output, "");
  const ListRun header_only = RunList("age,error\n");
  EXPECT_EQ(header_only.outcome.end, ListEnd::kEveryRow);
  // A list with only a header still gets the output header. That header has no id column because
  // the input has none.
  EXPECT_EQ(header_only.output,
            "age,error,range_first,range_last,lower,upper,text,error_message\n");
  EXPECT_EQ(RunList("age,error\r\n2500,50\r\n").outcome.end, ListEnd::kEveryRow);
}

TEST(RunBatchList, FailedReadsAndWritesAreReported) {
  for (int jobs : {1, 2}) {
    BatchOptions options;
    options.jobs = jobs;
    RowCurves curves(Curve(), "intcal20", CurveUse::kWindowMethod);
    const auto method = WindowMethod(curves);
    const std::string list = RandomList(20000, 3);

    // Reads fail with -1 once more than half the list has been handed out. Each read is limited by
    // the capacity, so several reads succeed first.
    std::size_t at = 0;
    const ByteSource failing_source = [&](char* buffer, std::size_t capacity) -> std::ptrdiff_t {
      if (at > list.size() / 2) return -1;
      const std::size_t n = std::min(capacity, list.size() - at);
      std::memcpy(buffer, list.data() + at, n);
      at += n;
      return static_cast<std::ptrdiff_t>(n);
    };
    const ByteSink ignoring = [](std::string_view) { return true; };
    const ListOutcome read = RunBatchList(failing_source, ignoring, *method, options);
    EXPECT_EQ(read.end, ListEnd::kReadFailed);
    EXPECT_NE(read.message.find("reading the input failed"), std::string::npos);

    int writes = 0;
    // The first two writes succeed and the third fails.
    const ByteSink failing_sink = [&](std::string_view) { return ++writes < 3; };
    const ListOutcome write = RunBatchList(SourceOf(list), failing_sink, *method, options);
    EXPECT_EQ(write.end, ListEnd::kOutputFailed);
    EXPECT_EQ(write.message, "writing the output failed");
  }
}

// A command other than the batch on the same list runner: each block
// becomes its rows' ages (-1 for a row without a date), collected in order.
class AgeCollector final : public ListConsumer<std::vector<int32_t>> {
 public:
  // has_id starts as true, so the test's EXPECT_FALSE shows that Start ran and found no id column.
  bool Start(const ListColumns& list_columns) override {
    columns = list_columns;
    has_id = columns[ColumnRole::kId].has_value();
    return true;
  }
  std::unique_ptr<BlockWorker<std::vector<int32_t>>> NewWorker() override {
    class Worker final : public BlockWorker<std::vector<int32_t>> {
     public:
      explicit Worker(const ListColumns& columns) : columns_(columns) {}
      // The ages vector is reused between blocks, so it is cleared first. The return value counts
      // the block's failed rows.
      uint64_t Work(const DateBlock& block, std::vector<int32_t>& ages) override {
        ages.clear();
        uint64_t failed = 0;
        for (std::size_t i = 0; i < block.size(); ++i) {
          const RowDate date = ReadDate(block[i], columns_);
          failed += !date.problem.empty();
          // A row with no problem has an age, so dereferencing is only done in that case.
          ages.push_back(date.problem.empty() ? *date.age : -1);
        }
        return failed;
      }

     private:
      // This is a reference to the collector's columns, so the collector must outlive every worker
      // it creates.
      const ListColumns& columns_;
    };
    return std::make_unique<Worker>(columns);
  }
  // Returning false tells the runner to stop. With stop_after at 1, that happens after the first
  // block.
  bool Deliver(std::vector<int32_t>& ages) override {
    all.insert(all.end(), ages.begin(), ages.end());
    return all.size() < stop_after;
  }

  ListColumns columns;
  bool has_id = true;
  std::vector<int32_t> all;
  std::size_t stop_after = SIZE_MAX;
};

TEST(RunDateList, AnyConsumerTakesTheBlocksInInputOrder) {
  std::string list = RandomList(10000, 11);
  // Two failing rows are added: one whose age is not an integer and one with an empty error.
  list += "x,50\n5,\n";
  std::vector<int32_t> expected;
  for (const std::string& line : Lines(list)) {
    if (line == "age,error") continue;
    expected.push_back(line == "x,50" || line == "5," ? -1 : std::stoi(line));
  }
  for (int jobs : {1, 2, 3}) {
    ListOptions options;
    options.jobs = jobs;
    AgeCollector collector;
    const ListOutcome outcome = RunDateList(SourceOf(list), options, collector);
    EXPECT_FALSE(collector.has_id);
    EXPECT_EQ(outcome.end, ListEnd::kSomeRowsFailed) << "jobs " << jobs;
    EXPECT_EQ(outcome.rows, 10002u);
    EXPECT_EQ(outcome.failed_rows, 2u);
    EXPECT_TRUE(collector.all == expected) << "jobs " << jobs;

    // A consumer that stops is not handed any later block.
    AgeCollector stopping;
    stopping.stop_after = 1;
    const ListOutcome stopped = RunDateList(SourceOf(list), options, stopping);
    EXPECT_EQ(stopped.end, ListEnd::kOutputFailed);
    // A stopped consumer ends the run as kOutputFailed, after exactly one block of 4096 rows has
    // been delivered.
    EXPECT_EQ(stopping.all.size(), 4096u) << "one block";
  }
}

}  // namespace
}  // namespace kal::batch
