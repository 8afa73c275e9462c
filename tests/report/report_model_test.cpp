// One report model rendered as the drive's page and as the text files: every figure the page
// embeds is the number the files write (the data file's lines, the exceedance curves, the
// timeline's rows, the QoS summary, the heatmap's commands).
#include "report/model/report_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "agent/callbacks.h"
#include "report/files/data_file.h"
#include "report/files/exceedance_files.h"
#include "report/files/histogram_log_file.h"
#include "report/files/qos_files.h"
#include "capture/latency_buckets.h"
#include "report/files/timeline_files.h"
#include "report/page/drive_page.h"
#include "support/agent_host.h"
#include "support/scratch_file.h"
#include "support/test_counter.h"

namespace {

constexpr std::uint64_t kMHz10 = 10000000;

// A JSON value as the test reads the page's figures: numbers as their text.
struct Json {
  enum class Kind { Null, Literal, Number, String, Array, Object } kind = Kind::Null;
  std::string text;  // a number's, a string's (escapes kept as they stand) or a literal's
  std::vector<Json> items;
  std::vector<std::pair<std::string, Json>> members;

  const Json& operator[](const std::string& key) const {
    for (const auto& member : members) {
      if (member.first == key) return member.second;
    }
    ADD_FAILURE() << "no member " << key;
    static const Json none;
    return none;
  }
  // The value as a canonical text: the same for the same JSON whatever its blanks.
  std::string canonical() const {
    switch (kind) {
      case Kind::Null:
        return "null";
      case Kind::String:
        return "\"" + text + "\"";
      case Kind::Array: {
        std::string out = "[";
        for (std::size_t i = 0; i < items.size(); ++i) out += (i > 0 ? "," : "") + items[i].canonical();
        return out + "]";
      }
      case Kind::Object: {
        std::string out = "{";
        for (std::size_t i = 0; i < members.size(); ++i)
          out += (i > 0 ? ",\"" : "\"") + members[i].first + "\":" + members[i].second.canonical();
        return out + "}";
      }
      default:
        return text;
    }
  }
};

class JsonReader {
 public:
  explicit JsonReader(const std::string& text) : text_(text) {}
  Json read() {
    Json value = next();
    blanks();
    EXPECT_EQ(at_, text_.size()) << "text after the JSON value";
    return value;
  }

 private:
  void blanks() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\t')) ++at_;
  }
  std::string string() {
    std::string out;
    ++at_;  // the opening quote
    while (at_ < text_.size() && text_[at_] != '"') {
      if (text_[at_] == '\\') out += text_[at_++];
      out += text_[at_++];
    }
    ++at_;
    return out;
  }
  Json next() {
    blanks();
    Json value;
    if (at_ >= text_.size()) {
      ADD_FAILURE() << "the JSON ends early";
      return value;
    }
    const char c = text_[at_];
    if (c == '{' || c == '[') {
      value.kind = c == '{' ? Json::Kind::Object : Json::Kind::Array;
      ++at_;
      blanks();
      const char close = c == '{' ? '}' : ']';
      while (at_ < text_.size() && text_[at_] != close) {
        if (value.kind == Json::Kind::Object) {
          blanks();
          const std::string key = string();
          blanks();
          EXPECT_EQ(text_[at_], ':');
          ++at_;
          value.members.emplace_back(key, next());
        } else {
          value.items.push_back(next());
        }
        blanks();
        if (at_ < text_.size() && text_[at_] == ',') ++at_;
        blanks();
      }
      ++at_;
    } else if (c == '"') {
      value.kind = Json::Kind::String;
      value.text = string();
    } else {
      const std::size_t start = at_;
      while (at_ < text_.size() && std::string(",]} \n").find(text_[at_]) == std::string::npos) ++at_;
      value.text = text_.substr(start, at_ - start);
      value.kind = value.text == "null"                            ? Json::Kind::Null
                   : value.text == "true" || value.text == "false" ? Json::Kind::Literal
                                                                   : Json::Kind::Number;
    }
    return value;
  }
  const std::string& text_;
  std::size_t at_ = 0;
};

// The lines of a text that are not comments, each as its blank-separated fields; a blank line ends
// a block.
std::vector<std::vector<std::vector<std::string>>> blocksOf(const std::string& text) {
  std::vector<std::vector<std::vector<std::string>>> blocks(1);
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) {
      if (!blocks.back().empty()) blocks.emplace_back();
      continue;
    }
    if (line[0] == '#') continue;
    std::istringstream fields(line);
    std::vector<std::string> row;
    for (std::string field; fields >> field;) row.push_back(field);
    blocks.back().push_back(row);
  }
  if (blocks.back().empty()) blocks.pop_back();
  return blocks;
}

std::vector<std::string> numbersOf(const Json& row) {
  std::vector<std::string> numbers;
  for (const Json& item : row.items) numbers.push_back(item.kind == Json::Kind::Null ? "-" : item.text);
  return numbers;
}

class ReportModelRendered : public ::testing::Test, public InProcessHost {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(registerAll());
    set("Sampling Resolution", "10");
    set("Max Num Points", "40");
  }

  // Three and a half seconds of both sides: reads of 0.1 to 2.5 ms, writes of 50 us to 8 ms, a
  // window without commands, and a long read of 2.2 s and a long write of 3 s.
  void run() {
    drive->counterFrequency = kMHz10;
    counter.set(0);
    ASSERT_EQ(histogram::onTestStart(&context, config, drive), 0);
    counter.attach(*drive);
    unsigned long long op = histogram::WARMUP_OPS;
    testing::internal::CaptureStdout();
    for (std::uint64_t i = 0; i < 6000; ++i) {
      const std::uint64_t at = i < 3000 ? i * 3000 : 2 * kMHz10 + (i - 3000) * 4000;
      counter.set(at);
      const bool read = i % 3 != 0;
      const std::uint64_t us = read ? 100 + (i * 37) % 2400 : 50 + (i * 101) % 8000;
      ASSERT_EQ(complete(++op, us * 10, read), 0);
    }
    ASSERT_EQ(complete(++op, 22000000, true), 0);
    ASSERT_EQ(complete(++op, 30000000, false), 0);
    testing::internal::GetCapturedStdout();
    counter.set(3 * kMHz10 + kMHz10 / 2);
    histogram::finishTimeline(*drive);
    histogram::stopWatchingClock(*drive);
  }

  TestCounter counter;
};

TEST_F(ReportModelRendered, ThePagesFiguresAreTheTextFilesNumbers) {
  ASSERT_NO_FATAL_FAILURE(run());
  const histogram::ReportModel model = histogram::buildReportModel(*drive, *config);
  histogram::DrivePageFacts facts;
  facts.writtenAt = "2027-01-03T00:00:00Z";
  facts.qosJson = histogram::renderQosJson(model);
  const std::string page = histogram::renderDrivePage(model, facts);
  const std::string open = "<script type=\"application/json\" id=\"report-data\">";
  const std::size_t from = page.find(open) + open.size();
  ASSERT_NE(from, std::string::npos + open.size());
  const std::string embedded = page.substr(from, page.find("</script>", from) - from);
  const Json data = JsonReader(embedded).read();

  // The QoS summary is the file's.
  EXPECT_EQ(data["qos"].canonical(), JsonReader(facts.qosJson).read().canonical());
  EXPECT_EQ(data["resolution_us"].text, "10");

  // The histogram's groups are the data file's binned lines, in its order ("." a count of 0); its
  // long times are in the whole test's fio-layout buckets, which hold every command.
  std::vector<std::vector<std::string>> histogram;
  for (const Json& row : data["histogram"]["binned"].items) histogram.push_back(numbersOf(row));
  std::vector<std::vector<std::string>> dataFile = blocksOf(histogram::renderDataFileText(model)).at(0);
  for (auto& line : dataFile) {
    for (auto& field : line) field = field == "." ? "0" : field;
  }
  EXPECT_GT(histogram.size(), 10u);
  ASSERT_EQ(dataFile.size(), histogram.size() + 2);
  EXPECT_EQ(histogram, std::vector<std::vector<std::string>>(dataFile.begin(), dataFile.end() - 2));
  // Each bucket [bucket, reads, writes] as [lower edge (ms), upper edge (ms), reads, writes].
  std::vector<std::vector<std::string>> buckets;
  double reads = 0;
  double writes = 0;
  for (const Json& row : data["histogram"]["buckets"].items) {
    const std::vector<std::string> fields = numbersOf(row);
    const unsigned bucket = static_cast<unsigned>(std::stoul(fields.at(0)));
    buckets.push_back({std::to_string(histogram::bucketLowerNs(bucket) / 1e6),
                       std::to_string(histogram::bucketUpperNs(bucket) / 1e6), fields.at(1), fields.at(2)});
    reads += std::stod(buckets.back()[2]);
    writes += std::stod(buckets.back()[3]);
  }
  EXPECT_EQ(reads, 4000 + 1);
  EXPECT_EQ(writes, 2000 + 1);
  // The long read of 2.2 s and the long write of 3 s, each in its bucket (at most 1/64 wide).
  const std::vector<std::vector<std::string>> longLines(dataFile.end() - 2, dataFile.end());
  EXPECT_EQ(longLines, (std::vector<std::vector<std::string>>{{"2200.000", "1", "0"}, {"3000.000", "0", "1"}}));
  for (const auto& line : longLines) {
    const double ms = std::stod(line[0]);
    const auto in = std::find_if(buckets.begin(), buckets.end(), [&](const std::vector<std::string>& bucket) {
      return std::stod(bucket[0]) <= ms && ms < std::stod(bucket[1]);
    });
    ASSERT_NE(in, buckets.end()) << line[0];
    EXPECT_EQ((*in)[2], line[1]);
    EXPECT_EQ((*in)[3], line[2]);
    EXPECT_LE(std::stod((*in)[1]) - std::stod((*in)[0]), ms / 64);
  }

  // Each exceedance curve is its block of the exceedance file: the same times and counts, of a run
  // of equal counts its first and last point.
  const auto exceedanceBlocks = blocksOf(histogram::renderExceedanceData(model));
  const Json& curves = data["exceedance"];
  ASSERT_EQ(curves.items.size(), 2u);
  ASSERT_EQ(exceedanceBlocks.size(), 2u);
  for (std::size_t b = 0; b < 2; ++b) {
    const auto& file = exceedanceBlocks[b];
    std::vector<std::vector<std::string>> shaping;
    for (std::size_t i = 0; i < file.size(); ++i) {
      const bool inARun = i > 0 && i + 1 < file.size() && file[i - 1][2] == file[i][2] && file[i + 1][2] == file[i][2];
      if (!inARun) shaping.push_back({file[i][0], file[i][2]});
    }
    std::vector<std::vector<std::string>> drawn;
    for (const Json& row : curves.items[b]["rows"].items) drawn.push_back(numbersOf(row));
    EXPECT_EQ(drawn, shaping) << "curve " << b;
    EXPECT_EQ(curves.items[b]["count"].text, file.front()[2]);
  }

  // The timeline's rows are the timeline file's, its percentiles looked up in the block's values
  // ("-" a figure too few commands have).
  const Json& timeline = data["timeline"];
  ASSERT_EQ(timeline.items.size(), 1u);
  const Json& block = timeline.items[0];
  std::vector<std::vector<std::string>> rows;
  // The windows follow one another: each row's start and length from the block's first start and
  // the last one's length.
  const std::size_t windows = block["rows"].items.size();
  for (std::size_t r = 0; r < windows; ++r) {
    std::vector<std::string> numbers = numbersOf(block["rows"].items[r]);
    numbers.insert(numbers.begin(), {std::to_string(std::stoul(block["first_s"].text) + r),
                                     r + 1 == windows ? block["last_length_s"].text : "1"});
    for (const Json& column : block["indexed"].items) {
      std::string& field = numbers.at(std::stoul(column.text));
      if (field != "-") field = block["values"].items.at(std::stoul(field)).text;
    }
    rows.push_back(numbers);
  }
  const auto timelineFile = blocksOf(histogram::renderTimelineData(model)).at(0);
  EXPECT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows, timelineFile);

  // The heatmap holds every command of the histogram log, which holds every command counted.
  std::uint64_t inHeatmap = 0;
  for (const Json& column : data["heatmap"]["columns"].items) {
    for (std::size_t i = 2; i < column.items.size(); i += 2) inHeatmap += std::stoull(column.items[i].text);
  }
  std::FILE* file = scratchFile();
  ASSERT_NE(file, nullptr);
  histogram::renderHistogramLog(model, file);
  std::rewind(file);
  std::string log;
  for (int c; (c = std::fgetc(file)) != EOF;) log += static_cast<char>(c);
  std::fclose(file);
  std::uint64_t inLog = 0;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string field;
    for (int i = 0; std::getline(fields, field, ','); ++i) {
      if (i >= 3) inLog += std::stoull(field);
    }
  }
  EXPECT_EQ(inHeatmap, inLog);
  EXPECT_EQ(data["qos"]["all"]["count"].text, std::to_string(inLog));
}

}  // namespace
