#include "drive_page.h"

#include "report/model/text_format.h"
#include "report/page/figures_json.h"
#include "report/page/page_frame.h"
#include "rules/json.h"
#include "rules/percent_encoding.h"

namespace histogram {

namespace {

std::string boolText(bool value) { return value ? "true" : "false"; }

// `text` as a JSON string inside the page's script element.
std::string inScript(const std::string& text) { return rules::jsonString(text, rules::JsonPlace::Script); }

}  // namespace

std::string renderDrivePage(const ReportModel& model, const DrivePageFacts& facts) {
  const HistogramConfig& config = model.config;
  const std::string& dataPath = model.names.data;
  std::string json;
  appendText(json, "{\"kind\": \"drive\", \"drive\": ", model.driveNumber, ", \"data_file\": ");
  json += inScript(dataPath);
  json += ", \"written\": " + inScript(facts.writtenAt);
  appendText(json, ", \"resolution_us\": ", model.geometry.resolutionUs, ", \"group_bins\": ", model.groupSize);
  json += ", \"combine_stats\": " + boolText(config.combineStats);
  json += ", \"logscale_x\": " + boolText(config.logscaleX);
  json += ", \"logscale_y\": " + boolText(config.logscaleY);
  json += ", \"drives_page\": ";
  json += facts.drivesPage ? inScript(rules::percentEncoded(fileNameOf(model.names.drivesPage))) : std::string("null");
  json += ",\n\"qos\": " + rules::jsonForScript(facts.qosJson);
  json += ",\n\"histogram\": " + histogramJson(model);
  json += ",\n\"exceedance\": " + exceedanceJson(model);
  json += ",\n\"timeline\": " + timelineJson(model);
  json += ",\n\"heatmap\": " + heatmapJson(model);
  json += "}";
  std::string title;
  appendText(title, "Drive ", model.driveNumber, ": command completion times");
  return pageText(title + " (" + dataPath + ")", json);
}

}  // namespace histogram
