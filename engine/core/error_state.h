#pragma once
// The engine-wide error state that the exported functions leave behind: an error
// code, a stored message that explains the last failure in words, and the error
// text built from them. The engine is single-threaded (callers hold the drawing
// lock), so the message is plain; the code is an atomic because a call refused for
// entering from a second thread still sets it.

#include <string>
#include <string_view>

namespace gx {

/// Error codes the exported functions report.
enum ErrorCode : int {
  kErrNone = 0,
  kErrWrongObject = 1,
  kErrStringTag = 2,
  kErrCancelled = 3,
  kErrFileName = 4,
  kErrLoad = 5,
  kErrSave = 6,
  kErrBlockRef = 7,
  kErrViewRef = 8,
  kErrHatchAssoc = 9,
  // A call refused because another thread was inside the interface; it has no
  // text, as the codes of the original interface outside 1-9.
  kErrBusy = 10,
  // A number the call cannot use: not finite, or a count the engine cannot hold.
  kErrBadArgument = 11,
  // The memory for the call's work could not be had; nothing was changed half-way.
  kErrNoMemory = 12,
  // The call failed inside the engine in a way it does not foresee; the engine's log
  // names the call and the cause.
  kErrInternal = 13,
};

/// Capacity of the stored message in UTF-16 units, its terminator included.
inline constexpr std::size_t kStoredMessageCapacity = 320;
/// Capacity of the error text in UTF-16 units, its terminator included.
inline constexpr std::size_t kErrorTextCapacity = 256;
/// Longest part of a stored message that the error text takes.
inline constexpr std::size_t kErrorTextFromMessage = 254;

int ErrorCode();
void SetErrorCode(int code);

/// Stores an explanation of the last failure (cut to 319 units).
void SetErrorMessage(std::u16string_view message);
void ClearErrorMessage();
const std::u16string& ErrorMessage();

/// The fixed text of an error code; empty for 0, 10 and unknown codes.
std::u16string_view ErrorCodeText(int code);
/// The error text: the first 254 units of the stored message when there is one,
/// otherwise the text of the error code.
std::u16string BuildErrorText();

/// A handle check of a reporting call: a failed one sets code 1 and marks the call
/// as failed; a passed one sets code 0 unless a check of the same call has failed
/// before, so that a call whose first handle is bad and second is good still ends
/// with code 1, whatever order its checks run in.
void ReportCheck(bool passed);
/// Opens an export call for ReportCheck and returns the state of the call it
/// interrupts (a host callback calling back in) or of no call; EndCallReport puts
/// it back. Outside every call a passed check always sets code 0.
int BeginCallReport();
void EndCallReport(int outer);

/// Puts the error state back to its start (code 0, no message).
void ResetErrorState();

}  // namespace gx
