#include "result_records.h"

namespace matchpairs {
namespace {

// A name as it reads back from the output: text that is not UTF-8 is written
// with replacement characters.
std::string asWritten(const std::string &name) {
  return Json::parse(Json(name).dump(-1, ' ', false, Json::error_handler_t::replace)).get<std::string>();
}

bool closesPair(const Json &record) {
  return !record.contains("rank") && (record.contains("solutions") || record.contains("error"));
}

}  // namespace

Json pairHeader(std::size_t pair, const PairSpec &spec) {
  Json j = Json::object();
  j["pair"] = pair;
  j["pattern"] = spec.pattern.path;
  j["target"] = spec.target.path;
  return j;
}

ResumePoint findResumePoint(std::string_view text, const std::vector<PairSpec> &pairs, std::size_t begin,
                            std::size_t end, const std::string &settings) {
  ResumePoint point{0, begin};
  std::size_t lineNumber = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) break;  // cut off by the interruption
    ++lineNumber;
    const std::string where = "line " + std::to_string(lineNumber) + ": ";
    Json record;
    try {
      record = Json::parse(text.substr(pos, nl - pos));
    } catch (const Json::exception &) {
      if (nl + 1 >= text.size()) break;  // the last line, garbled by the interruption
      throw ResumeError(where + "not a result record");
    }
    if (point.nextPair >= end) throw ResumeError(where + "more results than the pairs of this run");
    const PairSpec &expected = pairs[point.nextPair];
    auto pair = record.is_object() ? record.find("pair") : record.end();
    auto pattern = record.is_object() ? record.find("pattern") : record.end();
    auto target = record.is_object() ? record.find("target") : record.end();
    if (pair == record.end() || !pair->is_number_unsigned() || pattern == record.end() || !pattern->is_string() ||
        target == record.end() || !target->is_string())
      throw ResumeError(where + "not a result record");
    if (pair->get<std::size_t>() != point.nextPair || pattern->get<std::string>() != asWritten(expected.pattern.path) ||
        target->get<std::string>() != asWritten(expected.target.path))
      throw ResumeError(where + "expected the results of pair " + std::to_string(point.nextPair) + " (" +
                        expected.pattern.path + " in " + expected.target.path +
                        "): the file holds the results of other pairs");
    pos = nl + 1;
    if (closesPair(record)) {
      auto made = record.find("settings");
      if (made == record.end() || !made->is_string() || made->get<std::string>() != asWritten(settings))
        throw ResumeError(where + "these results were made with other settings (" +
                          (made != record.end() && made->is_string() ? made->get<std::string>() : std::string("none")) +
                          ", now " + settings + ")");
      point.keepBytes = pos;
      ++point.nextPair;
    }
  }
  return point;
}

}  // namespace matchpairs
