/*
 * Writes the members that identify a pair and reads a batch's output back to find where a resumed
 * run continues. Both ways of reading, from a descriptor in blocks or from a text in memory, cut
 * the input into lines and feed them in order to one ResumeReader. The reader checks each record
 * against the pair it expects and moves its resume point forward when a summary closes that pair.
 * Whatever follows the last summary lies beyond keepBytes.
 */
#include "result_records.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace matchpairs {
namespace {

// A name as it reads back from the output: text that is not UTF-8 is written
// with replacement characters.
std::string asWritten(const std::string &name) {
  // The default error handler of dump throws on invalid UTF-8. Replacing and parsing again gives
  // the same string that a reader of the output gets, so the two can be compared.
  return Json::parse(Json(name).dump(-1, ' ', false, Json::error_handler_t::replace)).get<std::string>();
}

// Solution lines carry "rank"; a summary has none and holds either "solutions" or, for a failed
// pair, "error".
bool closesPair(const Json &record) {
  return !record.contains("rank") && (record.contains("solutions") || record.contains("error"));
}

}  // namespace

Json pairHeader(std::size_t pair, const GraphPair &graphs) {
  Json j = Json::object();
  j["pair"] = pair;
  j["pattern"] = graphs.pattern.path;
  j["target"] = graphs.target.path;
  return j;
}

// The settings are converted once here, as they are compared with parsed text at each summary. The
// pair table is held by reference and must outlive the reader.
ResumeReader::ResumeReader(const PairTable &pairs, std::size_t begin, std::size_t end, std::string settings)
    : pairs_(pairs), end_(end), settings_(asWritten(settings)) {
  point_.nextPair = begin;
}

void ResumeReader::line(std::string_view text, bool complete) {
  ++lineNumber_;
  // A garbled line is forgiven while it is the last one. The arrival of another line, even an
  // incomplete one, shows that the damage lies inside the file, and the error names the earlier
  // line.
  if (garbledLine_ != 0) throw ResumeError("line " + std::to_string(garbledLine_) + ": not a result record");
  if (!complete) return;  // cut off by the interruption
  const std::string where = "line " + std::to_string(lineNumber_) + ": ";
  // The added 1 is the line feed, which the caller has removed.
  offset_ += text.size() + 1;
  Json record;
  try {
    record = Json::parse(text);
  } catch (const Json::exception &) {
    garbledLine_ = lineNumber_;  // garbled by the interruption, if nothing follows
    return;
  }
  // This must precede the table lookup, since nextPair can have reached the end of the range.
  if (point_.nextPair >= end_) throw ResumeError(where + "more results than the pairs of this run");
  const GraphPair expected = pairs_.at(point_.nextPair);
  // Valid JSON that is not an object, such as 5 or [], gets end() three times and is refused by
  // the next test.
  auto pair = record.is_object() ? record.find("pair") : record.end();
  auto pattern = record.is_object() ? record.find("pattern") : record.end();
  auto target = record.is_object() ? record.find("target") : record.end();
  // The types are tested before the values are read below. A pair of -1 or 1.0 is refused, as
  // neither parses as an unsigned number.
  if (pair == record.end() || !pair->is_number_unsigned() || pattern == record.end() || !pattern->is_string() ||
      target == record.end() || !target->is_string())
    throw ResumeError(where + "not a result record");
  if (pair->get<std::size_t>() != point_.nextPair || pattern->get<std::string>() != asWritten(expected.pattern.path) ||
      target->get<std::string>() != asWritten(expected.target.path))
    throw ResumeError(where + "expected the results of pair " + std::to_string(point_.nextPair) + " (" +
                      expected.pattern.path + " in " + expected.target.path +
                      "): the file holds the results of other pairs");
  // A solution line leaves the resume point alone, so if no summary follows, the pair is run again
  // from its start.
  if (!closesPair(record)) return;
  auto made = record.find("settings");
  if (made == record.end() || !made->is_string() || made->get<std::string>() != settings_)
    throw ResumeError(where + "these results were made with other settings (" +
                      (made != record.end() && made->is_string() ? made->get<std::string>() : std::string("none")) +
                      ", now " + settings_ + ")");
  // If pair 0 has a solution line of 100 bytes and a summary of 50, line feeds included, keepBytes
  // becomes 150 and nextPair 1.
  point_.keepBytes = offset_;
  ++point_.nextPair;
}

ResumePoint readResumePoint(int fd, ResumeReader &reader, std::size_t blockSize) {
  // The buffer holds at least one byte, because a read of zero bytes returns 0 and would look like
  // the end of the file.
  std::vector<char> buffer(std::max<std::size_t>(blockSize, 1));
  std::string partial;  // the start of a line that goes on in the next block
  for (;;) {
    ssize_t n = ::read(fd, buffer.data(), buffer.size());
    // A signal interrupted the read before any data arrived, so it is simply tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::system_error(errno, std::generic_category());
    if (n == 0) break;
    std::string_view block(buffer.data(), static_cast<std::size_t>(n));
    for (std::size_t nl; (nl = block.find('\n')) != std::string_view::npos; block.remove_prefix(nl + 1)) {
      // A line that lies wholly in this block is passed on without copying. Otherwise its start
      // was saved: blocks "ab" and "c\nd" give the line "abc" and leave "d" in partial.
      if (partial.empty()) {
        reader.line(block.substr(0, nl), true);
      } else {
        partial.append(block.substr(0, nl));
        reader.line(partial, true);
        partial.clear();
      }
    }
    partial.append(block);
  }
  // Text left over at the end of the file had no line feed, so it is reported as incomplete.
  if (!partial.empty()) reader.line(partial, false);
  return reader.point();
}

ResumePoint findResumePoint(std::string_view text, const PairTable &pairs, std::size_t begin, std::size_t end,
                            const std::string &settings) {
  ResumeReader reader(pairs, begin, end, settings);
  // A text that ends in a line feed leaves pos at its size, so no empty last line is reported.
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) {
      reader.line(text.substr(pos), false);
      break;
    }
    reader.line(text.substr(pos, nl - pos), true);
    pos = nl + 1;
  }
  return reader.point();
}

}  // namespace matchpairs
