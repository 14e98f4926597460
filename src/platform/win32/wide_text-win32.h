#pragma once
// Texts between the program (UTF-8) and the wide-character Win32 calls.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace tav {

/// The wide form of a UTF-8 text. Bytes that are not UTF-8 are read in the ANSI code page, so a
/// path that came from an older system's command line still names its file.
inline std::wstring wideText(const std::string& text) {
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  for (const UINT page : {UINT{CP_UTF8}, UINT{CP_ACP}}) {
    const DWORD flags = page == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
    const int count = MultiByteToWideChar(page, flags, text.data(), length, nullptr, 0);
    if (count <= 0) continue;
    std::wstring wide(static_cast<std::size_t>(count), L'\0');
    if (MultiByteToWideChar(page, flags, text.data(), length, wide.data(), count) == count) {
      return wide;
    }
  }
  return {};
}

/// The UTF-8 form of a wide text.
inline std::string utf8Text(const wchar_t* text, std::size_t size) {
  if (size == 0) return {};
  const int length = static_cast<int>(size);
  const int count = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  if (count <= 0) return {};
  std::string narrow(static_cast<std::size_t>(count), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, length, narrow.data(), count, nullptr, nullptr);
  return narrow;
}

inline std::string utf8Text(const std::wstring& text) {
  return utf8Text(text.data(), text.size());
}

/// A handle kept in the platform's integer handle fields.
inline HANDLE handleOf(intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

inline intptr_t handleNumber(HANDLE handle) {
  return reinterpret_cast<intptr_t>(handle);
}

/// True for a handle that names nothing: none was given, or it is the invalid handle.
inline bool isNoHandle(intptr_t handle) {
  return handle == 0 || handle == -1;
}

}  // namespace tav
