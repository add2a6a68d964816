/*
 * Sets up the log, scrambles and restores texts, makes the token and reports errors to JavaScript.
 * runBody calls postError after a failure, which may be on a lane's thread. The error callback and
 * the flag that silences it are separate, so silencing keeps the callback in place.
 */
#include "nodegeneral.h"

#include <algorithm>

#include "utils/base64.h"
#include "utils/checksum.h"
#include "utils/crypto.h"
#include "utils/log.h"

namespace {

constexpr std::string_view ScramblerKey = VLD_SCRAMBLER_KEY;
constexpr std::string_view TokenSalt = VLD_TOKEN_SALT;
constexpr bool isLettersAndDigits(std::string_view text) {
    return std::ranges::all_of(text, [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
}
static_assert(ScramblerKey.size() == 77 && isLettersAndDigits(ScramblerKey),
              "VLD_SCRAMBLER_KEY must be 77 ASCII letters and digits");
static_assert(TokenSalt.size() == 7 && isLettersAndDigits(TokenSalt),
              "VLD_TOKEN_SALT must be 7 ASCII letters and digits");
constexpr size_t TokenLength = 10;

CallbackSlot errorCallback;
// Atomic because postError may read it on one thread while silenceErrors writes it on another.
std::atomic<bool> errorCallbackEnabled = true;

} // namespace

void initLog(NodeWorker& call) {
    if (call.getParamCount() == 0) return call.setError("Too few parameters");
    const std::string level = call.getStringParam(1);
    if (logger::init(call.getPathParam(0), level)) return;
    // Said in the log that stays, since a mistyped level would otherwise leave the application without one.
    logger::error << "There is no log level '" << level << "', so the log stays as it was"
                  << "\n";
    call.setError("Unknown log level");
}

void setErrorCallback(NodeWorker& call) {
    errorCallback.set(call.getFunctionParam(0));
}

void silenceErrors(NodeWorker& call) {
    // True or no parameter silences the errors; only an explicit false lets them through again.
    errorCallbackEnabled = call.getParamCount() > 0 && !call.getBoolParam(0);
}

void encrypt(NodeWorker& call) {
    // XOR can produce any byte, even a NUL, which would cut the text short on its way to
    // JavaScript. Base64 keeps it printable, and decrypt undoes the two steps in reverse order.
    call.setStringResult(utils::base64Encode(utils::xorEncrypt(call.getStringParam(0), ScramblerKey)));
}

void decrypt(NodeWorker& call) {
    call.setStringResult(utils::xorDecrypt(utils::base64Decode(call.getStringParam(0)), ScramblerKey));
}

void getToken(NodeWorker& call) {
    call.setStringResult(utils::sha256File(logger::getLogPath(), TokenSalt).substr(0, TokenLength));
}

void postError(const char* name) {
    const auto callback = errorCallback.get();
    // An error that occurs while silenced is dropped, not kept for later.
    if (callback && errorCallbackEnabled) callback->callAsync(name);
}
