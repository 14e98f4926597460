#pragma once
// The record of platform operations: what the run needs from a console and a desktop. A front
// end fills it once at start-up; tests fill it with a scripted user.

#include <functional>
#include <string_view>

namespace tav {

/// The button that closed a Retry/Cancel message box.
enum class MessageBoxAnswer { retry, cancel };

/// Platform operations, each a plain callable.
struct Platform {
  /// Writes one console line (the line end is the platform's).
  std::function<void(std::string_view line)> writeLine;
  /// Shows a message box with an error icon and the buttons Retry and Cancel.
  std::function<MessageBoxAnswer(std::string_view title, std::string_view text)> messageBox;
};

}  // namespace tav
