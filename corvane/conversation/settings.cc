// Service settings: word lists, the app-list upload, the device's availability and the V2A
// switch. Each operation runs on the caller's thread, keeps nothing and makes one vendor
// call. The two list operations send their entries as an array of UTF-8 narrow strings that
// lives on the heap for that call only, an absent entry as "" at its own index.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "corvane/conversation/voice_id_buffer.h"
#include "corvane/facade/class_device_sdk.h"
#include "corvane/facade/result_codes.h"
#include "corvane/sdk/quorin_sdk.h"
#include "corvane/text/text.h"

namespace corvane {
namespace {

// The one upload-data type the library sends: the app list.
constexpr sdk::enum_quorin_upload_data_type kAppListUploadType{0};

// The host list as the vendor reads it: N UTF-8 strings and N pointers to their texts, in
// list order, with no terminating null entry. The count is read once, so the count sent is
// the number of entries converted. Members are released in reverse order, the pointer array
// before the strings it points into, also when a conversion fails half-way.
class NarrowStringArray final {
 public:
  explicit NarrowStringArray(const List<String>& words)
      : strings_(static_cast<size_t>(words.count())),
        pointers_(std::make_unique<const char*[]>(strings_.size())) {
    for (size_t i = 0; i < strings_.size(); ++i) {
      strings_[i] = StringUtf8ToAscIIChars(words.item(static_cast<int32_t>(i)));
      pointers_[i] = strings_[i].c_str();
    }
  }
  // The pointers point into this object's own strings, so it stays where it was made.
  NarrowStringArray(const NarrowStringArray&) = delete;
  NarrowStringArray& operator=(const NarrowStringArray&) = delete;

  const char* const* data() const { return pointers_.get(); }
  int32_t count() const { return static_cast<int32_t>(strings_.size()); }

 private:
  std::vector<std::string> strings_;
  std::unique_ptr<const char*[]> pointers_;
};

bool has_entries(const StringList& words) { return words != nullptr && words->count() > 0; }

}  // namespace

int32_t ClassDeviceSDK::_quorin_set_words_list(QZCA_WORDS_TYPE_CS type, const StringList& words) {
  if (!has_entries(words)) return kMissingArgument;
  const NarrowStringArray array(*words);
  return quorin_set_wordslist(static_cast<sdk::enum_quorin_words_type>(type), array.data(),
                              array.count());
}

int32_t ClassDeviceSDK::_quorin_set_app_list(const StringList& words) {
  if (!has_entries(words)) return kMissingArgument;
  const NarrowStringArray array(*words);
  // The vendor writes the upload's id here; the host learns it from the upload-result event.
  VoiceIdBuffer upload_id;
  return quorin_upload_data(upload_id.data(), kAppListUploadType, array.data(), array.count(),
                            &QuorinCallback::quorin_upload_data_callback);
}

int32_t ClassDeviceSDK::_quorin_set_device_availability(int32_t availability) {
  return quorin_set_device_availability(static_cast<uint32_t>(availability));
}

int32_t ClassDeviceSDK::_quorin_enable_V2A(bool enable) { return quorin_enable_v2a(enable); }

}  // namespace corvane
