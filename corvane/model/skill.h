// The skill record: a plain value type, copied whole on every assignment and by every
// accessor that takes or returns it, so a copy read from a record never changes the record.
// A fresh skill has name and id absent and type 0.
#pragma once

#include <cstdint>

#include "corvane/host/string.h"

namespace corvane {

struct QZCA_PARAM_SKILL_CS {
  String name;
  String id;
  int32_t type = 0;
};

}  // namespace corvane
