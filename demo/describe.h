// How the demo shows host values on the terminal: strings quoted (the absent string as
// null), enumeration members by their names (a value without a member as its number),
// binders one to a line, and a response with its resource groups and resources as a tree.
// Pure functions of the values they are given; the output is UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "corvane/facade/class_device_sdk.h"

namespace corvane::demo {

std::string quoted(const String& text);
// The text in UTF-8 with every occurrence of `secret` replaced by "<license hidden>".
std::string hidden(const String& text, std::u16string_view secret);

std::string name_of(QZCA_EVENT_CS event);
std::string name_of(QZCA_RESOURCE_FORMAT_CS format);
std::string name_of(QZCA_PLAYLIST_ACTION_CS action);

std::string describe(const QZCA_PARAM_SKILL_CS& skill);
std::string describe(const QZ_BINDER_INFO_CS& binder);
// One binder a line, each behind `indent`.
std::string describe(const BinderList& binders, const std::string& indent);
std::string describe(const QZ_DEVICE_PROFILE_CS& profile);
// The response's fields, its context and its groups as a tree, each line behind `indent`.
std::string describe(const QZCA_PARAM_RESPONSE_CS& response, const std::string& indent);

}  // namespace corvane::demo
