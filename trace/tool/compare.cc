// A record's identity is its JSON without "seq", "thread", "ts_ns" and "dur_ns".
#include "trace/tool/compare.h"

#include <algorithm>
#include <map>

namespace corvane::trace {
namespace {

std::string identity(const Record& r) {
  Value v = r.json;
  auto& members = v.members();
  std::erase_if(members, [](const auto& m) {
    return m.first == "seq" || m.first == "thread" || m.first == "ts_ns" || m.first == "dur_ns";
  });
  return v.dump();
}

using Groups = std::map<std::string, std::vector<std::string>>;

// The identities in trace order, grouped by request id.
Groups by_request(const Trace& t) {
  Groups groups;
  for (const Record& r : t.records) {
    const std::string id = r.request_id();
    if (!id.empty()) groups[id].push_back(identity(r));
  }
  return groups;
}

}  // namespace

std::vector<std::string> compare_traces(const Trace& a, const Trace& b) {
  std::vector<std::string> diffs;
  std::vector<std::string> ia;
  std::vector<std::string> ib;
  for (const Record& r : a.records) ia.push_back(identity(r));
  for (const Record& r : b.records) ib.push_back(identity(r));
  std::vector<std::string> sa = ia;
  std::vector<std::string> sb = ib;
  std::sort(sa.begin(), sa.end());
  std::sort(sb.begin(), sb.end());
  std::vector<std::string> only;
  std::set_difference(sa.begin(), sa.end(), sb.begin(), sb.end(), std::back_inserter(only));
  for (const std::string& s : only) diffs.push_back("only in the first: " + s);
  only.clear();
  std::set_difference(sb.begin(), sb.end(), sa.begin(), sa.end(), std::back_inserter(only));
  for (const std::string& s : only) diffs.push_back("only in the second: " + s);
  if (!diffs.empty()) return diffs;
  const Groups ga = by_request(a);
  const Groups gb = by_request(b);
  for (const auto& [id, list] : ga) {
    const auto it = gb.find(id);
    if (it == gb.end() || it->second != list) {
      diffs.push_back("request " + id + ": its crossings come in another order");
    }
  }
  if (a.dropped != b.dropped) diffs.push_back("dropped records differ");
  return diffs;
}

}  // namespace corvane::trace
