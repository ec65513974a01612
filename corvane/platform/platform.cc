/*
 * Makes each platform call in one of two ways, chosen when the program is built: on Windows the
 * arguments are cast and handed to the real function, elsewhere the same behaviour is rebuilt on
 * POSIX and the C library. The portable text conversions check their arguments, settle the code
 * page and let a decoder or encoder fill an OutputBuffer, whose result is the return value.
 * Functions that take a path validate it first and then, in the portable build, turn it into UTF-8
 * through that same converter. Block input and output work on the descriptor or handle behind a
 * stream, past its buffer. The shared state is a few process-wide atomics for test settings, hooks
 * and counters.
 */
#include "corvane/platform/platform.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <winsock2.h>

#include <cstdlib>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <new>

#include "corvane/platform/ansi_code_page.h"
#include "corvane/platform/locale_text.h"
#include "corvane/platform/output_buffer.h"
#include "corvane/platform/utf8.h"
#endif

namespace corvane::platform {

#if defined(_WIN32)
// sockets_startup casts a SocketsData pointer to a WSADATA pointer, so size and field offsets must
// agree or Windows would write outside the record or into the wrong fields.
static_assert(sizeof(SocketsData) == sizeof(WSADATA));
static_assert(offsetof(SocketsData, wVersion) == offsetof(WSADATA, wVersion));
static_assert(offsetof(SocketsData, wHighVersion) == offsetof(WSADATA, wHighVersion));
static_assert(offsetof(SocketsData, iMaxSockets) == offsetof(WSADATA, iMaxSockets));
static_assert(offsetof(SocketsData, iMaxUdpDg) == offsetof(WSADATA, iMaxUdpDg));
static_assert(offsetof(SocketsData, lpVendorInfo) == offsetof(WSADATA, lpVendorInfo));
static_assert(offsetof(SocketsData, szDescription) == offsetof(WSADATA, szDescription));
static_assert(offsetof(SocketsData, szSystemStatus) == offsetof(WSADATA, szSystemStatus));
// The text pointers are cast between char16_t and wchar_t throughout the Windows branches, which
// needs units of the same width.
static_assert(sizeof(char16_t) == sizeof(wchar_t));
#endif

namespace {

// Counts calls of sockets_startup, failed and faulted ones included; sockets_cleanup does not
// lower it.
std::atomic<int> g_startups{0};
// A fault for tests: the start-up's result in the low half, the version in the high half.
std::atomic<uint64_t> g_startup_fault{0};
std::atomic<DebugSink> g_debug_sink{nullptr};
// 0 means no override. Nothing is lost by that, as 0 is kCodePageAnsi itself and could not stand
// for a concrete page.
std::atomic<uint32_t> g_ansi_override{0};
std::atomic<OpenHook> g_open_hook{nullptr};

void before_open(const char16_t* path) {
  // The hook is loaded once into a local, so another thread that clears it between the test and
  // the call cannot cause a call through null. A hook just replaced may therefore still run once
  // more.
  if (OpenHook hook = g_open_hook.load(std::memory_order_acquire)) hook(path);
}

#if defined(_WIN32)

uint32_t windows_code_page(uint32_t code_page) {
  uint32_t forced = g_ansi_override.load(std::memory_order_relaxed);
  // Without an override the 0 is passed on as it is, and Windows resolves it to the system's page
  // itself. A page named explicitly is not affected by the override.
  return code_page == kCodePageAnsi && forced != 0 ? forced : code_page;
}

#else

constexpr int32_t kWsaEFault = 10014;
constexpr int32_t kWsaVersionNotSupported = 10092;
constexpr uint16_t kSocketsVersion = 0x0202;  // 2.2: major in the low byte
// Successful portable start-ups not yet undone. Faulted and rejected start-ups do not raise it, so
// they give sockets_cleanup nothing to undo.
std::atomic<int> g_outstanding_startups{0};

// The version both sides can use: the requested one, at most 2.2.
uint16_t negotiated_version(uint16_t requested) {
  // The major version is the low byte, so the two words cannot be compared as numbers. 0x0302 is
  // 2.3 and becomes 0x0202, while 0x0101 (1.1) and 0x0002 (2.0) come back unchanged.
  const unsigned major = requested & 0xFF, minor = requested >> 8;
  return major > 2 || (major == 2 && minor >= 2) ? kSocketsVersion : requested;
}

void fill_sockets_data(uint16_t version, SocketsData* data) {
  // Clears the fields not set below too, so lpVendorInfo is null and both limits are 0.
  std::memset(data, 0, sizeof *data);
  data->wVersion = version;
  data->wHighVersion = kSocketsVersion;
  std::strcpy(data->szDescription, "corvane portable sockets");
  std::strcpy(data->szSystemStatus, "Running");
}

uint32_t process_ansi_code_page() {
  // A static initialiser runs once even when several threads arrive together, so later changes to
  // the environment have no effect in this process.
  static const uint32_t code_page = [] {
    const char* setting = std::getenv("CORVANE_ANSI_CODEPAGE");
    char* end = nullptr;
    unsigned long value = setting != nullptr ? std::strtoul(setting, &end, 10) : 0;
    // The whole setting must be a number: an empty one leaves end at its start, and "1251x" leaves
    // end at the x. Both fall back to 1252.
    const bool number = setting != nullptr && end != setting && *end == '\0';
    // The range is checked before the cast to 32 bits; otherwise 4294968547 would wrap round to
    // 1251 and be accepted. UTF-8 is tested by itself because the conversions handle it without an
    // AnsiCodePage.
    if (number && (value == kCodePageUtf8 ||
                   (value > 0 && value <= UINT32_MAX && AnsiCodePage::find(uint32_t(value))))) {
      return static_cast<uint32_t>(value);
    }
    return uint32_t{1252};
  }();
  return code_page;
}

uint32_t resolve_code_page(uint32_t code_page) {
  // Going through ansi_code_page lets the test override win over the process setting.
  return code_page == kCodePageAnsi ? ansi_code_page() : code_page;
}

#endif

#if defined(_WIN32)

// The handle behind a stream, or null when it has none.
HANDLE stream_handle(FILE* file) {
  // _get_osfhandle gives -1 for a bad descriptor and -2 for a standard stream that is attached to
  // nothing; neither may be used as a handle.
  const intptr_t handle = file != nullptr ? _get_osfhandle(_fileno(file)) : -1;
  return handle == -1 || handle == -2 ? nullptr : reinterpret_cast<HANDLE>(handle);
}

std::optional<FileIdentity> handle_identity(HANDLE handle) {
  const DWORD type = GetFileType(handle);
  // FILE_TYPE_UNKNOWN is both a legitimate answer and the sign of failure; the last error tells
  // them apart.
  if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) return std::nullopt;
  if (type != FILE_TYPE_DISK) return FileIdentity{0, 0, false};  // a pipe or a device
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) return std::nullopt;
  const bool regular = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  // The high half is widened to 64 bits before the shift, as shifting a 32-bit value by 32 is
  // undefined. High 1 and low 2 give 0x100000002.
  return FileIdentity{info.dwVolumeSerialNumber,
                      uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow, regular};
}

#else

// A path as the C library takes it: UTF-8, up to and including its terminator. Empty, with
// errno ENOMEM, when there is no memory for it (no path converts to the empty text).
std::string utf8_path(const char16_t* path) noexcept {
  // The callers are noexcept, so a bad_alloc that left this function would end the process.
  try {
    const int needed = wide_char_to_multi_byte(kCodePageUtf8, 0, path, -1, nullptr, 0);
    // The size includes the terminator: the path "a" gives a string of length 2 whose second byte
    // is zero. Use it through c_str(), not by its length.
    std::string narrow(static_cast<size_t>(needed), '\0');
    wide_char_to_multi_byte(kCodePageUtf8, 0, path, -1, narrow.data(), needed);
    return narrow;
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return std::string();
  }
}

FileIdentity stat_identity(const struct stat& status) {
  return FileIdentity{static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino),
                      S_ISREG(status.st_mode)};
}

#endif

// r, w or a, then each of '+', 'b', 't' at most once, and not both 'b' and 't'.
bool valid_mode(const char16_t* mode) {
  if (mode == nullptr || (mode[0] != u'r' && mode[0] != u'w' && mode[0] != u'a')) return false;
  bool seen_plus = false, seen_kind = false;
  for (const char16_t* c = mode + 1; *c != 0; ++c) {
    // 'b' and 't' share one flag, so "rb+" passes while "rbt" and "rbb" fail. An unknown character
    // also lands on that flag but is rejected before the flag is set.
    bool& seen = *c == u'+' ? seen_plus : seen_kind;
    if ((*c != u'+' && *c != u'b' && *c != u't') || seen) return false;
    seen = true;
  }
  return true;
}

// A null or empty path names no file.
bool valid_path(const char16_t* path) {
  if (path != nullptr && path[0] != 0) return true;
  errno = EINVAL;
  return false;
}

#if defined(_WIN32)

// The C runtime's errno for what CreateFileW reports, for the failures a path can meet.
int errno_of(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_PIPE_BUSY:
      return EACCES;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    default:
      // CreateFileW does not set errno, so an error not listed above still has to yield a non-zero
      // value.
      return EIO;
  }
}
#endif

}  // namespace

int32_t sockets_startup(uint16_t requested_version, SocketsData* data) {
  // Counted before the outcome is known, so a test also sees the attempts that its own fault turns
  // away.
  g_startups.fetch_add(1, std::memory_order_relaxed);
  const uint64_t fault = g_startup_fault.load(std::memory_order_relaxed);
  if (fault != 0) {
    if (data != nullptr) data->wVersion = data->wHighVersion = static_cast<uint16_t>(fault >> 32);
    return static_cast<int32_t>(static_cast<uint32_t>(fault));
  }
#if defined(_WIN32)
  return WSAStartup(requested_version, reinterpret_cast<WSADATA*>(data));
#else
  if (data == nullptr) return kWsaEFault;
  // A major version of 0 is below what can be negotiated, so the call fails and leaves the record
  // untouched.
  if ((requested_version & 0xFF) == 0) return kWsaVersionNotSupported;
  fill_sockets_data(negotiated_version(requested_version), data);
  g_outstanding_startups.fetch_add(1, std::memory_order_relaxed);
  return 0;
#endif
}

int32_t sockets_cleanup() {
#if defined(_WIN32)
  return WSACleanup();
#else
  int outstanding = g_outstanding_startups.load(std::memory_order_relaxed);
  // Lowers the count only while it is positive, which a plain subtraction could not ensure. If two
  // threads see 1, one exchanges it for 0; the other's exchange fails and reloads 0 into
  // outstanding, and it returns -1.
  while (outstanding > 0) {
    if (g_outstanding_startups.compare_exchange_weak(outstanding, outstanding - 1)) return 0;
  }
  return -1;  // SOCKET_ERROR: no start-up to undo
#endif
}

int sockets_startup_count() { return g_startups.load(std::memory_order_relaxed); }

void set_sockets_startup_fault(int32_t result, uint16_t version) {
  // Both values share one atomic, so a start-up cannot see a new result with an old version. The
  // result is made unsigned first, or a negative one would spread its sign over the version: -1
  // with 0x0202 packs to 0x00000202FFFFFFFF.
  g_startup_fault.store(uint64_t{version} << 32 | static_cast<uint32_t>(result),
                        std::memory_order_relaxed);
}

void output_debug_string(const char* text) {
  if (text == nullptr) return;
#if defined(_WIN32)
  OutputDebugStringA(text);
#endif
  // The sink runs on the calling thread, before this function returns. The acquire pairs with the
  // release in set_debug_sink, so what the setter prepared beforehand is visible to the sink.
  if (DebugSink sink = g_debug_sink.load(std::memory_order_acquire)) sink(text);
}

void set_debug_sink(DebugSink sink) { g_debug_sink.store(sink, std::memory_order_release); }

uint32_t ansi_code_page() {
  // Read once: a second read could find the override just cleared and return 0 as the page.
  uint32_t forced = g_ansi_override.load(std::memory_order_relaxed);
  if (forced != 0) return forced;
#if defined(_WIN32)
  return GetACP();
#else
  return process_ansi_code_page();
#endif
}

void set_ansi_code_page_override(uint32_t code_page) {
  // The page is not checked here. Without Windows, one that is neither UTF-8 nor known to
  // AnsiCodePage::find makes ANSI conversions return 0.
  g_ansi_override.store(code_page, std::memory_order_relaxed);
}

int multi_byte_to_wide_char(uint32_t code_page, uint32_t flags, const char* src, int src_len,
                            char16_t* dst, int dst_len) {
#if defined(_WIN32)
  return MultiByteToWideChar(windows_code_page(code_page), flags, src, src_len,
                             reinterpret_cast<wchar_t*>(dst), dst_len);
#else
  if (flags != 0 || src == nullptr || src_len == 0 || src_len < -1 || dst_len < 0 ||
      (dst_len > 0 && dst == nullptr)) {
    return 0;
  }
  // With -1 the terminator is converted and counted like other text: "abc" has length 4. With an
  // explicit length of 3 no terminator is added to the output.
  const size_t len = src_len == -1 ? std::strlen(src) + 1 : static_cast<size_t>(src_len);
  // A sizing call must reach OutputBuffer with a null destination, even if the caller passed a
  // pointer with dst_len 0. A non-null one with capacity 0 would overflow at the first character
  // and give 0 instead of the size.
  OutputBuffer<char16_t> out(dst_len > 0 ? dst : nullptr, static_cast<size_t>(dst_len));
  const uint32_t page = resolve_code_page(code_page);
  if (page == kCodePageUtf8) {
    decode_utf8(src, len, out);
  } else if (const AnsiCodePage* ansi = AnsiCodePage::find(page)) {
    ansi->decode(src, len, out);
  } else {
    return 0;
  }
  return out.result();
#endif
}

int wide_char_to_multi_byte(uint32_t code_page, uint32_t flags, const char16_t* src, int src_len,
                            char* dst, int dst_len) {
#if defined(_WIN32)
  return WideCharToMultiByte(windows_code_page(code_page), flags,
                             reinterpret_cast<const wchar_t*>(src), src_len, dst, dst_len, nullptr,
                             nullptr);
#else
  if (flags != 0 || src == nullptr || src_len == 0 || src_len < -1 || dst_len < 0 ||
      (dst_len > 0 && dst == nullptr)) {
    return 0;
  }
  // Lengths are in UTF-16 units, not characters, so a surrogate pair counts as two.
  const size_t len =
      src_len == -1 ? std::char_traits<char16_t>::length(src) + 1 : static_cast<size_t>(src_len);
  OutputBuffer<char> out(dst_len > 0 ? dst : nullptr, static_cast<size_t>(dst_len));
  const uint32_t page = resolve_code_page(code_page);
  if (page == kCodePageUtf8) {
    encode_utf8(src, len, out);
  } else if (const AnsiCodePage* ansi = AnsiCodePage::find(page)) {
    ansi->encode(src, len, out);
  } else {
    return 0;
  }
  // U+00E9 takes two bytes in UTF-8: a sizing call for it alone returns 2, and a one-byte
  // destination returns 0.
  return out.result();
#endif
}

int wcstombs_s(size_t* converted, char* dst, size_t dst_size, const char16_t* src,
               size_t max_count) {
#if defined(_WIN32)
  // What the runtime would hand to its invalid-parameter handler, which ends the process, is
  // answered here with the error the portable layer gives: null pointers, and a text that
  // does not fit dst_size without kWcsTruncate (found by a sizing call, which is safe).
  const auto* wide = reinterpret_cast<const wchar_t*>(src);
  // Set first so that the early error returns below leave a count of 0.
  if (converted != nullptr) *converted = 0;
  // Buffer and size must be both present or both absent; both absent is the sizing call.
  if (src == nullptr || (dst == nullptr) != (dst_size == 0)) return EINVAL;
  // With max_count below dst_size the bytes and their terminator fit by definition, so no sizing
  // is needed. Otherwise, for dst_size 4, "abc" needs 4 and goes on, while "abcd" needs 5 and
  // gives ERANGE. If the sizing call itself fails, the real call below reports that error.
  if (dst != nullptr && max_count != kWcsTruncate && max_count >= dst_size) {
    size_t needed = 0;
    if (::wcstombs_s(&needed, nullptr, 0, wide, 0) == 0 && needed > dst_size) {
      dst[0] = '\0';
      return ERANGE;
    }
  }
  return ::wcstombs_s(converted, dst, dst_size, wide, max_count);
#else
  return portable_wcstombs_s(converted, dst, dst_size, src, max_count);
#endif
}

FILE* wfopen(const char16_t* path, const char16_t* mode) noexcept {
  if (!valid_path(path) || !valid_mode(mode)) {
    // valid_path has set errno for a bad path already; this covers a bad mode.
    errno = EINVAL;
    return nullptr;
  }
  before_open(path);
#if defined(_WIN32)
  return _wfopen(reinterpret_cast<const wchar_t*>(path), reinterpret_cast<const wchar_t*>(mode));
#else
  const std::string narrow = utf8_path(path);
  // errno is ENOMEM here, set by utf8_path.
  if (narrow.empty()) return nullptr;
  char narrow_mode[8] = {};  // a valid mode has at most four characters
  // The terminator is not copied; the zero-filled array supplies it.
  for (size_t i = 0; mode[i] != 0; ++i) narrow_mode[i] = static_cast<char>(mode[i]);
  return std::fopen(narrow.c_str(), narrow_mode);
#endif
}

FILE* open_for_writing(const char16_t* path) noexcept {
  if (!valid_path(path)) return nullptr;
  before_open(path);
#if defined(_WIN32)
  // The sharing that _wfopen gives; OPEN_ALWAYS creates the file or opens it as it is.
  const HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t*>(path), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = errno_of(GetLastError());
    return nullptr;
  }
  // On success the descriptor owns the handle. That is why a failure here closes the handle, while
  // a failure of _fdopen closes just the descriptor, which closes the handle with it.
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (fd == -1) {
    CloseHandle(handle);
    return nullptr;
  }
  // Unlike opening by name, "wb" on an existing descriptor does not cut the file, so its contents
  // survive until empty_file. The same holds for fdopen below.
  FILE* file = _fdopen(fd, "wb");
  if (file == nullptr) _close(fd);
  return file;
#else
  const std::string narrow = utf8_path(path);
  if (narrow.empty()) return nullptr;
  // O_NONBLOCK only for the open itself, so that a FIFO without a reader fails at once.
  const int fd = ::open(narrow.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK, 0666);
  if (fd < 0) return nullptr;
  // Only O_NONBLOCK is cleared and the other flags are kept. Left set, it would make write_block
  // fail whenever a pipe is full instead of waiting.
  const int flags = ::fcntl(fd, F_GETFL);
  FILE* file =
      flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 ? ::fdopen(fd, "wb") : nullptr;
  if (file == nullptr) {
    // close may change errno, and the caller needs the error of the step that failed.
    const int error = errno;
    ::close(fd);
    errno = error;
  }
  return file;
#endif
}

// A file that is empty already is left alone: on some file systems (ext4) cutting a file to
// length 0 makes its close wait for the data written after, which a new file need not do.
bool empty_file(FILE* file) noexcept {
  if (file == nullptr) return false;
#if defined(_WIN32)
  const HANDLE h = stream_handle(file);
  if (h == nullptr) return false;
  LARGE_INTEGER size{};
  if (GetFileSizeEx(h, &size) && size.QuadPart == 0) return true;
  // SetEndOfFile cuts at the current position, so the pointer has to go to the start first.
  return SetFilePointerEx(h, LARGE_INTEGER{}, nullptr, FILE_BEGIN) && SetEndOfFile(h);
#else
  struct stat status {};
  if (::fstat(fileno(file), &status) == 0 && status.st_size == 0) return true;
  // ftruncate does not move the file position. Had the stream already been written, the next write
  // would land at the old offset and leave a gap of zeros before it.
  return ::ftruncate(fileno(file), 0) == 0;
#endif
}

#if defined(_WIN32)
namespace {

// ReadFile and WriteFile take at most a DWORD's worth at a time.
DWORD at_most_a_dword(size_t size) {
  // A bare cast would drop the high bits: 4 GiB would become 0, and read_block would take the
  // empty read for the end of the file. The callers loop, so a capped request just takes more
  // rounds.
  return static_cast<DWORD>(std::min<size_t>(size, 0x7FFFF000));
}

}  // namespace

BlockRead read_block(FILE* file, void* buffer, size_t size) noexcept {
  const HANDLE handle = stream_handle(file);
  if (handle == nullptr) return {0, true};
  auto* at = static_cast<char*>(buffer);
  size_t done = 0;
  // A pipe may deliver less than was asked for, so a short read does not mean the end; a read of 0
  // bytes does.
  while (done < size) {
    DWORD read = 0;
    if (!ReadFile(handle, at + done, at_most_a_dword(size - done), &read, nullptr)) {
      const DWORD error = GetLastError();
      // A pipe whose writer has closed its end has ended, as the C runtime's _read has it.
      if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) break;
      return {done, true};
    }
    if (read == 0) break;
    done += read;
  }
  return {done, false};
}

bool write_block(FILE* file, const void* buffer, size_t size) noexcept {
  const HANDLE handle = stream_handle(file);
  if (handle == nullptr) return false;
  const auto* at = static_cast<const char*>(buffer);
  // Size 0 succeeds without a write. A write that reports success but moves nothing counts as
  // failure, as the loop would otherwise not end. After false, part of the data may already be in
  // the file.
  for (size_t done = 0; done < size;) {
    DWORD written = 0;
    if (!WriteFile(handle, at + done, at_most_a_dword(size - done), &written, nullptr) ||
        written == 0) {
      return false;
    }
    done += written;
  }
  return true;
}
#else
BlockRead read_block(FILE* file, void* buffer, size_t size) noexcept {
  if (file == nullptr) return {0, true};
  auto* at = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < size) {
    const ssize_t read = ::read(fileno(file), at + done, size - done);
    // A signal arrived before a byte was read. Nothing was transferred, so the same request is
    // repeated; this test must precede the general error test.
    if (read < 0 && errno == EINTR) continue;
    if (read < 0) return {done, true};
    if (read == 0) break;
    done += static_cast<size_t>(read);
  }
  return {done, false};
}

bool write_block(FILE* file, const void* buffer, size_t size) noexcept {
  if (file == nullptr) return false;
  const auto* at = static_cast<const char*>(buffer);
  for (size_t done = 0; done < size;) {
    const ssize_t written = ::write(fileno(file), at + done, size - done);
    if (written < 0 && errno == EINTR) continue;
    // Zero bytes written is treated as failure, since retrying without progress could loop
    // forever.
    if (written <= 0) return false;
    done += static_cast<size_t>(written);
  }
  return true;
}
#endif

void set_open_hook(OpenHook hook) { g_open_hook.store(hook, std::memory_order_release); }

std::optional<FileIdentity> file_identity(const char16_t* path) noexcept {
  if (path == nullptr || path[0] == 0) return std::nullopt;
#if defined(_WIN32)
  // No access asked for, and every kind of sharing allowed: this reads only the file's
  // attributes and cannot disturb anyone who has it open. The backup flag lets a folder open.
  const HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t*>(path), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<FileIdentity> identity = handle_identity(handle);
  CloseHandle(handle);
  return identity;
#else
  const std::string narrow = utf8_path(path);
  struct stat status {};
  // stat follows symbolic links, so a link gives its target's identity and a dangling one gives
  // nullopt.
  if (narrow.empty() || ::stat(narrow.c_str(), &status) != 0) return std::nullopt;
  return stat_identity(status);
#endif
}

std::optional<FileIdentity> file_identity(FILE* file) noexcept {
  if (file == nullptr) return std::nullopt;
#if defined(_WIN32)
  const HANDLE handle = stream_handle(file);
  return handle != nullptr ? handle_identity(handle) : std::nullopt;
#else
  struct stat status {};
  if (::fstat(fileno(file), &status) != 0) return std::nullopt;
  // fstat and stat fill the same fields, so this identity can be compared with one found by path.
  // It holds while the file exists; a file system may reuse the number once the file is gone.
  return stat_identity(status);
#endif
}

int wremove(const char16_t* path) noexcept {
  if (!valid_path(path)) return -1;
#if defined(_WIN32)
  return _wremove(reinterpret_cast<const wchar_t*>(path));
#else
  const std::string narrow = utf8_path(path);
  // The -1 for an empty conversion comes with the ENOMEM that utf8_path left in errno.
  return narrow.empty() ? -1 : std::remove(narrow.c_str());
#endif
}

bool running_under_wine() {
#if defined(_WIN32)
  // GetModuleHandleA does not add a reference, so there is nothing to release. Wine's ntdll
  // exports wine_get_version and Windows' own does not.
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
  return false;
#endif
}

}  // namespace corvane::platform
