/// \file
/// The skill record: a plain value type, copied whole on every assignment and by every
/// accessor that takes or returns it, so a copy read from a record never changes the record.
/// A fresh skill has name and id absent and type 0.
#pragma once

#include <cstdint>

#include "corvane/host/string.h"

namespace corvane {

/// A skill of the service: the `skill_info` of a context, a state report and a response, and
/// the `last_skill_info` of a response.
struct QZCA_PARAM_SKILL_CS {
  String name;       ///< the skill's name; UTF-8 both ways
  String id;         ///< the skill's id; UTF-8 going out, bytes widened one by one coming in
  int32_t type = 0;  ///< the skill's type, unchanged both ways
};

}  // namespace corvane
