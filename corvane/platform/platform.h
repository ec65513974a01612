// The few operating-system and C runtime calls the library makes, under one roof. On Windows
// each is the real call; elsewhere a portable layer gives the same results, so that both
// builds hand the vendor library and the host the same bytes. Every function may be called
// from any thread at once; none keeps per-call state. Narrow text is bytes in the code page
// named by the call, wide text is UTF-16.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>

namespace corvane::platform {

// The Windows Sockets start-up record, laid out as the 64-bit WSADATA (checked against the
// real one in the Windows build). Only the version fields matter to the library.
struct SocketsData {
  uint16_t wVersion;
  uint16_t wHighVersion;
  uint16_t iMaxSockets;
  uint16_t iMaxUdpDg;
  char* lpVendorInfo;
  char szDescription[257];
  char szSystemStatus[129];
};
static_assert(sizeof(SocketsData) == 408);
static_assert(offsetof(SocketsData, wVersion) == 0);
static_assert(offsetof(SocketsData, wHighVersion) == 2);
static_assert(offsetof(SocketsData, iMaxSockets) == 4);
static_assert(offsetof(SocketsData, iMaxUdpDg) == 6);
static_assert(offsetof(SocketsData, lpVendorInfo) == 8);
static_assert(offsetof(SocketsData, szDescription) == 16);
static_assert(offsetof(SocketsData, szSystemStatus) == 273);

// WSAStartup and WSACleanup. Without Windows, sockets need no start-up: the start-up reports
// version 2.2 (or the requested version when that is lower) and succeeds; the clean-up
// succeeds while a start-up is outstanding and returns -1 otherwise, as WSACleanup does.
int32_t sockets_startup(uint16_t requested_version, SocketsData* data);
int32_t sockets_cleanup();
// How many times sockets_startup ran in this process.
int sockets_startup_count();
// Tests: while `result` or `version` is non-zero, a start-up skips the real call, writes
// `version` into both version fields and returns `result`. set_sockets_startup_fault(0, 0)
// restores the real start-up.
void set_sockets_startup_fault(int32_t result, uint16_t version);

// OutputDebugStringA. Every line also goes to the debug sink, if one is set; without
// Windows the sink is the only destination, so debug output is silent by default.
void output_debug_string(const char* text);
using DebugSink = void (*)(const char* text);
void set_debug_sink(DebugSink sink);  // null: no sink

inline constexpr uint32_t kCodePageUtf8 = 65001, kCodePageAnsi = 0;

// MultiByteToWideChar and WideCharToMultiByte (without default character or used-default
// flag), with the Windows contract: src_len -1 reads up to and including the terminating
// zero; dst_len 0 (dst may be null) returns the size needed; a result of 0 is a failure,
// including a destination that is too small (what fits has been written). Only flags 0 is
// supported without Windows. Malformed UTF-8 and characters a code page lacks are replaced
// exactly as Windows replaces them.
int multi_byte_to_wide_char(uint32_t code_page, uint32_t flags, const char* src, int src_len,
                            char16_t* dst, int dst_len);
int wide_char_to_multi_byte(uint32_t code_page, uint32_t flags, const char16_t* src, int src_len,
                            char* dst, int dst_len);

// The code page that kCodePageAnsi stands for. On Windows it is the system's; elsewhere it
// is the process setting CORVANE_ANSI_CODEPAGE (a number, read once; default 1252, and 1252
// too for a page the C library cannot convert).
uint32_t ansi_code_page();
// Tests: makes kCodePageAnsi stand for `code_page` on every platform; 0 restores the default.
void set_ansi_code_page_override(uint32_t code_page);

// wcstombs_s under the current C locale, with the Microsoft runtime's contract: `converted`
// counts the terminating zero; dst null with dst_size 0 is a sizing call; max_count
// kWcsTruncate converts what fits and returns kWcsTruncated when it had to cut the text.
// In the "C" locale U+0001..U+00FF become one byte each and anything else fails the whole
// text (EILSEQ, converted 0). What would reach the Microsoft runtime's invalid-parameter
// handler, which ends the process, returns its error instead on every platform: EINVAL for
// a null text or a buffer without a size (or a size without a buffer), ERANGE (dst emptied,
// converted 0) for a text that does not fit dst_size without kWcsTruncate.
inline constexpr size_t kWcsTruncate = static_cast<size_t>(-1);  // _TRUNCATE
inline constexpr int kWcsTruncated = 80;                         // STRUNCATE
int wcstombs_s(size_t* converted, char* dst, size_t dst_size, const char16_t* src,
               size_t max_count);

// _wfopen. A null or empty path or mode, or a mode other than r, w or a followed by any of
// "+bt", fails with EINVAL without opening anything (the Microsoft runtime would stop the
// process for some of those). Without Windows the path is handed to fopen in UTF-8. Fails
// with ENOMEM rather than throwing when the path cannot be converted for want of memory, as
// do the other functions here that take a path.
FILE* wfopen(const char16_t* path, const char16_t* mode) noexcept;

// Opens `path` for writing in binary, as _wfopen's "wb" does, but keeps what the file holds:
// it is created when missing and left as it is otherwise, so that the caller can look at the
// file it opened (file_identity) before it empties it (empty_file). Never waits: a FIFO with
// no reader fails (ENXIO) where _wfopen would block until one comes. Null, errno set, when
// it fails; a null or empty path fails with EINVAL.
FILE* open_for_writing(const char16_t* path) noexcept;

// Cuts the file of a stream that has not been read or written yet to length 0. False when the
// file cannot be cut (it is then as it was).
bool empty_file(FILE* file) noexcept;

// Reads and writes past a stream's own buffer, on the file behind it (read and write; on
// Windows ReadFile and WriteFile), for a caller that moves its data in blocks of its own. The
// stream must not have been read or written through its buffer. read_block reads until
// `size` bytes are in or the file has ended (a pipe's writer gone counts as the end): `bytes`
// is what came in, and `failed` tells a read error, after which `bytes` is what came before
// it. write_block writes all `size` bytes, false when a write failed. Neither throws.
struct BlockRead {
  size_t bytes;
  bool failed;
};
BlockRead read_block(FILE* file, void* buffer, size_t size) noexcept;
bool write_block(FILE* file, const void* buffer, size_t size) noexcept;

// Tests: called with the path each time a file is about to be opened by path, so that a test
// can change what the path names at the last moment, as another process could. Null: none.
using OpenHook = void (*)(const char16_t* path);
void set_open_hook(OpenHook hook);

// Which file a name or an open stream leads to: the device and the file's number on it
// (st_dev and st_ino; on Windows the volume serial number and the file index). Every name of
// one file gives the same identity: relative or absolute, with "." or "..", through symbolic
// or hard links, and on Windows in another case. On Windows a pipe or a character device has
// no number: it is told by `regular` false alone, with device and index 0.
struct FileIdentity {
  uint64_t device;
  uint64_t index;
  bool regular;  // a plain file, not a folder, device or pipe
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};
// The file `path` names, links followed, found without opening it for reading or writing;
// nullopt when there is none (or it cannot be reached). The path as wfopen takes it.
std::optional<FileIdentity> file_identity(const char16_t* path) noexcept;
// The file behind an open stream; nullopt when it cannot be told.
std::optional<FileIdentity> file_identity(FILE* file) noexcept;

// _wremove: 0 when the file is removed, -1 (errno set) otherwise. A null or empty path
// fails with EINVAL. Without Windows the path is handed to remove in UTF-8.
int wremove(const char16_t* path) noexcept;

// Tests: whether this Windows build runs under Wine, whose conversions differ from Windows'
// in a few cases the tests name. Always false without Windows.
bool running_under_wine();

}  // namespace corvane::platform
