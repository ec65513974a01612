// The outcome of one demo step: every expectation that failed, in words.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace corvane::demo {

class Verdict {
 public:
  // Gives `ok` back, so a step can stop when what follows depends on it.
  bool expect(bool ok, std::string what) {
    if (!ok) failures_.push_back(std::move(what));
    return ok;
  }
  bool passed() const { return failures_.empty(); }
  const std::vector<std::string>& failures() const { return failures_; }

 private:
  std::vector<std::string> failures_;
};

}  // namespace corvane::demo
