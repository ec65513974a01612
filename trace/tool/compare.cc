// A record's identity is its JSON without "seq", "thread", "ts_ns" and "dur_ns". Each trace's
// identities are made once and then sorted and grouped by index, so the comparison holds one
// text per record beside the traces.
#include "trace/tool/compare.h"

#include <algorithm>
#include <map>
#include <string_view>

namespace corvane::trace {
namespace {

std::string identity(const Record& r) {
  Value v = r.json();
  auto& members = v.members();
  std::erase_if(members, [](const auto& m) {
    return m.first == "seq" || m.first == "thread" || m.first == "ts_ns" || m.first == "dur_ns";
  });
  return v.dump();
}

struct Identities {
  explicit Identities(const Trace& t) {
    texts.reserve(t.records.size());
    for (const Record& r : t.records) texts.push_back(identity(r));
    sorted.assign(texts.begin(), texts.end());
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t i = 0; i < t.records.size(); ++i) {
      const std::string& id = t.records[i].request_id;
      if (!id.empty()) requests[id].push_back(i);
    }
  }

  // The identities of a request's records, in trace order, equal to those of `other`'s.
  bool same_request(const std::vector<std::size_t>& mine, const Identities& other,
                    const std::vector<std::size_t>& theirs) const {
    return std::equal(mine.begin(), mine.end(), theirs.begin(), theirs.end(),
                      [&](std::size_t a, std::size_t b) { return texts[a] == other.texts[b]; });
  }

  std::vector<std::string> texts;  // in trace order
  std::vector<std::string_view> sorted;
  std::map<std::string, std::vector<std::size_t>> requests;  // indices in trace order
};

void only_in(const Identities& a, const Identities& b, const char* which,
             std::vector<std::string>& diffs) {
  std::vector<std::string_view> only;
  std::set_difference(a.sorted.begin(), a.sorted.end(), b.sorted.begin(), b.sorted.end(),
                      std::back_inserter(only));
  for (std::string_view s : only)
    diffs.push_back(std::string("only in the ") + which + ": " + std::string(s));
}

}  // namespace

std::vector<std::string> compare_traces(const Trace& a, const Trace& b) {
  std::vector<std::string> diffs;
  for (const std::string& e : a.errors) diffs.push_back("the first trace, " + e);
  for (const std::string& e : b.errors) diffs.push_back("the second trace, " + e);
  if (!diffs.empty()) return diffs;
  const Identities ia(a);
  const Identities ib(b);
  only_in(ia, ib, "first", diffs);
  only_in(ib, ia, "second", diffs);
  if (!diffs.empty()) return diffs;
  for (const auto& [id, list] : ia.requests) {
    const auto it = ib.requests.find(id);
    if (it == ib.requests.end() || !ia.same_request(list, ib, it->second)) {
      diffs.push_back("request " + id + ": its crossings come in another order");
    }
  }
  if (a.dropped != b.dropped) diffs.push_back("dropped records differ");
  return diffs;
}

}  // namespace corvane::trace
