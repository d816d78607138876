// The rows of a date list as users bring them: the standard method row by
// row (each row equal to a single calculation on its own curve and offset,
// ages from F14C and pMC), the columns that pass through in their place, the
// names lists give their columns, and outputs any reader takes whole: JSON
// always valid UTF-8, CSV that a spreadsheet does not run, no torn last row.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "batch/batch_list.h"
#include "batch/list_fixtures.h"
#include "batch/standard_texts.h"
#include "core/measurement.h"
#include "core/standard_calibration.h"
#include "data/curves.h"

namespace kal::batch {
namespace {

using testing::KeptIn;
using testing::kResultColumns;
using testing::Lines;
using testing::SourceOf;
using testing::StoppedSourceOf;

// Pairs what RunBatchList reports with its output split into lines, so a test can check the counts
// and each written row together.
struct ListRun {
  ListOutcome outcome;
  std::vector<std::string> lines;
};

// Runs a list the way the list command would, with one default curve. The method options carry the
// list-wide ΔR, the year style and the format, and the format is copied into BatchOptions for the
// writer. The curve name must be one ResolveCurve knows, because its value() is taken directly.
// jobs sets the number of workers.
ListRun RunStandard(const std::string& input, StandardMethodOptions method_options = {},
                    std::string_view curve = "intcal20", int jobs = 1) {
  RowCurves curves(ResolveCurve(curve, CurveUse::kStandardMethod).value(), std::string(curve),
                   CurveUse::kStandardMethod);
  const auto method = StandardMethod(curves, method_options);
  BatchOptions options;
  options.format = method_options.format;
  options.jobs = jobs;
  std::string output;
  ListRun run;
  // output is read back afterwards, so everything the batch writes through KeptIn has to end up in
  // it.
  run.outcome = RunBatchList(SourceOf(input), KeptIn(output), *method, options);
  run.lines = Lines(output);
  return run;
}

// A CSV field as the batch writes one: quoted when it holds a comma.
std::string Csv(const std::string& text) {
  // Only a comma triggers quoting here, and inner quotes are not doubled. It therefore matches the
  // writer only for texts that hold no quote.
  return text.find(',') == std::string::npos ? text : "\"" + text + "\"";
}

// The result columns `calibrate` gives for one date, as a CSV row's end.
std::string SingleResult(std::string_view curve, Measurement measured, double delta_r = 0,
                         double delta_r_error = 0, YearStyle years = YearStyle::kBcAd) {
  const LoadedCurve loaded = ResolveCurve(curve, CurveUse::kStandardMethod).value();
  StandardResult result;
  // ΔR and its error are folded into the age and error before calibration. With the default zeros
  // there is no offset.
  CalibrateStandard(loaded.annual(),
                    ReservoirCorrected(measured.age, measured.error, delta_r, delta_r_error),
                    result);
  // Every date built here is meant to be found on its curve, so a miss points to a wrong
  // expectation.
  EXPECT_TRUE(result.found);
  // The trailing comma leaves the last field, the row's message, empty, which is how a row that
  // succeeded is written.
  return std::to_string(result.median) + "," + std::to_string(CalBpOfYear(result.median)) + "," +
         Csv(CalendarYearText(result.median, years)) + "," +
         Csv(IntervalsText(result.hpd68, years)) + "," + Csv(IntervalsText(result.hpd95, years)) +
         "," + Csv(CutNote(loaded.annual(), loaded.name(), result)) + ",";
}

TEST(StandardRows, EqualSingleCalculationsOnTheirOwnCurveAndOffset) {
  // Rows e, f and g fail and the other six succeed, so nine rows and the header make ten lines.
  // Row c shows that the curve cell is matched after trimming and ignoring case, but echoed as
  // typed. Row d shows that a missing ΔR error counts as 0.
  const ListRun run = RunStandard(
      "id,age,error,curve,delta_r,delta_r_error\n"
      "a,2500,50,,,\n"
      "b,1500,40,marine20,-150,30\n"
      "c,3000,30, SHCal20 ,,\n"
      "d,2500,50,marine20,-150,\n"
      "e,2500,50,nosuchcurve,,\n"
      "f,2500,50,,x,\n"
      "g,2500,50,,,30\n"
      "h,0,50,,,\n"
      "i,-100,50,,,\n");
  ASSERT_EQ(run.lines.size(), 10u);
  EXPECT_EQ(run.lines[0], "id,age,error,curve,delta_r,delta_r_error," + kResultColumns);
  EXPECT_EQ(run.lines[1], "a,2500,50,,,," + SingleResult("intcal20", {2500, 50}));
  EXPECT_EQ(run.lines[2],
            "b,1500,40,marine20,-150,30," + SingleResult("marine20", {1500, 40}, -150, 30));
  EXPECT_EQ(run.lines[3], "c,3000,30, SHCal20 ,,," + SingleResult("shcal20", {3000, 30}));
  EXPECT_EQ(run.lines[4], "d,2500,50,marine20,-150,," + SingleResult("marine20", {2500, 50}, -150));
  // All seven result fields stay empty, and the message sits in the last field, with its inner
  // quotes doubled by CSV.
  EXPECT_NE(run.lines[5].find(",,,,,,,\"unknown curve \"\"nosuchcurve\"\""), std::string::npos)
      << run.lines[5];
  // A ΔR that does not parse fails the row rather than being read as zero.
  EXPECT_EQ(run.lines[6], "f,2500,50,,x,,,,,,,,\"the \u0394R \"\"x\"\" is not a number\"");
  // An error without a ΔR is refused rather than paired with a zero offset.
  EXPECT_EQ(run.lines[7], "g,2500,50,,,30,,,,,,,the \u0394R error is given without the \u0394R");
  // Ages of 0 and below are measurements like any other where the curve reaches.
  EXPECT_EQ(run.lines[8], "h,0,50,,,," + SingleResult("intcal20", {0, 50}));
  EXPECT_EQ(run.lines[9], "i,-100,50,,,," + SingleResult("intcal20", {-100, 50}));
  // Only e, f and g count as failed, and ages of 0 and -100 are not failures.
  EXPECT_EQ(run.outcome.failed_rows, 3u);
}

TEST(StandardRows, TheListsOffsetServesRowsWithoutTheirOwn) {
  // The list-wide -150 ± 30 fills a row only when both of its offset cells are empty. A row that
  // gives 0 and 0 keeps them and calibrates with no offset.
  const ListRun run = RunStandard("age,error,delta_r,delta_r_error\n1500,40,,\n1500,40,0,0\n",
                                  {.delta_r = -150, .delta_r_error = 30}, "marine20");
  ASSERT_EQ(run.lines.size(), 3u);
  EXPECT_EQ(run.lines[1], "1500,40,,," + SingleResult("marine20", {1500, 40}, -150, 30));
  EXPECT_EQ(run.lines[2], "1500,40,0,0," + SingleResult("marine20", {1500, 40}));
}

// A marine fraction per row mixes the row's curve with its marine curve, the
// reservoir offset then going to the marine part.
TEST(StandardRows, AMarineFractionPerRowMixesTheCurve) {
  const ListRun run = RunStandard(
      "id,age,error,curve,marine_fraction,marine_fraction_error,delta_r,delta_r_error\n"
      "m,3000,30,,0.3,0.05,-150,30\n"
      "n,3000,30,shcal20,0.5,,,\n"
      "z,3000,30,,0,,,\n"
      "x,3000,30,marine20,0.3,,,\n"
      "b,3000,30,,1.5,,,\n");
  ASSERT_EQ(run.lines.size(), 6u);
  // Builds the expected columns for a mixed curve. MixMarine blends the row's curve with the
  // fraction, the fraction error, ΔR and the ΔR error, in the row's column order. The date is then
  // calibrated at 3000 ± 30 unchanged, because the offset lives in the mixed curve. The median
  // year text is not passed through Csv, so it must hold no comma. The note and message fields are
  // both expected empty.
  auto mixed = [](std::string_view curve, const MarineMix& mix) {
    const LoadedCurve loaded =
        MixMarine(ResolveCurve(curve, CurveUse::kStandardMethod).value(), mix).value();
    StandardResult result;
    CalibrateStandard(loaded.annual(), {3000, 30}, result);
    EXPECT_TRUE(result.found);
    return std::to_string(result.median) + "," + std::to_string(CalBpOfYear(result.median)) + "," +
           CalendarYearText(result.median, YearStyle::kBcAd) + "," +
           Csv(IntervalsText(result.hpd68, YearStyle::kBcAd)) + "," +
           Csv(IntervalsText(result.hpd95, YearStyle::kBcAd)) + ",,";
  };
  EXPECT_EQ(run.lines[1],
            "m,3000,30,,0.3,0.05,-150,30," + mixed("intcal20", {0.3, 0.05, -150, 30}));
  // Empty fraction error and offset cells enter the mix as zeros.
  EXPECT_EQ(run.lines[2], "n,3000,30,shcal20,0.5,,,," + mixed("shcal20", {0.5, 0, 0, 0}));
  // No marine share at all is the atmospheric curve itself.
  EXPECT_EQ(run.lines[3], "z,3000,30,,0,,,," + SingleResult("intcal20", {3000, 30}));
  // A fraction on marine20 itself cannot be mixed, so row x fails with all seven result fields
  // empty.
  EXPECT_NE(run.lines[4].find(",,,,,,,"), std::string::npos) << run.lines[4];
  // A fraction of 1.5 is out of range. The bounds run from 0 to 1, and 0 is accepted, as row z
  // shows.
  EXPECT_NE(run.lines[5].find("the marine fraction must lie between 0 and 1"), std::string::npos)
      << run.lines[5];
}

TEST(StandardRows, AgesFromF14cAndPmc) {
  // A pMC of 73.25 ± 0.45 is F14C 0.7325 ± 0.0045 times 100, so rows f and p must both give the
  // date built from F14C.
  const Measurement from_f14c = MeasurementOfF14c(0.7325, 0.0045).value();
  const ListRun run = RunStandard(
      "id,age,error,F14C,F14C_err,pMC,pmc err\n"
      "f,,,0.7325,0.0045,,\n"
      "p,,,,,73.25,0.45\n"
      "a,2500,50,0.7325,0.0045,,\n"
      "c,,,\"0,7325\",0.0045,,\n"
      "z,,,0,0.0045,,\n");
  ASSERT_EQ(run.lines.size(), 6u);
  EXPECT_EQ(run.lines[1], "f,,,0.7325,0.0045,,," + SingleResult("intcal20", from_f14c));
  EXPECT_EQ(run.lines[2], "p,,,,,73.25,0.45," + SingleResult("intcal20", from_f14c));
  // A row with an age takes the age.
  EXPECT_EQ(run.lines[3], "a,2500,50,0.7325,0.0045,,," + SingleResult("intcal20", {2500, 50}));
  // The quoted "0,7325" is refused rather than read as 0.7325.
  EXPECT_NE(run.lines[4].find("has a decimal comma"), std::string::npos) << run.lines[4];
  // F14C must be strictly positive, so 0 fails the row.
  EXPECT_NE(run.lines[5].find("F14C must be above 0"), std::string::npos) << run.lines[5];
}

// Every command takes the same limits: what calibrate refuses, a list does.
TEST(StandardRows, TheLimitsOfEveryCommand) {
  // An error of 0 is refused. Errors above 10000 are refused, and 2000000000 gets the same message
  // as 10001. Ages beyond ±1000000 BP fail. Each failure is written as the echoed cells, six empty
  // result fields, and then the message.
  const ListRun run = RunStandard("age,error\n2500,0\n2500,10001\n2500,2000000000\n2000000,50\n");
  ASSERT_EQ(run.lines.size(), 5u);
  EXPECT_EQ(run.lines[1], "2500,0,,,,,,,the error must be above 0");
  EXPECT_EQ(run.lines[2], "2500,10001,,,,,,,errors above 10000 years are not supported");
  EXPECT_EQ(run.lines[3], "2500,2000000000,,,,,,,errors above 10000 years are not supported");
  EXPECT_EQ(run.lines[4],
            "2000000,50,,,,,,,the age must lie between -1000000 and 1000000 years BP");
}

TEST(StandardRows, YearConventionsAndJsonLists) {
  const ListRun cal_bp = RunStandard("age,error\n2500,50\n", {.years = YearStyle::kCalBp});
  EXPECT_EQ(cal_bp.lines[1],
            "2500,50," + SingleResult("intcal20", {2500, 50}, 0, 0, YearStyle::kCalBp));
  // The cal BP year style is applied to the median text and to every interval, and each interval
  // carries its share.
  EXPECT_NE(cal_bp.lines[1].find(",2579 cal BP,\"2720–2675 cal BP 15.8%,"), std::string::npos)
      << cal_bp.lines[1];

  // The header's Sample, Age and Error become id, age and error in each JSON object.
  const ListRun json =
      RunStandard("Sample,Age,Error\nS1,2500,50\n",
                  {.years = YearStyle::kSigned, .format = BatchFormat::kJsonLines});
  // JSON Lines writes no header line, only one object per row.
  ASSERT_EQ(json.lines.size(), 1u);
  StandardResult result;
  CalibrateStandard(DefaultCurve().annual(), {2500, 50}, result);
  std::string expected = "{\"id\":\"S1\",\"age\":2500,\"error\":50,";
  AppendMedianJson(expected, result.median, YearStyle::kSigned);
  expected += ",\"hpd68\":";
  AppendIntervalsJson(expected, result.hpd68, YearStyle::kSigned);
  expected += ",\"hpd95\":";
  AppendIntervalsJson(expected, result.hpd95, YearStyle::kSigned);
  expected += ",\"note\":\"\",\"error_message\":\"\"}";
  EXPECT_EQ(json.lines[0], expected);
  // Signed years put the median at -629, and 1950 - (-629) gives a median_bp of 2579, the same
  // figure the cal BP row shows.
  EXPECT_NE(expected.find("\"median\":-629,\"median_bp\":2579,\"median_text\":\"-629\""),
            std::string::npos);
}

TEST(StandardRows, TheSameForAnyNumberOfWorkers) {
  // Ages run from 200 to 40199 as 200 + (i·7919 mod 40000), and errors from 20 to 219. For
  // example, i = 1 gives 8119 ± 51 on shcal20. An empty curve cell means the default curve.
  std::string list = "id,age,error,curve\n";
  const char* curves[] = {"", "shcal20", "marine20", "intcal20"};
  for (int i = 0; i < 6000; ++i) {
    list += "r" + std::to_string(i) + "," + std::to_string(200 + (i * 7919) % 40000) + "," +
            std::to_string(20 + (i * 31) % 200) + "," + curves[i % 4] + "\n";
  }
  const ListRun one = RunStandard(list);
  EXPECT_EQ(one.outcome.rows, 6000u);
  // Young ages may fall outside Marine20, so the check is a small bound rather than zero.
  EXPECT_LT(one.outcome.failed_rows, 10u) << "young ages beyond Marine20";
  const ListRun two = RunStandard(list, {}, "intcal20", 2);
  // Two workers must write the same lines in the same order as one.
  EXPECT_TRUE(one.lines == two.lines);
}

// Every column of the list keeps its place and its text; the batch's own
// names its columns as the batch names them, and a name met twice or none
// at all gets one of its own.
TEST(ListColumns, EveryOtherColumnPassesThroughInItsPlace) {
  // The delimiter ";" comes from the header. Lab Code, Age BP and SD are renamed in place to id,
  // age and error. median becomes median_2 because the batch writes a median itself. The nameless
  // sixth column becomes column_6, and the second Notes becomes Notes_2. "a; b" is written
  // unquoted because it holds no comma.
  const ListRun run = RunStandard(
      "Site;Lab Code;Notes;Age BP;median;;SD;Notes\n"
      "Biskupin;Poz-1;\"a; b\";2500;x;;50;second\n"
      "Gda\xC5\x84sk;Poz-2;short;2500\n");
  ASSERT_EQ(run.lines.size(), 3u);
  EXPECT_EQ(run.lines[0], "Site,id,Notes,age,median_2,column_6,error,Notes_2," + kResultColumns);
  EXPECT_EQ(run.lines[1],
            "Biskupin,Poz-1,a; b,2500,x,,50,second," + SingleResult("intcal20", {2500, 50}));
  // The short row gets empty cells for its four missing columns and fails for want of an error.
  EXPECT_EQ(run.lines[2], "Gda\xC5\x84sk,Poz-2,short,2500,,,,,,,,,,,the row has no error field");
}

TEST(ListColumns, NamesAsPeopleGiveThem) {
  const struct {
    const char* header;
    std::size_t id, age, error;
  } cases[] = {
      {"LabID,Age BP,Error", 0, 1, 2},       {"Lab Code;14C_age;SD", 0, 1, 2},
      {"lab_no,CRA,sigma", 0, 1, 2},         {"sample_id,age_bp,\xC2\xB1", 0, 1, 2},
      {"x,labnr,c14age,err", 1, 2, 3},       {"LAB-NR,14C age (BP),age,STD", 0, 2, 3},
      {"Sample Name,BP,Age Error", 0, 1, 2}, {"Site,BP,Age Error", 3, 1, 2},
  };
  // An id position at or past the header's end means no id column is expected, as with
  // "Site,BP,Age Error". In "LAB-NR,14C age (BP),age,STD", the column named exactly age wins.
  for (const auto& c : cases) {
    CsvReader reader(SourceOf(std::string(c.header) + "\n"));
    CsvRecord record;
    ASSERT_TRUE(reader.Next(record));
    // FindColumns works from the names alone, because its second argument is empty. Its error()
    // text explains a role it could not place.
    const auto columns = FindColumns(record, {});
    ASSERT_TRUE(columns) << c.header << ": " << columns.error();
    if (c.id < record.size()) {
      EXPECT_EQ((*columns)[ColumnRole::kId], c.id) << c.header;
    } else {
      EXPECT_FALSE((*columns)[ColumnRole::kId]) << c.header;
    }
    EXPECT_EQ((*columns)[ColumnRole::kAge], c.age) << c.header;
    EXPECT_EQ((*columns)[ColumnRole::kError], c.error) << c.header;
  }
}

TEST(ListColumns, AMeasurementNeedsItsError) {
  // None of these headers has an error for its measurement. A plain error column goes with an age,
  // so pmc with only error still lacks its own, and "id,notes" has no measurement at all. Each run
  // ends at the header.
  for (const char* header : {"id,age\n", "f14c\n", "id,pmc,error\n", "id,notes\n"}) {
    const ListRun run = RunStandard(header);
    EXPECT_EQ(run.outcome.end, ListEnd::kNoColumn) << header;
    EXPECT_NE(run.outcome.message.find("the header has no"), std::string::npos)
        << run.outcome.message;
  }
  // f14c with f14c_sd is complete, so the run ends by reading every row, even though there are
  // none.
  EXPECT_EQ(RunStandard("id,f14c,f14c_sd\n").outcome.end, ListEnd::kEveryRow);
}

// A spreadsheet runs a cell that starts with =, +, - or @; numbers are left
// as they are, anything else gets a "'" in front, in CSV only.
TEST(RowWriter, FieldsASpreadsheetWouldRunAreDefused) {
  // A leading "-" is defused only when the field is not a number: -5 and -1.5e-3 stay as they are,
  // and -cmd gets the prefix. 1e3 shows that exponents count as numbers. Each prefixed field is
  // also quoted.
  const std::string list =
      "id,age,error\n=1+1,2500,50\n+49 22 123,2500,50\n-5,2500,50\n-cmd,2500,50\n"
      "@SUM(A1),2500,50\n\"=HYPERLINK(\"\"x\"\")\",2500,50\n1e3,2500,50\n-1.5e-3,2500,50\n";
  const ListRun csv = RunStandard(list);
  ASSERT_EQ(csv.lines.size(), 9u);
  const char* ids[] = {"\"'=1+1\"", "\"'+49 22 123\"", "-5",
                       "\"'-cmd\"", "\"'@SUM(A1)\"",   "\"'=HYPERLINK(\"\"x\"\")\"",
                       "1e3",       "-1.5e-3"};
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(csv.lines[i + 1].substr(0, csv.lines[i + 1].find(",2500,50,")), ids[i]);
  }
  const ListRun json = RunStandard(list, {.format = BatchFormat::kJsonLines});
  // JSON keeps =1+1 unchanged.
  EXPECT_EQ(json.lines[0].substr(0, 15), "{\"id\":\"=1+1\",\"a");
}

TEST(JsonString, AlwaysValidUtf8) {
  const struct {
    std::string text;
    std::string json;
  } cases[] = {
      {"Poz-1", "\"Poz-1\""},
      {"\xC5\x81\xC3\xB3\x64\xC5\xBA", "\"\xC5\x81\xC3\xB3\x64\xC5\xBA\""},  // Łódź in UTF-8
      {"\xA3\xF3\x64\xBC", "\"\xEF\xBF\xBD\xEF\xBF\xBD\x64\xEF\xBF\xBD\""},  // and in Latin-2
      {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},                          // overlong "/"
      {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},          // a surrogate
      {"\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // > U+10FFFF
      {"a\xE2\x82", "\"a\xEF\xBF\xBD\xEF\xBF\xBD\""},  // a cut sequence
      {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},
      {"q\"b\\\x01", "\"q\\\"b\\\\\\u0001\""},
  };
  for (const auto& c : cases) EXPECT_EQ(JsonString(c.text), c.json) << c.text;
}

// A list asked to stop ends with the rows it had read, each whole.
TEST(RunBatchList, AStoppedListEndsWithWholeRows) {
  std::string list = "age,error\n";
  for (int i = 0; i < 20000; ++i) list += std::to_string(1000 + i) + ",40\n";
  for (int jobs : {1, 2}) {
    // Halfway plus three bytes lands inside a row, since every row is longer than three bytes.
    const std::size_t cut = list.size() / 2 + 3;  // inside a row
    RowCurves curves(DefaultCurve(), "intcal20", CurveUse::kWindowMethod);
    const auto method = WindowMethod(curves);
    BatchOptions options;
    options.jobs = jobs;
    std::string output;
    const ListOutcome outcome =
        RunBatchList(StoppedSourceOf(list, cut), KeptIn(output), *method, options);
    EXPECT_EQ(outcome.end, ListEnd::kStopped);
    const std::vector<std::string> lines = Lines(output);
    // The lines of the cut text include the header and the partial row, so both are subtracted to
    // count the whole rows read.
    const std::size_t whole_rows = Lines(list.substr(0, cut)).size() - 2;  // header, cut row
    EXPECT_EQ(outcome.rows, whole_rows);
    // The output holds the header plus one line per whole row, and it ends with a line end.
    ASSERT_EQ(lines.size(), whole_rows + 1);
    EXPECT_EQ(output.back(), '\n');
    // The ages ascend from 1000, so the last whole row's age is 1000 + whole_rows - 1.
    const std::string last = std::to_string(1000 + whole_rows - 1) + ",40,";
    EXPECT_EQ(lines.back().substr(0, last.size()), last);
    EXPECT_EQ(lines.back().back(), ',') << "a whole row, without a message";
  }
  // Stopped before the header was whole: said as a stop, not as an empty list.
  RowCurves curves(DefaultCurve(), "intcal20", CurveUse::kWindowMethod);
  const auto method = WindowMethod(curves);
  // The source gives "age,er" and then reports a stop, so the header line never finishes. The sink
  // accepts every write.
  const ListOutcome early = RunBatchList(
      [](char* buffer, std::size_t) -> std::ptrdiff_t {
        // The static flag persists between calls to this lambda, so the second call returns
        // kSourceStopped.
        static bool given = false;
        if (given) return kSourceStopped;
        given = true;
        std::memcpy(buffer, "age,er", 6);
        return 6;
      },
      [](std::string_view) { return true; }, *method, {});
  EXPECT_EQ(early.end, ListEnd::kStopped);
  EXPECT_EQ(early.message, "stopped before the header line was read");
}

}  // namespace
}  // namespace kal::batch
