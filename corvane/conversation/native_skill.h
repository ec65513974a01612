// A host skill record as the native skill record sends it: the two UTF-8 strings it points
// at, owned here for the length of one vendor call, converted id first and then name.
// Absent or empty texts are sent as pointers to an empty string, never as null.
#pragma once

#include <string>

#include "corvane/model/skill.h"
#include "corvane/sdk/quorin_sdk.h"
#include "corvane/text/text.h"

namespace corvane {

class NativeSkill final {
 public:
  explicit NativeSkill(const QZCA_PARAM_SKILL_CS& skill)
      : id_(StringUtf8ToAscIIChars(skill.id)),
        name_(StringUtf8ToAscIIChars(skill.name)),
        type_(skill.type) {}

  // Fills a zero-filled native skill record; it points into this object, which must
  // outlive the vendor call.
  void fill(sdk::_quorin_param_skill& record) const {
    record.name = name_.c_str();
    record.id = id_.c_str();
    record.type = type_;
  }

 private:
  std::string id_;
  std::string name_;
  int32_t type_;
};

}  // namespace corvane
