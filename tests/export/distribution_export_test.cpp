/*
 * Tests ExportDistribution against a fake window and a fake file system. A successful run is
 * expected to replace the memo with one tab-separated, CR LF-ended line per year, copy that
 * listing to the clipboard, and write "Data <name>.rsi" as little-endian binary32 values: the
 * first and last year, then one value per year. The file goes through a temporary file in the
 * target's folder that is renamed over the target. FakeFiles counts every operation and can fail
 * at one chosen step, so the failure cases can check that old files, the clipboard and open
 * handles are left as they were.
 */
#include "export/distribution_export.h"

#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>

#include "core/straight_line.h"
#include "data/curves.h"
#include "export/export_fixtures.h"

namespace kal {
namespace {

using testing::RecordingWindow;

// An in-memory file system that fails on demand, at one chosen operation.
class FakeFiles : public ExportFiles {
 public:
  // The whole simulated disk; a temporary file appears here as soon as it is created, so a failed
  // run that leaves one behind makes the map differ from its snapshot.
  std::map<std::string, std::string> files;  // path -> content
  std::set<std::string> read_only;
  std::set<std::string> folders = {""};  // "" is the current directory; others end in "/"
  // Counts every call of every operation, so a test can prove that a run touched no file at all.
  int calls = 0;

  // When nonzero, CreateTemporary returns it before checking the folder.
  int create_error = 0;
  int failing_write = 0;  // 1 for the first write, ...; 0: none fails
  // A short write still returns 0 and reports stored = 2, so only the caller's size check can
  // notice it.
  int write_error = 0;    // 0 with failing_write: the write stores 2 of its bytes
  // Returned after the handle is released, so open_files() drops even when closing fails.
  int close_error = 0;
  // Returned before anything is copied, leaving the temporary file in place for the export to
  // remove.
  int rename_error = 0;

  // Never fails: a path counts as a directory when path + "/" is a registered folder, and as
  // existing when it is either a file or such a folder.
  int Inspect(const std::string& path, FileEntry* entry) override {
    ++calls;
    *entry = FileEntry{};
    entry->is_directory = folders.count(path + "/") > 0;
    entry->exists = files.count(path) > 0 || entry->is_directory;
    entry->read_only = read_only.count(path) > 0;
    return 0;
  }
  // The temporary path is the folder plus ".new" and the handle number, so it shares the target's
  // folder; an unregistered folder gives ENOENT.
  int CreateTemporary(const std::string& folder, const FileEntry&, int* handle,
                      std::string* path) override {
    ++calls;
    if (create_error) return create_error;
    if (!folders.count(folder)) return ENOENT;
    *handle = ++last_handle_;
    *path = folder + ".new" + std::to_string(*handle);
    // Creates an empty entry, so the file exists before its first write.
    files[*path];
    open_[*handle] = *path;
    return 0;
  }
  int Write(int handle, const unsigned char* data, size_t size, size_t* stored) override {
    ++calls;
    *stored = 0;
    // writes_ counts across the whole run: with two bound years first, write 3 is the first year's
    // value.
    if (++writes_ == failing_write) {
      if (write_error) return write_error;
      // Assumes every write carries at least 2 bytes, which holds for the 4-byte values these
      // tests expect.
      size = 2;
    }
    // at() throws for a handle that was never opened or is already closed.
    files[open_.at(handle)].append(reinterpret_cast<const char*>(data), size);
    *stored = size;
    return 0;
  }
  int Close(int handle) override {
    ++calls;
    // Erased before the error is returned.
    open_.erase(handle);
    return close_error;
  }
  int Rename(const std::string& from, const std::string& to) override {
    ++calls;
    if (rename_error) return rename_error;
    // Replaces the target's content whole; at() throws if the source does not exist.
    files[to] = files.at(from);
    files.erase(from);
    return 0;
  }
  void Remove(const std::string& path) override {
    ++calls;
    files.erase(path);
  }
  // Handles still open; every test expects 0 after a run, whether it succeeded or failed.
  size_t open_files() const { return open_.size(); }

 private:
  // Handles start at 1 and are never reused within one FakeFiles.
  int last_handle_ = 0;
  int writes_ = 0;
  std::map<int, std::string> open_;
};

std::string Bytes(std::initializer_list<unsigned> bytes) {
  std::string out;
  for (unsigned b : bytes) out += static_cast<char>(b);
  return out;
}

// Index 0 and 1 are the bound years; the value of the k-th year is at index 2 + k.
float FloatAt(const std::string& file, size_t index) {
  float value;
  std::memcpy(&value, file.data() + 4 * index, 4);  // the test machine is little-endian
  return value;
}

TEST(DistributionExport, WorkedExampleGivesItsListingAndSixteenBytes) {
  const CurveTable curve = testing::QuarterCurve();
  const CalibrationState state = testing::StateOn(curve, testing::kQuarterSigma, -2918, -2917);
  RecordingWindow window("example");
  FakeFiles files;
  // nullopt means success.
  ASSERT_EQ(ExportDistribution(state, window, files), std::nullopt);
  EXPECT_EQ(window.memo1, testing::kQuarterListing);
  EXPECT_EQ(window.clipboard, testing::kQuarterListing);
  EXPECT_EQ(files.files,
            (std::map<std::string, std::string>{{"Data example.rsi", testing::kQuarterFile}}));
  EXPECT_EQ(files.open_files(), 0u);
}

TEST(DistributionExport, ListsARealCalculation) {
  const LoadedCurve curve = DefaultCurve();
  // 2501 BP with an error of 55 on the default curve; the asserted range -892 .. -384 holds 509
  // years.
  CalibrationState state = CalibrationStateFor(curve.table(), 2501, 55);
  Calibrate(state);
  ASSERT_EQ(state.RangeFirst, -892);
  ASSERT_EQ(state.RangeLast, -384);

  RecordingWindow window("2501");
  FakeFiles files;
  ASSERT_EQ(ExportDistribution(state, window, files), std::nullopt);
  EXPECT_EQ(window.clipboard, window.memo1);
  const std::string& listing = window.memo1;
  // Every year has four characters and every value five decimals, so each line is as long as the
  // first: 509 lines of 14 characters.
  EXPECT_EQ(listing.size(), 509 * std::string("-892\t0.00000\r\n").size());
  EXPECT_EQ(listing.substr(0, 28), "-892\t0.00000\r\n-891\t0.00000\r\n");
  EXPECT_NE(listing.find("\r\n-600\t0.00364\r\n"), std::string::npos);
  EXPECT_NE(listing.find("\r\n-500\t0.00154\r\n"), std::string::npos);
  EXPECT_EQ(listing.substr(listing.size() - 14), "-384\t0.00000\r\n");

  const std::string& file = files.files.at("Data 2501.rsi");
  ASSERT_EQ(file.size(), 4u * (509 + 2));
  EXPECT_EQ(file.substr(0, 8), Bytes({0x00, 0x00, 0x5F, 0xC4, 0x00, 0x00, 0xC0, 0xC3}));
  // Every value is the listed one before its five-decimal text, and they add up to 1.
  const double sum = NormalisingSum(state);
  double total = 0;
  for (int32_t k = 0; k < 509; ++k) {
    // The normalised value: the file holds it rounded to binary32, and the listing its
    // five-decimal text as ListingLine makes it.
    const double p = WeightOf(state, -892 + k) / sum;
    EXPECT_EQ(FloatAt(file, 2 + k), static_cast<float>(p)) << k;
    EXPECT_NE(listing.find(ListingLine(-892 + k, p) + "\r\n"), std::string::npos) << k;
    total += FloatAt(file, 2 + k);
  }
  // The binary32 values are rounded, so their total is only close to 1.
  EXPECT_NEAR(total, 1.0, 1e-6);
}

// Little-endian binary32 of each value.
std::string FloatBytes(std::initializer_list<float> values) {
  std::string out;
  for (float v : values) {
    // Least significant byte first, whatever the host's byte order.
    const uint32_t bits = std::bit_cast<uint32_t>(v);
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>(bits >> shift);
  }
  return out;
}

TEST(DistributionExport, ListingAndFileOfTheSpecialWindows) {
  const CurveTable line = testing::StraightLineCurve();
  // Only -2917 weighs anything at a width of 50.
  const CurveTable single =
      testing::CurveFrom2918({testing::kSampleAge + 500, testing::kSampleAge, 1});
  const LoadedCurve intcal = DefaultCurve();
  const struct {
    const char* what;
    const CurveTable* curve;
    int32_t sigma, first, last;
    std::string listing, file;
  } cases[] = {
      {"no weight: the sum's floor, values are the raw weights", &line, 15, -45000, -44999,
       "-45000\t0.00000\r\n-44999\t0.00000\r\n", FloatBytes({-45000, -44999, 0, 0})},
      {"a single year of weight", &single, 50, -2918, -2916,
       "-2918\t0.00000\r\n-2917\t1.00000\r\n-2916\t0.00000\r\n",
       FloatBytes({-2918, -2916, 0}) + Bytes({0x00, 0x00, 0x80, 0x3F}) + FloatBytes({0})},
      {"before the first calculation", &intcal.table(), 0, 0, 0, "0\t0.00000\r\n",
       std::string(12, '\0')},
      {"before the curve is loaded", nullptr, 0, 0, 0, "0\t0.00000\r\n", std::string(12, '\0')},
      {"a window that ends before it begins", &line, 15, 10, 9, "", FloatBytes({10, 9})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Zero-initialised; the case with no curve exports this state as it is.
    CalibrationState state;  // all zero, as before any calculation
    if (c.curve) {
      state = testing::StateOn(*c.curve, c.sigma, c.first, c.last);
      // Sigma 0 marks the weight table as not built, the state before any calculation on a loaded
      // curve.
      if (c.sigma == 0) state.GaussReady = false;
    }
    RecordingWindow window("x");
    FakeFiles files;
    ASSERT_EQ(ExportDistribution(state, window, files), std::nullopt);
    EXPECT_EQ(window.memo1, c.listing);
    EXPECT_EQ(window.clipboard, c.listing);
    EXPECT_EQ(files.files.at("Data x.rsi"), c.file);
  }
}

// Spaces are kept, a slash reaches a subfolder (registered below), a name of exactly
// kMaxExportName characters is accepted, and an empty name writes nothing.
TEST(DistributionExport, TheNameIsUsedAsTyped) {
  const CurveTable curve = testing::QuarterCurve();
  const CalibrationState state = testing::StateOn(curve, testing::kQuarterSigma, -2918, -2917);
  const struct {
    std::string name;
    std::set<std::string> written;
  } cases[] = {
      {"", {}},
      {" ", {"Data  .rsi"}},
      {" a b ", {"Data  a b .rsi"}},
      {"sub/x", {"Data sub/x.rsi"}},
      {std::string(kMaxExportName, 'n'), {"Data " + std::string(kMaxExportName, 'n') + ".rsi"}},
      // Characters, not bytes, count against the limit.
      {std::string(kMaxExportName, 'n').replace(0, 1, "\xC5\x82"),
       {"Data \xC5\x82" + std::string(kMaxExportName - 1, 'n') + ".rsi"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingWindow window(c.name);
    FakeFiles files;
    // Lets the "sub/x" name find its folder.
    files.folders.insert("Data sub/");
    ASSERT_EQ(ExportDistribution(state, window, files), std::nullopt);
    EXPECT_EQ(window.clipboard, testing::kQuarterListing);
    std::set<std::string> written;
    for (const auto& [path, content] : files.files) {
      written.insert(path);
      EXPECT_EQ(content, testing::kQuarterFile);
    }
    EXPECT_EQ(written, c.written);
    // An empty name still lists and copies, but makes no file call at all.
    if (c.name.empty()) {
      EXPECT_EQ(files.calls, 0);
    }
  }
}

TEST(DistributionExport, ReplacesALongerFileWhole) {
  const CurveTable curve = testing::QuarterCurve();
  const CalibrationState state = testing::StateOn(curve, testing::kQuarterSigma, -2918, -2917);
  RecordingWindow window("old");
  FakeFiles files;
  // Longer than the new content, so an in-place overwrite would leave a tail.
  files.files["Data old.rsi"] = std::string(1000, 'o');
  ASSERT_EQ(ExportDistribution(state, window, files), std::nullopt);
  EXPECT_EQ(files.files,
            (std::map<std::string, std::string>{{"Data old.rsi", testing::kQuarterFile}}));
}

// Every failure leaves the old file and the clipboard as they were and no new
// file behind; the memo holds what the run listed before it stopped.
TEST(DistributionExport, AFailureLosesNoFile) {
  // A width of 2 gives five years of weight, so the file takes seven writes: two bounds and five
  // values.
  const CurveTable line = testing::StraightLineCurve();
  // Five years of weight around age 5000 on the line.
  const CalibrationState state = testing::StateOn(line, 2, -3052, -3048);
  // An empty name writes no file, so this run only supplies the full listing that the memo
  // prefixes are compared with.
  RecordingWindow unnamed("");
  FakeFiles no_files;
  ASSERT_EQ(ExportDistribution(state, unnamed, no_files), std::nullopt);
  const std::string full_listing = unnamed.memo1;
  // Returns the first count lines with their CR LF; a count of 0 gives the empty string.
  auto first_lines = [&full_listing](int count) {
    size_t end = 0;
    for (int i = 0; i < count; ++i) end = full_listing.find('\n', end) + 1;
    return full_listing.substr(0, end);
  };
  ASSERT_EQ(first_lines(5), full_listing);
  const std::string kOld = "the old content of the file";
  const struct {
    const char* what;
    std::string name;
    void (*arrange)(FakeFiles&);
    int code;
    const char* message;
    // Errors with a message of their own use codes 3, 4, 5 and 101; for any other errno the cases
    // expect "I/O error" followed by its number.
    int listed;  // lines in the memo afterwards
  } cases[] = {
      {"missing folder", "nowhere/x", [](FakeFiles&) {}, 3, "Invalid filename", 0},
      {"read-only file", "x", [](FakeFiles& f) { f.read_only.insert("Data x.rsi"); }, 5,
       "File access denied", 0},
      {"a folder in the file's place", "x", [](FakeFiles& f) { f.folders.insert("Data x.rsi/"); },
       EISDIR, "I/O error 21", 0},
      {"no file may be made", "x", [](FakeFiles& f) { f.create_error = EACCES; }, 5,
       "File access denied", 0},
      {"too many open files", "x", [](FakeFiles& f) { f.create_error = EMFILE; }, 4,
       "Too many open files", 0},
      {"name too long", std::string(kMaxExportName + 1, 'n'), [](FakeFiles&) {}, ENAMETOOLONG,
       "I/O error 36", 0},
      {"writing the first bound", "x",
       [](FakeFiles& f) {
         f.failing_write = 1;
         f.write_error = EIO;
       },
       EIO, "I/O error 5", 0},
      {"writing the last bound, short", "x", [](FakeFiles& f) { f.failing_write = 2; }, 101,
       "Disk full", 0},
      {"writing the value of the third year", "x",
       [](FakeFiles& f) {
         f.failing_write = 5;
         f.write_error = ENOSPC;
       },
       ENOSPC, "I/O error 28", 3},
      {"writing the value of the last year, short", "x", [](FakeFiles& f) { f.failing_write = 7; },
       101, "Disk full", 5},
      {"closing", "x", [](FakeFiles& f) { f.close_error = EIO; }, EIO, "I/O error 5", 5},
      {"putting the file in place", "x", [](FakeFiles& f) { f.rename_error = EXDEV; }, EXDEV,
       "I/O error 18", 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingWindow window(c.name);
    FakeFiles files;
    // Each case starts with an old file under the name the run would write.
    files.files["Data x.rsi"] = kOld;
    c.arrange(files);
    const std::map<std::string, std::string> before = files.files;

    const auto failure = ExportDistribution(state, window, files);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->code, c.code);
    EXPECT_EQ(failure->message, c.message);
    // The old file is unchanged and no temporary file is left behind.
    EXPECT_EQ(files.files, before);
    EXPECT_EQ(files.open_files(), 0u);
    EXPECT_EQ(window.clipboard, "what the user copied before");
    // A failure before the first value leaves an empty memo, not the older listing.
    EXPECT_EQ(window.memo1, first_lines(c.listed));
  }
}

}  // namespace
}  // namespace kal
