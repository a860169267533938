/*
 * Keeps findings in the order the checks add them and arranges them only when printing. Places
 * hold byte offsets, and lines and columns are worked out from the source text at print time, so
 * each text must live until then. The exit status depends on the severities alone.
 */
#include "findings.h"

#include <algorithm>
#include <utility>

// Keeps the address of `file`, not a copy, while the path is copied.
Place placeIn(const SourceText &file, std::size_t offset) { return Place{&file, file.path(), offset}; }

void Report::add(Finding finding) { findings_.push_back(std::move(finding)); }

void Report::error(const Place &place, std::string message) {
  add(Finding{place, Severity::Error, std::move(message), {}});
}

void Report::warning(const Place &place, std::string message) {
  add(Finding{place, Severity::Warning, std::move(message), {}});
}

std::size_t Report::count(Severity severity) const {
  return static_cast<std::size_t>(
      std::count_if(findings_.begin(), findings_.end(), [&](const Finding &f) { return f.severity == severity; }));
}

std::string placeText(const Place &place) {
  if (place.file == nullptr || !place.offset) return place.path;
  TextPosition p = place.file->position(*place.offset);
  return place.path + ":" + std::to_string(p.line) + ":" + std::to_string(p.column);
}

namespace {

const char *severityText(Severity severity) {
  switch (severity) {
    case Severity::Note: return "note";
    case Severity::Warning: return "warning";
    case Severity::Error: return "error";
  }
  return "";
}

}  // namespace

void Report::print(std::ostream &out, const std::vector<std::string> &paths) const {
  auto fileRank = [&](const Place &p) {
    // A path that is not in `paths` gets the rank paths.size() and is printed last; a path given
    // twice has the rank of its first place.
    return static_cast<std::size_t>(std::find(paths.begin(), paths.end(), p.path) - paths.begin());
  };
  // Sorting pointers leaves the stored order unchanged and avoids copying the messages.
  std::vector<const Finding *> order;
  for (const Finding &f : findings_) order.push_back(&f);
  // Within a file the key is 0 without an offset and otherwise the offset plus one, so offset 0
  // gives 1 and still follows a finding on the whole file.
  std::stable_sort(order.begin(), order.end(), [&](const Finding *a, const Finding *b) {
    std::size_t ra = fileRank(a->place), rb = fileRank(b->place);
    if (ra != rb) return ra < rb;
    // A whole-file finding first, then by position.
    return a->place.offset.value_or(0) + (a->place.offset ? 1 : 0) <
           b->place.offset.value_or(0) + (b->place.offset ? 1 : 0);
  });
  for (const Finding *f : order) {
    out << placeText(f->place) << ": " << severityText(f->severity) << ": " << f->message << '\n';
    for (const auto &[place, message] : f->notes) out << placeText(place) << ": note: " << message << '\n';
  }
}

int Report::exitStatus() const {
  if (count(Severity::Error) > 0) return 2;
  if (count(Severity::Warning) > 0) return 1;
  return 0;
}
