/*
 * Reads delimited text with CsvReader. The reader pulls text from a source callback in chunks and
 * returns one record per Next call. It picks the delimiter from the header, skips a byte order
 * mark and blank lines, and records the line of the list where each record starts. Every case is
 * read at several chunk sizes, down to one byte, so the results must not depend on where a chunk
 * ends. Further cases cover quotes left open, records over kMaxRecordBytes, sources that stop or
 * fail part-way, and SameColumnName's loose comparison of column names.
 */
#include "batch/csv_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "batch/list_fixtures.h"

namespace kal::batch {
namespace {

using Records = std::vector<std::vector<std::string>>;

using testing::SourceOf;
using testing::StoppedSourceOf;

// The same record object is passed to every Next call, so its fields are copied out before the
// next read.
Records ReadAll(CsvReader& reader) {
  Records records;
  CsvRecord record;
  while (reader.Next(record)) {
    records.emplace_back();
    for (std::size_t i = 0; i < record.size(); ++i) records.back().emplace_back(record[i]);
  }
  return records;
}

TEST(CsvReader, ReadsListsAsPeopleExchangeThem) {
  const struct {
    const char* what;
    std::string text;
    char delimiter;
    Records records;
  } cases[] = {
      {"commas, LF", "age,error\n2500,50\n", ',', {{"age", "error"}, {"2500", "50"}}},
      {"semicolons, CR LF", "age;error\r\n2500;50\r\n", ';', {{"age", "error"}, {"2500", "50"}}},
      {"tabs, no final line end", "age\terror\n1\t2", '\t', {{"age", "error"}, {"1", "2"}}},
      {"byte order mark",
       "\xEF\xBB\xBF"
       "age,error\n1,2\n",
       ',',
       {{"age", "error"}, {"1", "2"}}},
      {"lone CR line ends", "age,error\r1,2\r", ',', {{"age", "error"}, {"1", "2"}}},
      {"blank lines skipped",
       "\n\r\nage,error\n\n1,2\r\n\r\n3,4\n\n",
       ',',
       {{"age", "error"}, {"1", "2"}, {"3", "4"}}},
      {"empty fields", "a,b,c\n,,\n", ',', {{"a", "b", "c"}, {"", "", ""}}},
      {"quoted delimiter, doubled quote, line breaks",
       "id,age\n\"a,b\",1\n\"say \"\"hi\"\"\",2\n\"two\r\nlines\",3\n\"\",4\n",
       ',',
       {{"id", "age"}, {"a,b", "1"}, {"say \"hi\"", "2"}, {"two\r\nlines", "3"}, {"", "4"}}},
      {"the header's delimiter wins over one inside quotes",
       "\"a,b,c\";age;error\n\"x,y\";1;2\n",
       ';',
       {{"a,b,c", "age", "error"}, {"x,y", "1", "2"}}},
      {"a tie goes to the comma", "a;b,c\n1;2,3\n", ',', {{"a;b", "c"}, {"1;2", "3"}}},
      {"stray quotes kept as they stand",
       "a,b\nx\"y,\"ab\"c\n",
       ',',
       {{"a", "b"}, {"x\"y", "abc"}}},
      {"UTF-8 passes through",
       "nazwa,wiek\n\xC5\x81\xC3\xB3"
       "d\xC5\xBA,1\n",
       ',',
       {{"nazwa", "wiek"},
        {"\xC5\x81\xC3\xB3"
         "d\xC5\xBA",
         "1"}}},
  };
  for (const auto& c : cases) {
    for (std::size_t step :
         {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{1} << 16}) {
      CsvReader reader(SourceOf(c.text, step));
      EXPECT_EQ(ReadAll(reader), c.records) << c.what << ", step " << step;
      // The delimiter is counted in the header alone, outside quotes. On "a;b,c" there is one of
      // each, and the tie goes to the comma.
      EXPECT_EQ(reader.delimiter(), c.delimiter) << c.what;
      EXPECT_FALSE(reader.failed()) << c.what;
    }
  }
}

// A quoted field may hold line ends, but one that reaches the end of the
// input is a stray quote: its record ends at the line where the quote opened,
// and the lines after it are read again as records of their own.
TEST(CsvReader, AStrayQuoteCostsOneRecord) {
  const struct {
    const char* what;
    std::string text;
    Records records;
    std::vector<uint64_t> lines;        // where each record starts
    std::vector<uint64_t> quote_lines;  // where its unclosed quote opened, or 0
  } cases[] = {
      {"at the last line", "a,b\n\"open,1\n", {{"a", "b"}, {"open,1"}}, {1, 2}, {0, 2}},
      {"without a line end", "a,b\nx,\"open", {{"a", "b"}, {"x", "open"}}, {1, 2}, {0, 2}},
      {"with rows after it",
       "a,b\nA,1\nB,\"2,3\nC,4\r\nD,5\n",
       {{"a", "b"}, {"A", "1"}, {"B", "2,3"}, {"C", "4"}, {"D", "5"}},
       {1, 2, 3, 4, 5},
       {0, 0, 3, 0, 0}},
      {"after a field that runs over lines and closes",
       "a,b\n\"x\r\ny\",1\n\"z,2\n3,4\n",
       {{"a", "b"}, {"x\r\ny", "1"}, {"z,2"}, {"3", "4"}},
       {1, 2, 4, 5},
       {0, 0, 4, 0}},
      {"CR line ends", "a\r\"b\rc\r", {{"a"}, {"b"}, {"c"}}, {1, 2, 3}, {0, 2, 0}},
      {"blank lines counted", "a\n\n\n\"b\n\nc\n", {{"a"}, {"b"}, {"c"}}, {1, 4, 6}, {0, 4, 0}},
  };
  for (const auto& c : cases) {
    for (std::size_t step : {std::size_t{1}, std::size_t{3}, std::size_t{1} << 16}) {
      CsvReader reader(SourceOf(c.text, step));
      CsvRecord record;
      Records records;
      std::vector<uint64_t> lines, quote_lines;
      while (reader.Next(record)) {
        records.emplace_back();
        for (std::size_t i = 0; i < record.size(); ++i) records.back().emplace_back(record[i]);
        lines.push_back(record.line());
        quote_lines.push_back(record.quote_line());
        // unterminated holds exactly when a quote line was recorded. Each such quote in these
        // cases ran to the end of the input.
        EXPECT_EQ(record.unterminated(), record.quote_line() != 0);
        if (record.unterminated()) {
          EXPECT_TRUE(record.quote_reached_end()) << c.what;
        }
      }
      EXPECT_EQ(records, c.records) << c.what << ", step " << step;
      EXPECT_EQ(lines, c.lines) << c.what << ", step " << step;
      EXPECT_EQ(quote_lines, c.quote_lines) << c.what << ", step " << step;
    }
  }
  EXPECT_EQ(QuoteProblem(3, true), "line 3: a quoted field that opens here never closes");
}

// A quote left open in a long list gives up after kMaxRecordBytes, not at the
// end of the list, and costs that one row.
TEST(CsvReader, AStrayQuoteGivesUpAtTheRecordLimit) {
  std::string text = "id,age,error\nA,2500,40\n\"B,3000,40\n";
  const int rows = 100000;  // well beyond kMaxRecordBytes
  for (int i = 0; i < rows; ++i) text += "C" + std::to_string(i) + ",3000,40\n";
  // A step of 7 bytes keeps chunk ends out of step with row ends.
  for (std::size_t step : {std::size_t{7}, std::size_t{1} << 16}) {
    CsvReader reader(SourceOf(text, step));
    CsvRecord record;
    ASSERT_TRUE(reader.Next(record));
    ASSERT_TRUE(reader.Next(record));
    ASSERT_TRUE(reader.Next(record));
    EXPECT_EQ(record.quote_line(), 3u);
    // The byte limit closed this record, not the end of the input.
    EXPECT_FALSE(record.quote_reached_end());
    EXPECT_EQ(record[0], "B,3000,40");
    int read = 0;
    while (reader.Next(record)) {
      ASSERT_FALSE(record.unterminated());
      ASSERT_EQ(record[0], "C" + std::to_string(read)) << "step " << step;
      ASSERT_EQ(record.line(), static_cast<uint64_t>(4 + read));
      ++read;
    }
    EXPECT_EQ(read, rows);
  }
}

// A source stopped part-way: the records the input ended whole are given,
// the one it cut is not.
TEST(CsvReader, AStoppedSourceGivesOnlyWholeRecords) {
  const std::string text = "age,error\n2500,50\n2600,5";
  // The header and the first row end at byte 18, and the whole text is 24 bytes, so the cuts are
  // at 24, 23, 19 and 20. Even at 24, the unended "2600,5" is not given, because a stopped source
  // might have gone on.
  for (std::size_t cut : {text.size(), text.size() - 1, std::size_t{19}, std::size_t{20}}) {
    CsvReader reader(StoppedSourceOf(text, cut));
    EXPECT_EQ(ReadAll(reader), (Records{{"age", "error"}, {"2500", "50"}})) << cut;
    EXPECT_TRUE(reader.stopped());
    EXPECT_FALSE(reader.failed());
  }
}

TEST(CsvReader, KeepsOnlyPartOfAnOverlongRecordAndGoesOn) {
  // The overlong field is cut to at most kMaxRecordBytes and the record is flagged too_long. The
  // next record starts clean and keeps both of its fields.
  const std::string huge(CsvReader::kMaxRecordBytes + 10, 'x');
  CsvReader reader(SourceOf("a,b\n" + huge + ",1\n2,3\n", 1 << 16));
  CsvRecord record;
  ASSERT_TRUE(reader.Next(record));
  ASSERT_TRUE(reader.Next(record));
  EXPECT_TRUE(record.too_long());
  EXPECT_LE(record[0].size(), CsvReader::kMaxRecordBytes);
  ASSERT_TRUE(reader.Next(record));
  EXPECT_FALSE(record.too_long());
  ASSERT_EQ(record.size(), 2u);
  EXPECT_EQ(record[0], "2");
  EXPECT_EQ(record[1], "3");
}

TEST(CsvReader, ReportsAFailedRead) {
  int calls = 0;
  // The source gives 16 bytes, ending in the partial row "3,", and then returns -1. The reader
  // reports failed and gives only the rows that ended.
  CsvReader reader([&calls](char* buffer, std::size_t) -> std::ptrdiff_t {
    if (++calls > 1) return -1;
    std::memcpy(buffer, "age,error\n1,2\n3,", 16);
    return 16;
  });
  const Records records = ReadAll(reader);
  EXPECT_TRUE(reader.failed());
  EXPECT_EQ(records, (Records{{"age", "error"}, {"1", "2"}}));  // the cut row is not made up
}

TEST(CsvReader, EmptyInputHasNoRecord) {
  // Blank lines alone, or a byte order mark alone, count as empty input rather than a failed read.
  for (const char* text : {"", "\n\r\n", "\xEF\xBB\xBF"}) {
    CsvReader reader(SourceOf(text, 4));
    CsvRecord record;
    EXPECT_FALSE(reader.Next(record)) << text;
    EXPECT_FALSE(reader.failed());
  }
}

// Outer blanks, case, runs of blanks, and the characters _ - . between words are ignored, so
// "LabCode" matches "lab code". A name with nothing left after this matches nothing, not even
// itself.
TEST(SameColumnName, IgnoresCaseBlanksUnderscoresHyphensAndDots) {
  EXPECT_TRUE(SameColumnName("age", "age"));
  EXPECT_TRUE(SameColumnName(" AGE\t", "age"));
  EXPECT_TRUE(SameColumnName("14C Age", "14c age"));
  EXPECT_TRUE(SameColumnName("14c  age", "14c age"));
  for (const char* name : {"Lab Code", "lab_code", "LabCode", "LAB-CODE", "lab.code"}) {
    EXPECT_TRUE(SameColumnName(name, "lab code")) << name;
  }
  EXPECT_FALSE(SameColumnName("ages", "age"));
  EXPECT_FALSE(SameColumnName("", "age"));
  EXPECT_FALSE(SameColumnName("_", "_"));
  EXPECT_FALSE(SameColumnName("\xC5\x81", "l"));  // only ASCII letters change case
}

}  // namespace
}  // namespace kal::batch
